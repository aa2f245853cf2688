// The implementation of IXmlNode.
#pragma once

#include "xmlnode.h"

namespace tamrix {

class XmlNodePrivate : public XmlNode {
public:
    XmlNodePrivate(TxmlNode* document, TxmlNode* element);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    BOOL getName(WCHAR* buffer, DWORD* size) override;
    BOOL getAttribute(const WCHAR* name, WCHAR* buffer, DWORD* size) override;
    BOOL getNextAttribute(WCHAR* name, DWORD* nameSize, WCHAR* value, DWORD* valueSize, BOOL restart) override;
    BOOL getText(WCHAR* buffer, DWORD* size) override;
    BOOL getChildCount(DWORD* count) override;
    BOOL getNode(const WCHAR* path, WCHAR* name, DWORD* nameSize) override;
    BOOL setText(const WCHAR* text) override;
    BOOL setAttribute(const WCHAR* name, const WCHAR* value) override;
    BOOL removeAttribute(const WCHAR* name) override;
    BOOL removeText() override;
    BOOL reserved1() override;
    BOOL reserved2() override;
    BOOL getXmlDomDoc(TxmlNode** document) override;
    BOOL getXmlDomNode(TxmlNode** element) override;
    BOOL addChildNode(const WCHAR* name, TxmlNode** child) override;
    BOOL decrementChildCount() override;

    // Counts of the element the node stands on; the attribute cursor stays.
    BOOL initialise();
    // Puts the node on a tree with its cursor and counts cleared.
    void initialise(TxmlNode* document);
    // Puts the node on a tree, standing for no element.
    void setDocument(TxmlNode* document);

protected:
    // An operation on a node that stands for no element: FALSE with an ERROR line.
    bool positioned() const;

    TxmlNode* _pTxmlDoc;
    TxmlNode* _pTxmlNode;
    bool _bHasChildNodes = false;
    int _nAttributeIndex = 0;
    int _nAttributeCount = 0;
    int _nChildCount = 0;
};

} // namespace tamrix
