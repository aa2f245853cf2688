// XML documents: created as a small skeleton file, loaded from a ".xml" file, edited
// through their nodes and written back when closed or when the last reference goes,
// unless opened read-only.
#pragma once

#include "object.h"
#include "xmlchildlist.h"
#include "xmlnode.h"

namespace tamrix {

// {4B2B3242-249A-4EBC-9A03-CD0D700E0CCD}
inline constexpr IID IID_IXmlFile = { 0x4B2B3242, 0x249A, 0x4EBC, { 0x9A, 0x03, 0xCD, 0x0D, 0x70, 0x0E, 0x0C, 0xCD } };

class IXmlFile : public IObject {
public:
    static constexpr const IID& iid = IID_IXmlFile;

    // Writes a writable document back to its file, then frees the tree; a second close
    // does nothing. FALSE when the file could not be written in full.
    virtual BOOL close() = 0;
    // getNode into an empty holder.
    virtual BOOL getNodePtr(const WCHAR* path, WCHAR* name, DWORD* nameSize, InterfacePtr<IXmlNode>& node) = 0;
    // A new node positioned by path (see IXmlNode::getNode), one reference for the caller.
    virtual BOOL getNode(const WCHAR* path, WCHAR* name, DWORD* nameSize, IXmlNode** node) = 0;
    virtual BOOL getFileName(WCHAR* buffer, DWORD* size) = 0;
    virtual BOOL isReadOnly() = 0;
    // Writes a skeleton document: the XML declaration and an empty root element.
    virtual BOOL fileCreate(const WCHAR* path, const WCHAR* rootName) = 0;
};

class XmlFile : public IXmlFile {
public:
    // Writes a new skeleton file; open it afterwards with create.
    static BOOL createNew(const WCHAR* path, const WCHAR* rootName);
    // Opens an existing document, one reference for the caller.
    static BOOL create(const WCHAR* path, BOOL readOnly, IXmlFile** file);
};

BOOL loadXmlFile(const WCHAR* path, BOOL readOnly, IXmlFile** file);

} // namespace tamrix
