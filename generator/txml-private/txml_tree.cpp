// The tree of TxmlNode: creation, linking, walking, attributes and destruction.
#include "txml.h"
#include "txml_internal.h"

#include <cstring>

WCHAR* txmlCopyText(const WCHAR* text)
{
    if (!text)
        return nullptr;
    const int units = txmlLength(text) + 1;
    WCHAR* copy = (WCHAR*)TXML_MALLOC(units * sizeof(WCHAR));
    if (copy)
        memcpy(copy, text, units * sizeof(WCHAR));
    return copy;
}

static void txmlAppendChild(TxmlNode* parent, TxmlNode* node)
{
    node->parent = parent;
    node->previous = parent->lastChild;
    if (parent->lastChild)
        parent->lastChild->next = node;
    else
        parent->firstChild = node;
    parent->lastChild = node;
}

// A node's block always reaches past the node (here by one unit), so that the address
// just behind the node belongs to it and no separately allocated name can lie there:
// that address tells an inline string (see txmlNewStringNode) from one of its own.
TxmlNode* txmlNewNode(TxmlNode* parent, int kind)
{
    TxmlNode* node = (TxmlNode*)TXML_MALLOC(sizeof(TxmlNode) + sizeof(WCHAR));
    if (!node)
        return nullptr;
    memset(node, 0, sizeof(TxmlNode));
    node->kind = kind;
    if (parent)
        txmlAppendChild(parent, node);
    return node;
}

// A node and its name or string in one block: the string follows the node. Half the
// allocations of a separate copy, which is what parsing spends most of its time on.
static WCHAR* txmlInlineString(TxmlNode* node)
{
    return reinterpret_cast<WCHAR*>(node + 1);
}

TxmlNode* txmlNewStringNode(TxmlNode* parent, int kind, const WCHAR* string, int length)
{
    static_assert(sizeof(TxmlNode) % alignof(WCHAR) == 0);
    TxmlNode* node = (TxmlNode*)TXML_MALLOC(sizeof(TxmlNode) + (length + 1) * sizeof(WCHAR));
    if (!node)
        return nullptr;
    memset(node, 0, sizeof(TxmlNode));
    node->kind = kind;
    WCHAR* copy = txmlInlineString(node);
    memcpy(copy, string, length * sizeof(WCHAR));
    copy[length] = 0;
    if (kind == TXML_ELEMENT)
        node->value.element.name = copy;
    else
        node->value.text.string = copy;
    if (parent)
        txmlAppendChild(parent, node);
    return node;
}

TxmlNode* txmlAddElement(TxmlNode* parent, const WCHAR* name)
{
    return name ? txmlNewStringNode(parent, TXML_ELEMENT, name, txmlLength(name)) : nullptr;
}

TxmlNode* txmlNewText(TxmlNode* parent, int whitespace, const WCHAR* text)
{
    TxmlNode* node = text ? txmlNewStringNode(parent, TXML_TEXT, text, txmlLength(text)) : nullptr;
    if (node)
        node->value.text.whitespace = whitespace;
    return node;
}

void txmlUnlinkNode(TxmlNode* node)
{
    if (!node || !node->parent)
        return;
    TxmlNode* parent = node->parent;
    if (node->previous)
        node->previous->next = node->next;
    else
        parent->firstChild = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        parent->lastChild = node->previous;
    node->parent = nullptr;
    node->next = nullptr;
    node->previous = nullptr;
}

// Names and strings that live in the node's own block go with the node.
static void txmlFreeContents(TxmlNode* node)
{
    if (node->kind == TXML_ELEMENT) {
        if (node->value.element.name != txmlInlineString(node))
            TXML_FREE(node->value.element.name);
        for (int i = 0; i < node->value.element.attributeCount; ++i) {
            TXML_FREE(node->value.element.attributes[i].name);
            TXML_FREE(node->value.element.attributes[i].value);
        }
        TXML_FREE(node->value.element.attributes);
    } else if (node->value.text.string != txmlInlineString(node)) {
        TXML_FREE(node->value.text.string);
    }
}

// Frees the subtree without recursion, so that nesting depth cannot exhaust the stack:
// always descend to the first child, free a leaf, then go on with its sibling or parent.
void txmlDestroyNode(TxmlNode* node)
{
    if (!node)
        return;
    txmlUnlinkNode(node);
    TxmlNode* current = node;
    for (;;) {
        while (current->firstChild)
            current = current->firstChild;
        TxmlNode* parent = current->parent;
        TxmlNode* next = current->next;
        const bool done = current == node;
        // The next node is far away in memory more often than not: ask for it now,
        // while this one is given back.
        __builtin_prefetch(next ? next : parent);
        txmlFreeContents(current);
        TXML_FREE(current);
        if (done)
            return;
        parent->firstChild = next;
        if (next)
            next->previous = nullptr;
        else
            parent->lastChild = nullptr;
        current = next ? next : parent;
    }
}

TxmlNode* txmlNextInTree(TxmlNode* node, TxmlNode* top, BOOL descend)
{
    if (!node)
        return nullptr;
    if (descend && node->firstChild)
        return node->firstChild;
    if (node == top)
        return nullptr;
    if (node->next)
        return node->next;
    for (TxmlNode* ancestor = node->parent; ancestor && ancestor != top; ancestor = ancestor->parent) {
        if (ancestor->next)
            return ancestor->next;
    }
    return nullptr;
}

TxmlNode* txmlFindNamedElement(TxmlNode* node, TxmlNode* top, const WCHAR* name)
{
    for (TxmlNode* n = txmlNextInTree(node, top, TRUE); n; n = txmlNextInTree(n, top, TRUE)) {
        if (n->kind != TXML_ELEMENT || !n->value.element.name)
            continue;
        if (!name || txmlEqual(n->value.element.name, name))
            return n;
    }
    return nullptr;
}

static TxmlAttribute* txmlFindAttribute(const TxmlNode* element, const WCHAR* name)
{
    if (!element || element->kind != TXML_ELEMENT || !name)
        return nullptr;
    for (int i = 0; i < element->value.element.attributeCount; ++i) {
        if (txmlEqual(element->value.element.attributes[i].name, name))
            return &element->value.element.attributes[i];
    }
    return nullptr;
}

const WCHAR* txmlAttributeValue(const TxmlNode* element, const WCHAR* name)
{
    const TxmlAttribute* attribute = txmlFindAttribute(element, name);
    return attribute ? attribute->value : nullptr;
}

bool txmlAppendAttribute(TxmlNode* element, WCHAR* name, WCHAR* value)
{
    const int count = element->value.element.attributeCount;
    TxmlAttribute* attributes = element->value.element.attributes;
    if (!attributes || txmlAttributeCapacity(count + 1) > txmlAttributeCapacity(count)) {
        const int capacity = txmlAttributeCapacity(count + 1);
        attributes = (TxmlAttribute*)TXML_REALLOC(attributes, capacity * sizeof(TxmlAttribute));
        if (!attributes)
            return false;
        element->value.element.attributes = attributes;
    }
    attributes[count].name = name;
    attributes[count].value = value;
    element->value.element.attributeCount = count + 1;
    return true;
}

void txmlPutAttribute(TxmlNode* element, const WCHAR* name, const WCHAR* value)
{
    if (!element || element->kind != TXML_ELEMENT || !name)
        return;
    const WCHAR* elementName = element->value.element.name ? element->value.element.name : u"null";
    if (TxmlAttribute* existing = txmlFindAttribute(element, name)) {
        WCHAR* copy = txmlCopyText(value);
        if (value && !copy) {
            // The old value stays rather than silently becoming none.
            txmlReportError(u"Unable to allocate memory for attribute '%ls' in element %ls!", name, elementName);
            return;
        }
        TXML_FREE(existing->value);
        existing->value = copy;
        return;
    }
    WCHAR* nameCopy = txmlCopyText(name);
    WCHAR* valueCopy = value ? txmlCopyText(value) : nullptr;
    if (!nameCopy || (value && !valueCopy) || !txmlAppendAttribute(element, nameCopy, valueCopy)) {
        TXML_FREE(nameCopy);
        TXML_FREE(valueCopy);
        txmlReportError(u"Unable to allocate memory for attribute '%ls' in element %ls!", name, elementName);
    }
}

int txmlDropAttribute(TxmlNode* element, const WCHAR* name)
{
    TxmlAttribute* attribute = txmlFindAttribute(element, name);
    if (!attribute)
        return -1;
    TXML_FREE(attribute->name);
    TXML_FREE(attribute->value);
    TxmlAttribute* attributes = element->value.element.attributes;
    const int count = element->value.element.attributeCount;
    const int index = (int)(attribute - attributes);
    memmove(attributes + index, attributes + index + 1, (count - index - 1) * sizeof(TxmlAttribute));
    element->value.element.attributeCount = count - 1;
    if (count - 1 == 0) {
        TXML_FREE(attributes);
        element->value.element.attributes = nullptr;
    }
    return 0;
}
