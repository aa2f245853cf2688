// XML documents: creating the skeleton file, loading, and writing back on close.
#include "xmlfileprivate.h"

#include "xmlinternal.h"
#include "xmlnodeprivate.h"
#include "xmlstream.h"

#include <cstdlib>
#include <cstring>
#include <new>

// These three globals hold the last failed verification. verifyFailed fills them just before it
// ends the process, so they never describe an earlier failure that was survived.
int g_verifyFailed = 0;
int g_verifyLine = 0;
const char* g_verifyFile = nullptr;

void xmlErrorSink(const WCHAR* message)
{
    XML_LOG(LEVEL_ERROR, u"%ls", message);
}

// Only the line number comes from the caller; the file recorded is fixed. Since std::_Exit runs no
// destructors, documents still open at this point are not written back to their files.
void verifyFailed(const char* /*ignored*/, int line)
{
    g_verifyFailed = 1;
    g_verifyLine = line;
    g_verifyFile = "xmlfile";
    // At once: no exit handlers, the state is not to be trusted any more.
    std::_Exit(1);
}

namespace tamrix {

namespace {

// The skeleton's fixed text takes 66 bytes and the terminator one, which leaves 96
// bytes of UTF-8 for the root name in its two places.
constexpr size_t kSkeletonBuffer = 260;
constexpr size_t kSkeletonFixed = 66;
// (260 - 66 - 1) / 2 gives 96: two names of 96 bytes plus the fixed text make 258 bytes, and the
// terminator makes 259, within the buffer.
constexpr size_t kMaxRootName = (kSkeletonBuffer - kSkeletonFixed - 1) / 2;

// Expects a pointer to the dot. Only A to Z are folded, so ".XML" matches. A shorter extension
// such as ".x" fails at its terminator, before anything beyond it is read.
bool hasXmlExtension(const WCHAR* extension)
{
    static const char xml[] = ".xml";
    for (int i = 0; i < 4; ++i) {
        WCHAR c = extension[i];
        if (c >= 'A' && c <= 'Z')
            c = (WCHAR)(c - 'A' + 'a');
        if (c != (WCHAR)xml[i])
            return false;
    }
    return true;
}

} // namespace

BOOL XmlFile::createNew(const WCHAR* path, const WCHAR* rootName)
{
    // This object serves only to run fileCreate. It never loads a tree, so although it is
    // writable, its destructor finds nothing to write over the new file.
    auto* file = new (std::nothrow) ObjectImpl<XmlFilePrivate>(FALSE);
    if (!file)
        return FALSE;
    file->AddRef();
    const BOOL created = file->fileCreate(path, rootName);
    file->Release();
    return created;
}

BOOL XmlFile::create(const WCHAR* path, BOOL readOnly, IXmlFile** file)
{
    if (!loadXmlFile(path, readOnly, file)) {
        XML_LOG(LEVEL_ERROR, u"XmlFile::create %ls failed", path);
        return FALSE;
    }
    return TRUE;
}

BOOL loadXmlFile(const WCHAR* path, BOOL readOnly, IXmlFile** file)
{
    // Each dot replaces the one before, so the last one counts: "a.b.xml" yields ".xml". The
    // pointer stays null when the path has no dot.
    const WCHAR* extension = nullptr;
    for (const WCHAR* p = path; *p; ++p) {
        if (*p == '.')
            extension = p;
    }
    if (!extension) {
        XML_LOG(LEVEL_ERROR, u"must specify file extension");
        return FALSE;
    }
    if (!hasXmlExtension(extension)) {
        XML_LOG(LEVEL_ERROR, u"unknown extension %ls", extension);
        return FALSE;
    }
    auto* document = new (std::nothrow) ObjectImpl<XmlFilePrivate>(readOnly);
    if (!document)
        return FALSE;
    // The reference is taken before loading so that Release can dispose of the object on failure.
    // On success the same reference passes to the caller, and *file is written only then.
    document->AddRef();
    if (!document->load(path)) {
        XML_LOG(LEVEL_ERROR, u"loadXmlFile %ls failed", path);
        document->Release();
        return FALSE;
    }
    *file = document;
    return TRUE;
}

XmlFilePrivate::XmlFilePrivate(BOOL readOnly)
    : _bReadOnly(readOnly != FALSE)
{
}

XmlFilePrivate::~XmlFilePrivate()
{
    close();
}

HRESULT XmlFilePrivate::QueryInterface(REFIID riid, void** ppv)
{
    return queryInterface<IXmlFile>(this, riid, ppv);
}

BOOL XmlFilePrivate::load(const WCHAR* path)
{
    // The path is kept because close writes the document back to it and getFileName reports it.
    _fileName = path;
    g_txmlErrorHandler = xmlErrorSink;
    XmlStream stream;
    stream.prepareForReading();
    if (!stream.file.os_wfopen(path, u"r")) {
        XML_LOG(LEVEL_ERROR, u"Cannot open %ls", path);
        return FALSE;
    }
    // The engine pulls characters one at a time through xmlGetChar, which refills the stream's
    // buffer as needed. The whole tree is built here, so the file can be closed straight
    // afterwards, whatever the result.
    _pTxmlDoc = txmlLoadData(&stream, xmlGetChar);
    stream.file.close();
    // With no tree, the close run by the destructor skips writing, so a file that failed to parse
    // is left as it was.
    if (!_pTxmlDoc) {
        XML_LOG(LEVEL_ERROR, u"txmlLoadData(%ls) returned NULL\n", path);
        return FALSE;
    }
    return TRUE;
}

BOOL XmlFilePrivate::close()
{
    // Stays TRUE when there is nothing to write: a read-only document, one that never loaded, or
    // one already closed.
    BOOL written = TRUE;
    if (_pTxmlDoc && !_bReadOnly) {
        XML_LOG(LEVEL_DEBUG, u"Writing file %ls", _fileName.c_str());
        g_txmlErrorHandler = xmlErrorSink;
        XmlStream stream;
        stream.prepareForWriting();
        if (!stream.file.os_wfopen(_fileName.c_str(), u"w")) {
            XML_LOG(LEVEL_ERROR, u"Cannot write %ls, error %d", _fileName.c_str(), (int)GetLastError());
            written = FALSE;
        } else {
            const bool treeWritten = txmlWriteTreeRuns(_pTxmlDoc, &stream, 0, xmlPutUnits) >= 0;
            // Counts the bytes the tree writer left in the buffer. It must be taken before
            // xmlFlushStream, which resets the cursor; an empty buffer gives 0 on both sides and
            // passes.
            const DWORD pending = (DWORD)(stream.cursor - stream.buffer);
            const bool flushed = treeWritten && xmlFlushStream(&stream) == pending;
            stream.file.close();
            // A short file must not pass for the document: the caller is told.
            if (!flushed) {
                XML_LOG(LEVEL_ERROR, u"Writing file %ls failed", _fileName.c_str());
                written = FALSE;
            }
        }
    }
    // Runs for read-only documents and after a failed write too, so the edits cannot be written by
    // a second close. Detached elements go first, while the document pointer that identifies them
    // is still valid; clearing the pointer then makes later closes harmless.
    if (_pTxmlDoc) {
        xmlFreeDetached(_pTxmlDoc);
        txmlDestroyNode(_pTxmlDoc);
        _pTxmlDoc = nullptr;
    }
    return written;
}

BOOL XmlFilePrivate::getNode(const WCHAR* path, WCHAR* name, DWORD* nameSize, IXmlNode** node)
{
    IXmlNode* created = nullptr;
    if (!XmlNode::create(_pTxmlDoc, &created)) {
        XML_LOG(LEVEL_ERROR, u"XmlNode::create failed");
        return FALSE;
    }
    // A name buffer that is too small also ends here. The new node is released and *node stays
    // unset, but *nameSize holds the units needed, so the caller repeats the whole call with a
    // larger buffer.
    if (!created->getNode(path, name, nameSize)) {
        XML_LOG(LEVEL_DEBUG, u"getNode failed");
        created->Release();
        return FALSE;
    }
    *node = created;
    return TRUE;
}

BOOL XmlFilePrivate::getNodePtr(const WCHAR* path, WCHAR* name, DWORD* nameSize, InterfacePtr<IXmlNode>& node)
{
    IXmlNode* found = nullptr;
    if (!getNode(path, name, nameSize, &found))
        return FALSE;
    *node.address() = found;
    return TRUE;
}

BOOL XmlFilePrivate::getFileName(WCHAR* buffer, DWORD* size)
{
    return xmlCopySizedText(_fileName.c_str(), buffer, size, u"buffer not big enough");
}

BOOL XmlFilePrivate::isReadOnly()
{
    return _bReadOnly;
}

BOOL XmlFilePrivate::fileCreate(const WCHAR* path, const WCHAR* rootName)
{
    char* root = nullptr;
    if (!convertToUtf8(&root, rootName))
        return FALSE;
    // The limit applies to UTF-8 bytes, not UTF-16 units: a name of 40 characters that take three
    // bytes each is 120 bytes and is refused.
    const size_t rootLength = strlen(root);
    if (rootLength > kMaxRootName) {
        XML_LOG(LEVEL_ERROR, u"XmlFilePrivate::fileCreate(): Error: root name of %d bytes, at most %d fit on %ls!",
                (int)rootLength, (int)kMaxRootName, path);
        freeConvertedText(&root);
        return FALSE;
    }
    char skeleton[kSkeletonBuffer];
    const int length = _snprintf(skeleton, sizeof(skeleton),
                                 "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<%hs>\r\n</%hs>\r\n",
                                 root, root);
    // The name has been copied into the skeleton by now, so it is freed before the checks below
    // can return.
    freeConvertedText(&root);
    if (length < 0 || (size_t)length >= sizeof(skeleton))
        return FALSE;

    COSFile file;
    if (!file.os_wfopen(path, u"w")) {
        XML_LOG(LEVEL_ERROR, u"XmlFilePrivate::fileCreate(): Error: %d\tFailed to create file on %ls!",
                (int)GetLastError(), path);
        return FALSE;
    }
    const DWORD written = file.Write(skeleton, (DWORD)length);
    BOOL created = TRUE;
    // A short write is reported as failure, but the file is still closed before returning.
    if (written != (DWORD)length) {
        XML_LOG(LEVEL_ERROR, u"XmlFilePrivate::fileCreate(): Error: %d\tWritten %d bytes, Suppose to write %d bytes",
                (int)GetLastError(), (int)written, length);
        created = FALSE;
    }
    file.close();
    return created;
}

} // namespace tamrix
