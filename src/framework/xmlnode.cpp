// XML element nodes: reading and changing one element of a document's tree.
#include "xmlnodeprivate.h"

#include "xmlfileprivate.h"
#include "xmlinternal.h"

#include <new>

namespace tamrix {

namespace {

// Counts UTF-16 units without the terminator, so a character outside the basic plane counts as
// two.
DWORD textLength(const WCHAR* text)
{
    const WCHAR* p = text;
    while (*p)
        ++p;
    return (DWORD)(p - text);
}

// Copies like wcsncpy: at most count units, the rest of the count filled with zeros.
void boundedCopy(WCHAR* destination, const WCHAR* source, DWORD count)
{
    DWORD i = 0;
    for (; i < count && source[i]; ++i)
        destination[i] = source[i];
    for (; i < count; ++i)
        destination[i] = 0;
}

// A null name is not a comment, so callers need not test for one first.
bool beginsWithComment(const WCHAR* name)
{
    return name && name[0] == '!' && name[1] == '-' && name[2] == '-';
}

} // namespace

BOOL xmlCopySizedText(const WCHAR* text, WCHAR* buffer, DWORD* size, const WCHAR* message)
{
    // For "abc", needed is 4. With room for 3, *size becomes 4 and the buffer is untouched; with
    // room for 6, the three letters and three zeros are written and *size keeps its value.
    const DWORD needed = textLength(text) + 1;
    const DWORD room = buffer ? *size : 0;
    if (needed > room) {
        *size = needed;
        XML_LOG(LEVEL_DEBUG, u"%ls", message);
        return FALSE;
    }
    boundedCopy(buffer, text, room);
    // room is at least 1 here, because needed includes the terminator, so the index cannot wrap
    // below zero.
    buffer[room - 1] = 0;
    return TRUE;
}

bool xmlIsElementChild(const TxmlNode* node)
{
    // The kind is tested first so that the element name is read only from nodes that are elements.
    return node->kind == TXML_ELEMENT && !beginsWithComment(node->value.element.name);
}

// Looks at direct children only, not deeper descendants; a null element counts as having none.
int xmlCountElementChildren(const TxmlNode* element)
{
    int count = 0;
    for (const TxmlNode* child = element ? element->firstChild : nullptr; child; child = child->next) {
        if (xmlIsElementChild(child))
            ++count;
    }
    return count;
}

BOOL XmlNode::create(TxmlNode* document, TxmlNode* element, IXmlNode** node)
{
    auto* object = new (std::nothrow) ObjectImpl<XmlNodePrivate>(document, element);
    if (!object)
        return FALSE;
    // Holding a reference from here on lets both failure paths dispose of the object with Release.
    // *node is written only on success.
    object->AddRef();
    if (!element) {
        XML_LOG(LEVEL_ERROR, u"_pTxmlNode == NULL");
        object->Release();
        return FALSE;
    }
    if (!object->initialise()) {
        XML_LOG(LEVEL_ERROR, u"initialise failed");
        object->Release();
        return FALSE;
    }
    *node = object;
    return TRUE;
}

// The node starts with no element and zero counts; getNode has to position it before the element
// operations can succeed.
BOOL XmlNode::create(TxmlNode* document, IXmlNode** node)
{
    auto* object = new (std::nothrow) ObjectImpl<XmlNodePrivate>(document, nullptr);
    if (!object)
        return FALSE;
    object->AddRef();
    *node = object;
    return TRUE;
}

XmlNodePrivate::XmlNodePrivate(TxmlNode* document, TxmlNode* element)
    : _pTxmlDoc(document)
    , _pTxmlNode(element)
{
}

HRESULT XmlNodePrivate::QueryInterface(REFIID riid, void** ppv)
{
    return queryInterface<IXmlNode>(this, riid, ppv);
}

// Takes a snapshot of the element. Changes made through another node object on the same element do
// not reach these counts until this runs again.
BOOL XmlNodePrivate::initialise()
{
    _nAttributeCount = _pTxmlNode && _pTxmlNode->kind == TXML_ELEMENT ? _pTxmlNode->value.element.attributeCount : 0;
    _nChildCount = xmlCountElementChildren(_pTxmlNode);
    _bHasChildNodes = _nChildCount > 0;
    return TRUE;
}

void XmlNodePrivate::initialise(TxmlNode* document)
{
    _pTxmlDoc = document;
    _bHasChildNodes = false;
    _nAttributeIndex = 0;
    _nAttributeCount = 0;
    _nChildCount = 0;
}

void XmlNodePrivate::setDocument(TxmlNode* document)
{
    _pTxmlDoc = document;
    _pTxmlNode = nullptr;
}

bool XmlNodePrivate::positioned() const
{
    if (_pTxmlNode && _pTxmlNode->kind == TXML_ELEMENT)
        return true;
    XML_LOG(LEVEL_ERROR, u"_pTxmlNode == NULL");
    return false;
}

BOOL XmlNodePrivate::getName(WCHAR* buffer, DWORD* size)
{
    if (!positioned())
        return FALSE;
    const WCHAR* name = _pTxmlNode->value.element.name;
    return xmlCopySizedText(name ? name : u"", buffer, size, u"buffer not big enough");
}

BOOL XmlNodePrivate::getAttribute(const WCHAR* name, WCHAR* buffer, DWORD* size)
{
    if (_nAttributeCount == 0) {
        XML_LOG(LEVEL_DEBUG, u"no attributes for node");
        return FALSE;
    }
    // The value is looked up in the tree on each call, so a change made through another node
    // object is seen here.
    const WCHAR* value = txmlAttributeValue(_pTxmlNode, name);
    if (!value) {
        XML_LOG(LEVEL_WARNING, u"Can't find attribute %ls", name ? name : u"(null)");
        return FALSE;
    }
    return xmlCopySizedText(value, buffer, size, u"Buffer not big enough");
}

BOOL XmlNodePrivate::getNextAttribute(WCHAR* name, DWORD* nameSize, WCHAR* value, DWORD* valueSize, BOOL restart)
{
    if (_nAttributeCount == 0) {
        XML_LOG(LEVEL_DEBUG, u"no attributes for node");
        return FALSE;
    }
    if (restart)
        _nAttributeIndex = 0;
    // The element's own count also bounds the cursor, in case another node object
    // removed attributes since this one counted them.
    if (_nAttributeIndex >= _nAttributeCount || _nAttributeIndex >= _pTxmlNode->value.element.attributeCount) {
        XML_LOG(LEVEL_DEBUG, u"End of the attributes list");
        return FALSE;
    }
    const TxmlAttribute& attribute = _pTxmlNode->value.element.attributes[_nAttributeIndex];
    // The name's result is remembered rather than returned at once, so one failed call reports the
    // sizes needed for both name and value. For example, a name "id" with room for 2 sets
    // *nameSize to 3, and the retry reads the same attribute because the cursor has not moved.
    BOOL fitted = xmlCopySizedText(attribute.name, name, nameSize, u"buffer not big enough");
    if (value && valueSize) {
        if (!xmlCopySizedText(attribute.value ? attribute.value : u"", value, valueSize, u"buffer not big enough"))
            fitted = FALSE;
    }
    if (fitted)
        ++_nAttributeIndex;
    return fitted;
}

BOOL XmlNodePrivate::getText(WCHAR* buffer, DWORD* size)
{
    if (!positioned())
        return FALSE;
    // A null buffer gives no room, so the loop below only measures. *size is read only when there
    // is a buffer.
    const DWORD room = buffer ? *size : 0;
    if (room > 0)
        buffer[0] = 0;
    // position counts the full text even past the end of the buffer, so one pass both copies and
    // measures. Take "ab" and then "cd" with white space before it: the total is 5, which needs
    // room for 6. With room for 4, the buffer ends up holding "ab" and a blank, *size becomes 6
    // and the result is FALSE.
    DWORD position = 0;
    for (const TxmlNode* child = _pTxmlNode->firstChild; child; child = child->next) {
        if (child->kind != TXML_TEXT)
            continue;
        // White space before the first word is dropped, since position is still 0 there.
        if (child->value.text.whitespace && position > 0) {
            if (position + 1 < room)
                buffer[position] = ' ';
            position += 1;
        }
        const WCHAR* string = child->value.text.string ? child->value.text.string : u"";
        // The test also protects the subtraction: these are unsigned, and a position beyond room
        // would wrap to a huge count.
        if (position < room)
            boundedCopy(buffer + position, string, room - position);
        position += textLength(string);
    }
    if (position + 1 <= room) {
        buffer[room - 1] = 0;
        return TRUE;
    }
    // Unlike xmlCopySizedText, a failed call leaves the beginning of the text in the buffer, cut
    // off and terminated.
    if (room > 0)
        buffer[room - 1] = 0;
    *size = position + 1;
    XML_LOG(LEVEL_DEBUG, u"buffer not big enough");
    return FALSE;
}

BOOL XmlNodePrivate::getChildCount(DWORD* count)
{
    *count = (DWORD)_nChildCount;
    return TRUE;
}

BOOL XmlNodePrivate::getNode(const WCHAR* path, WCHAR* name, DWORD* nameSize)
{
    // Leading slashes carry no meaning, so "//item" and "item" search for the same name.
    const WCHAR* p = path;
    while (*p == '/')
        ++p;
    for (const WCHAR* q = p; *q; ++q) {
        if (*q == '/') {
            // Paths name one element; a nested path is a caller's bug that ends the process.
            XML_LOG(LEVEL_ERROR, u"QVVERIFY(%hs)", "wcschr(p, L'/')==NULL");
            verifyFailed(nullptr, __LINE__);
        }
    }
    const bool any = p[0] == '*' && p[1] == 0;
    // The search begins at the document and not at the node's current element, so positioning
    // again can move to any part of the tree.
    TxmlNode* found = _pTxmlDoc;
    // Repeats only for "*": each pass goes on from the last hit until the name is not a comment's.
    // A search by name takes the first hit.
    do {
        found = txmlFindNamedElement(found, _pTxmlDoc, any ? nullptr : p);
    } while (found && any && beginsWithComment(found->value.element.name));
    // The node has not moved yet, so after a failed search it still stands on its earlier element.
    if (!found) {
        XML_LOG(LEVEL_ERROR, u"getNode failed");
        return FALSE;
    }
    _pTxmlNode = found;
    const WCHAR* foundName = found->value.element.name;
    // A null name counts as no room, so such a call always takes this branch: it moves the node,
    // stores the needed size and answers FALSE. For "item", *nameSize becomes 5.
    if (textLength(foundName) + 1 > (name ? *nameSize : 0)) {
        // Left on the element, its counts not refreshed; the caller retries with *nameSize.
        return xmlCopySizedText(foundName, name, nameSize, u"buffer not big enough");
    }
    // The attribute cursor is not reset here, so after moving to another element, begin
    // getNextAttribute with restart set.
    initialise();
    return xmlCopySizedText(foundName, name, nameSize, u"buffer not big enough");
}

BOOL XmlNodePrivate::setText(const WCHAR* text)
{
    // removeText runs first so that the new text replaces the old instead of joining it. It also
    // refuses a node that stands for no element. If txmlNewText then fails, the old text is
    // already gone.
    if (_bHasChildNodes || !removeText()) {
        XML_LOG(LEVEL_DEBUG, u"node had children, can't set text");
        return FALSE;
    }
    if (!txmlNewText(_pTxmlNode, 0, text)) {
        XML_LOG(LEVEL_ERROR, u"txmlNewText failed");
        return FALSE;
    }
    return TRUE;
}

BOOL XmlNodePrivate::setAttribute(const WCHAR* name, const WCHAR* value)
{
    if (!positioned())
        return FALSE;
    txmlPutAttribute(_pTxmlNode, name, value);
    // Read back from the element instead of incremented, because setting an existing name need not
    // add an attribute.
    _nAttributeCount = _pTxmlNode->value.element.attributeCount;
    return TRUE;
}

BOOL XmlNodePrivate::removeAttribute(const WCHAR* name)
{
    if (_nAttributeCount == 0) {
        XML_LOG(LEVEL_DEBUG, u"no attributes for node");
        return FALSE;
    }
    if (txmlDropAttribute(_pTxmlNode, name) < 0) {
        XML_LOG(LEVEL_ERROR, u"removeAttribute failed");
        return FALSE;
    }
    _nAttributeCount = _pTxmlNode->value.element.attributeCount;
    return TRUE;
}

BOOL XmlNodePrivate::removeText()
{
    if (_bHasChildNodes) {
        XML_LOG(LEVEL_DEBUG, u"children for node, can't remove text");
        return FALSE;
    }
    if (!positioned())
        return FALSE;
    TxmlNode* child = _pTxmlNode->firstChild;
    while (child) {
        // The successor is fetched before the child is destroyed, as its link cannot be read
        // afterwards. Children of other kinds, such as comments, stay in place.
        TxmlNode* next = child->next;
        if (child->kind == TXML_TEXT)
            txmlDestroyNode(child);
        child = next;
    }
    return TRUE;
}

BOOL XmlNodePrivate::reserved1()
{
    return FALSE;
}

BOOL XmlNodePrivate::reserved2()
{
    return FALSE;
}

BOOL XmlNodePrivate::getXmlDomDoc(TxmlNode** document)
{
    *document = _pTxmlDoc;
    return TRUE;
}

// Hands out the node's own pointer into the tree, which is null while it stands for no element.
// The tree still owns the element.
BOOL XmlNodePrivate::getXmlDomNode(TxmlNode** element)
{
    *element = _pTxmlNode;
    return TRUE;
}

// *child is set on failure too, to null. The cached count is raised here because getChildCount
// returns it without walking the tree.
BOOL XmlNodePrivate::addChildNode(const WCHAR* name, TxmlNode** child)
{
    *child = positioned() ? txmlAddElement(_pTxmlNode, name) : nullptr;
    if (!*child)
        return FALSE;
    ++_nChildCount;
    return TRUE;
}

BOOL XmlNodePrivate::decrementChildCount()
{
    // The count stops at zero, so surplus calls cannot make getChildCount return a huge unsigned
    // value.
    if (_nChildCount > 0)
        --_nChildCount;
    return TRUE;
}

} // namespace tamrix
