// An element of an XML document as an interface object: name, attributes, text and
// child elements. A node points into its document's tree and holds no reference to the
// document: release nodes before the document is closed or released.
#pragma once

#include "object.h"

struct TxmlNode;

namespace tamrix {

// {E5552DC6-45B7-4C17-82B0-E395B8FD48FD}
inline constexpr IID IID_IXmlNode = { 0xE5552DC6, 0x45B7, 0x4C17, { 0x82, 0xB0, 0xE3, 0x95, 0xB8, 0xFD, 0x48, 0xFD } };

// Text getters take a buffer and its size in UTF-16 units, terminator included. When
// the text does not fit, *size becomes the length plus 1 and the result is FALSE.
class IXmlNode : public IObject {
public:
    static constexpr const IID& iid = IID_IXmlNode;

    virtual BOOL getName(WCHAR* buffer, DWORD* size) = 0;
    virtual BOOL getAttribute(const WCHAR* name, WCHAR* buffer, DWORD* size) = 0;
    // The attribute at the cursor; the cursor moves on only when both texts fitted.
    // value may be null to read names only.
    virtual BOOL getNextAttribute(WCHAR* name, DWORD* nameSize, WCHAR* value, DWORD* valueSize, BOOL restart) = 0;
    // The element's own words, one blank where white space stood between them.
    virtual BOOL getText(WCHAR* buffer, DWORD* size) = 0;
    virtual BOOL getChildCount(DWORD* count) = 0;
    // Positions the node on the first element named by path ("name", "//name", or "*"
    // for any element) anywhere in the document; name receives the element's name.
    virtual BOOL getNode(const WCHAR* path, WCHAR* name, DWORD* nameSize) = 0;
    virtual BOOL setText(const WCHAR* text) = 0;
    virtual BOOL setAttribute(const WCHAR* name, const WCHAR* value) = 0;
    virtual BOOL removeAttribute(const WCHAR* name) = 0;
    virtual BOOL removeText() = 0;
    virtual BOOL reserved1() = 0;
    virtual BOOL reserved2() = 0;
    virtual BOOL getXmlDomDoc(TxmlNode** document) = 0;
    virtual BOOL getXmlDomNode(TxmlNode** element) = 0;
    // Appends a new element of that name as the element's last child.
    virtual BOOL addChildNode(const WCHAR* name, TxmlNode** child) = 0;
    virtual BOOL decrementChildCount() = 0;
};

class XmlNode : public IXmlNode {
public:
    // A node on element of the tree document, with one reference for the caller.
    static BOOL create(TxmlNode* document, TxmlNode* element, IXmlNode** node);
    // A node on the tree that stands for no element yet, with one reference.
    static BOOL create(TxmlNode* document, IXmlNode** node);
};

} // namespace tamrix
