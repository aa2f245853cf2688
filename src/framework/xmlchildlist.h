// Lists of child elements: an ordered snapshot of an element's element children, each
// entry an IXmlNode on which the list holds a reference, walked with a cursor.
#pragma once

#include "xmlnode.h"

namespace tamrix {

// {FCC6D4E7-092C-4C96-A8DC-2E3E3DB2B0CA}
inline constexpr IID IID_IXmlChildList = { 0xFCC6D4E7, 0x092C, 0x4C96, { 0xA8, 0xDC, 0x2E, 0x3E, 0x3D, 0xB2, 0xB0, 0xCA } };

class IXmlChildList : public IObject {
public:
    static constexpr const IID& iid = IID_IXmlChildList;

    virtual DWORD size() = 0;
    virtual BOOL getCount(DWORD* count) = 0;
    // getNext into an empty holder.
    virtual BOOL getNextPtr(BOOL restart, InterfacePtr<IXmlNode>& node) = 0;
    // The entry at the cursor with a reference for the caller; FALSE past the end.
    virtual BOOL getNext(BOOL restart, IXmlNode** node) = 0;
    // Appends a new element of that name to parent's element and to this list; the
    // caller and the list each hold a reference on the new node.
    virtual BOOL addNode(IXmlNode* parent, const WCHAR* name, IXmlNode** node) = 0;
    // Unlinks child's element from parent's and drops child from this list.
    virtual BOOL removeNode(IXmlNode* parent, IXmlNode* child) = 0;
};

class XmlChildList : public IXmlChildList {
public:
    // The element children of parent's element, those named name when it is not null.
    static BOOL create(IXmlNode* parent, const WCHAR* name, IXmlChildList** list);
};

// All element children of node; FALSE when it has none.
BOOL getChildList(IXmlNode* node, InterfacePtr<IXmlChildList>& list);
// The element children of node named name; an empty list when none is.
BOOL getChildListByName(IXmlNode* node, const WCHAR* name, InterfacePtr<IXmlChildList>& list);
// Appends a new element of that name to parent; the new node and a list holding just
// that node, one reference each for the caller.
BOOL addXmlNode(IXmlNode* parent, const WCHAR* name, IXmlNode** node, IXmlChildList** list);

} // namespace tamrix
