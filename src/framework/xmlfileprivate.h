// The implementation of IXmlFile, and the document layer's error and verification hooks.
#pragma once

#include "xmlfile.h"

#include <string>

namespace tamrix {

class XmlFilePrivate : public XmlFile {
public:
    explicit XmlFilePrivate(BOOL readOnly);
    // Closes first, so that releasing the last reference saves a writable document.
    ~XmlFilePrivate() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    BOOL close() override;
    BOOL getNodePtr(const WCHAR* path, WCHAR* name, DWORD* nameSize, InterfacePtr<IXmlNode>& node) override;
    BOOL getNode(const WCHAR* path, WCHAR* name, DWORD* nameSize, IXmlNode** node) override;
    BOOL getFileName(WCHAR* buffer, DWORD* size) override;
    BOOL isReadOnly() override;
    BOOL fileCreate(const WCHAR* path, const WCHAR* rootName) override;

    // Reads the document at path into the tree.
    BOOL load(const WCHAR* path);

protected:
    bool _bReadOnly;
    TxmlNode* _pTxmlDoc = nullptr;
    std::u16string _fileName;
};

} // namespace tamrix

// Installed as g_txmlErrorHandler: the engine's messages become ERROR lines.
void xmlErrorSink(const WCHAR* message);

// The end of a failed internal verification: records where and ends the process with
// exit code 1.
[[noreturn]] void verifyFailed(const char* ignored, int line);
extern int g_verifyFailed;
extern int g_verifyLine;
extern const char* g_verifyFile;
