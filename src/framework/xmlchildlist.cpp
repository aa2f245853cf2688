// Child lists: snapshots of an element's element children, and the functions through
// which callers get lists and add elements.
#include "xmlchildlistprivate.h"

#include "xmlinternal.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

namespace tamrix {

namespace {

// Elements unlinked by removeNode, per document tree. Node objects may still stand for
// them, so they live until their document's tree is destroyed.
struct DetachedElements {
    // Guards byDocument, which is shared by all documents in the process.
    std::mutex lock;
    std::map<const TxmlNode*, std::vector<TxmlNode*>> byDocument;
};

DetachedElements& detachedElements()
{
    // Built at the first call; the language makes that initialisation happen once even when
    // threads arrive together.
    static DetachedElements detached;
    return detached;
}

} // namespace

// Takes over the element, which must already be unlinked; still in the tree, it would be destroyed
// twice, with the tree and by xmlFreeDetached.
void xmlKeepDetached(const TxmlNode* document, TxmlNode* element)
{
    DetachedElements& detached = detachedElements();
    std::lock_guard<std::mutex> guard(detached.lock);
    detached.byDocument[document].push_back(element);
}

// Belongs to the end of a document's life, as node objects that stand for these elements are left
// with dangling pointers. A document without removed elements has no entry and returns at once.
void xmlFreeDetached(const TxmlNode* document)
{
    std::vector<TxmlNode*> elements;
    {
        DetachedElements& detached = detachedElements();
        std::lock_guard<std::mutex> guard(detached.lock);
        auto it = detached.byDocument.find(document);
        if (it == detached.byDocument.end())
            return;
        // The elements are moved out under the lock and destroyed after it is released, so other
        // documents do not wait for that. Erasing the entry keeps a later document at the same
        // address from inheriting them.
        elements.swap(it->second);
        detached.byDocument.erase(it);
    }
    for (TxmlNode* element : elements)
        txmlDestroyNode(element);
}

// Builds the list in a fixed order: document first, then the children. *list is written only on
// success and then carries the one reference taken here.
BOOL XmlChildList::create(IXmlNode* parent, const WCHAR* name, IXmlChildList** list)
{
    auto* created = new (std::nothrow) ObjectImpl<XmlChildListPrivate>();
    if (!created)
        return FALSE;
    // A new object starts with a count of 0; with this reference, Release on the failure paths
    // destroys it.
    created->AddRef();
    TxmlNode* document = nullptr;
    if (!parent || !parent->getXmlDomDoc(&document)) {
        XML_LOG(LEVEL_DEBUG, u"getXmlDomDoc failed");
        created->Release();
        return FALSE;
    }
    // Must come before getNamedChildList, which passes the document to each node it creates.
    created->setDocument(document);
    TxmlNode* element = nullptr;
    if (!parent->getXmlDomNode(&element)) {
        XML_LOG(LEVEL_DEBUG, u"getXmlDomNode failed");
        // A parent whose element cannot be had is no failure: the null element leads to an empty
        // list.
        element = nullptr;
    }
    if (!created->getNamedChildList(element, name)) {
        XML_LOG(LEVEL_DEBUG, u"getNamedChildList failed");
        created->Release();
        return FALSE;
    }
    *list = created;
    return TRUE;
}

XmlChildListPrivate::~XmlChildListPrivate()
{
    // Gives up the list's own references; nodes that a caller also holds live on.
    for (IXmlNode* node : _nodes)
        node->Release();
}

HRESULT XmlChildListPrivate::QueryInterface(REFIID riid, void** ppv)
{
    return queryInterface<IXmlChildList>(this, riid, ppv);
}

// Fills a fresh list in document order, so that _nCount equals the size of _nodes. Later changes
// to the tree do not show in it.
BOOL XmlChildListPrivate::getNamedChildList(TxmlNode* element, const WCHAR* name)
{
    _nCount = 0;
    for (TxmlNode* child = element ? element->firstChild : nullptr; child; child = child->next) {
        if (!xmlIsElementChild(child))
            continue;
        // The whole name must match, including case; a child without a name matches only when no
        // name was asked for.
        if (name && !(child->value.element.name && std::u16string_view(child->value.element.name) == name))
            continue;
        IXmlNode* node = nullptr;
        if (!XmlNode::create(_pTxmlDoc, child, &node))
            continue; // a child whose node cannot be made is left out
        try {
            // The reference from XmlNode::create passes to _nodes; if the vector cannot grow, it
            // is released here instead of leaking.
            _nodes.push_back(node);
        } catch (const std::bad_alloc&) {
            node->Release();
            continue;
        }
        ++_nCount;
    }
    _cursor = 0;
    return TRUE;
}

DWORD XmlChildListPrivate::size()
{
    return _nCount;
}

BOOL XmlChildListPrivate::getCount(DWORD* count)
{
    *count = _nCount;
    return TRUE;
}

// With three entries the fourth call returns FALSE and leaves *node alone, and so do further calls
// until restart is set.
BOOL XmlChildListPrivate::getNext(BOOL restart, IXmlNode** node)
{
    if (restart)
        _cursor = 0;
    if (_cursor >= _nodes.size()) {
        XML_LOG(LEVEL_TRACE, u"End of the child list");
        return FALSE;
    }
    *node = _nodes[_cursor++];
    (*node)->AddRef();
    return TRUE;
}

BOOL XmlChildListPrivate::getNextPtr(BOOL restart, InterfacePtr<IXmlNode>& node)
{
    // Fetched into a local first: address() releases what the holder has, so at the end of the
    // list the holder keeps its old node.
    IXmlNode* next = nullptr;
    if (!getNext(restart, &next))
        return FALSE;
    *node.address() = next;
    return TRUE;
}

// Puts the element into the tree first and then wraps it in a node. The cursor does not move, so a
// walk in progress reaches the new entry at its end.
BOOL XmlChildListPrivate::addNode(IXmlNode* parent, const WCHAR* name, IXmlNode** node)
{
    TxmlNode* element = nullptr;
    if (!parent || !parent->addChildNode(name, &element)) {
        XML_LOG(LEVEL_ERROR, u"addChildNode failed");
        return FALSE;
    }
    IXmlNode* created = nullptr;
    if (!XmlNode::create(_pTxmlDoc, element, &created)) {
        XML_LOG(LEVEL_ERROR, u"XmlNode::create failed");
        return FALSE;
    }
    try {
        _nodes.push_back(created);
    } catch (const std::bad_alloc&) {
        created->Release();
        XML_LOG(LEVEL_ERROR, u"XmlNode::create failed");
        return FALSE;
    }
    // The reference from creation now belongs to _nodes; this second one is the caller's.
    created->AddRef();
    *node = created;
    ++_nCount;
    return TRUE;
}

// Works in three steps: the element leaves the tree, the parent's count goes down, the node leaves
// this list.
BOOL XmlChildListPrivate::removeNode(IXmlNode* parent, IXmlNode* child)
{
    TxmlNode* parentElement = nullptr;
    TxmlNode* childElement = nullptr;
    if (!parent || !child || !parent->getXmlDomNode(&parentElement) || !child->getXmlDomNode(&childElement)) {
        XML_LOG(LEVEL_ERROR, u"getXmlDomNode failed");
        return FALSE;
    }
    // An element without a parent is already unlinked; the test keeps it from being recorded twice
    // for destruction.
    if (childElement && childElement->parent) {
        txmlUnlinkNode(childElement);
        // Kept rather than destroyed, because child and other node objects may still point to it.
        xmlKeepDetached(_pTxmlDoc, childElement);
    }
    if (!parent->decrementChildCount()) {
        XML_LOG(LEVEL_ERROR, u"removeNode failed");
        return FALSE;
    }
    // Compares node objects, not elements: a different node object for the same element is not
    // found, and the list then stays as it is.
    auto it = std::find(_nodes.begin(), _nodes.end(), child);
    if (it != _nodes.end()) {
        IXmlNode* removed = *it;
        _nodes.erase(it);
        removed->Release();
        --_nCount;
    }
    // Erasing shifts the later entries, so the walk starts over: the next getNext returns the
    // first entry even without restart.
    _cursor = 0;
    return TRUE;
}

BOOL getChildList(IXmlNode* node, InterfacePtr<IXmlChildList>& list)
{
    DWORD count = 0;
    // The parent's count decides before a list is built, so a childless node costs no allocation.
    if (!node || !node->getChildCount(&count) || count == 0) {
        XML_LOG(LEVEL_ERROR, u"getChildList failed");
        XML_LOG(LEVEL_ERROR, u"XmlChildList::create failed");
        return FALSE;
    }
    IXmlChildList* created = nullptr;
    if (!XmlChildList::create(node, nullptr, &created)) {
        XML_LOG(LEVEL_ERROR, u"XmlChildList::create failed");
        return FALSE;
    }
    *list.address() = created;
    return TRUE;
}

// Unlike getChildList it does not look at the count, so FALSE means that the list could not be
// built, not that nothing matched.
BOOL getChildListByName(IXmlNode* node, const WCHAR* name, InterfacePtr<IXmlChildList>& list)
{
    IXmlChildList* created = nullptr;
    if (!XmlChildList::create(node, name, &created)) {
        XML_LOG(LEVEL_ERROR, u"XmlChildList::create failed");
        return FALSE;
    }
    *list.address() = created;
    return TRUE;
}

BOOL addXmlNode(IXmlNode* parent, const WCHAR* name, IXmlNode** node, IXmlChildList** list)
{
    // Made directly rather than through XmlChildList::create, which would fill it with the
    // existing children.
    auto* created = new (std::nothrow) ObjectImpl<XmlChildListPrivate>();
    if (!created)
        return FALSE;
    created->AddRef();
    TxmlNode* document = nullptr;
    if (!parent || !parent->getXmlDomDoc(&document)) {
        XML_LOG(LEVEL_ERROR, u"getXmlDomDoc failed");
        created->Release();
        return FALSE;
    }
    // addNode hands this document to the node it creates, so it has to be set first.
    created->setDocument(document);
    if (!created->addNode(parent, name, node)) {
        XML_LOG(LEVEL_ERROR, u"addNode failed");
        created->Release();
        return FALSE;
    }
    created->rewind();
    *list = created;
    return TRUE;
}

} // namespace tamrix
