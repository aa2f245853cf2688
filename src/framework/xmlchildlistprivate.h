// The implementation of IXmlChildList.
#pragma once

#include "xmlchildlist.h"

#include <vector>

namespace tamrix {

class XmlChildListPrivate : public XmlChildList {
public:
    XmlChildListPrivate() = default;
    // Releases every entry.
    ~XmlChildListPrivate() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    DWORD size() override;
    BOOL getCount(DWORD* count) override;
    BOOL getNextPtr(BOOL restart, InterfacePtr<IXmlNode>& node) override;
    BOOL getNext(BOOL restart, IXmlNode** node) override;
    BOOL addNode(IXmlNode* parent, const WCHAR* name, IXmlNode** node) override;
    BOOL removeNode(IXmlNode* parent, IXmlNode* child) override;

    void setDocument(TxmlNode* document) { _pTxmlDoc = document; }
    void rewind() { _cursor = 0; }
    // Fills the list with element's element children (named name when given).
    BOOL getNamedChildList(TxmlNode* element, const WCHAR* name);

protected:
    TxmlNode* _pTxmlDoc = nullptr;
    std::vector<IXmlNode*> _nodes;
    size_t _cursor = 0;
    DWORD _nCount = 0;
};

} // namespace tamrix
