#include "orthelin.h"

#include "crypto.h"
#include "devinfo.h"

#include <plat_file.h>
#include <plat_stream.h>
#include <platform.h>
#include <registry.h>
#include <xmlchildlist.h>
#include <xmlfile.h>

#include <wince/wincrypt.h>

#include <cstdlib>
#include <cstring>

using tamrix::InterfacePtr;
using tamrix::IXmlNode;

namespace {

constexpr const WCHAR* DEVICE_XML = u"\\My Flash Disk\\device.xml";
constexpr const WCHAR* DEVICE_SIG = u"\\My Flash Disk\\device.sig";
constexpr DWORD VALUE_CHARS = MAX_PATH;
constexpr DWORD REVISION_CHARS = 9;

typedef BOOL (*DevinfoFunction)(WCHAR* buffer, DWORD size);

// Sets a value element's text, finding or adding its group and the element itself.
void setValue(IXmlNode* root, const WCHAR* group, const WCHAR* name, const WCHAR* text)
{
    InterfacePtr<IXmlNode> groupNode;
    InterfacePtr<IXmlNode> valueNode;
    if (!getOrAddChild(root, group, groupNode) || !getOrAddChild(groupNode.get(), name, valueNode))
        return;
    if (text)
        valueNode->setText(text);
}

// One row of the description: the value is read anew into a cleared buffer.
void addValue(IXmlNode* root, const WCHAR* group, const WCHAR* name, DevinfoFunction read, const WCHAR* logText,
    bool onlyWhenRead, DWORD chars = VALUE_CHARS)
{
    InterfacePtr<IXmlNode> groupNode;
    InterfacePtr<IXmlNode> valueNode;
    if (!getOrAddChild(root, group, groupNode) || !getOrAddChild(groupNode.get(), name, valueNode))
        return;
    WCHAR value[VALUE_CHARS] {};
    const BOOL valueRead = read(value, chars);
    value[chars - 1] = 0;
    if (logText)
        PLAT_LOG(LEVEL_DEBUG, logText, value);
    if (valueRead || !onlyWhenRead)
        valueNode->setText(value);
}

void addDescription(IXmlNode* root)
{
    addValue(root, u"kernel", u"version", devinfo_getKernelVersion, u"Kernel: %ls\n", false);
    addValue(root, u"bootloader", u"version", devinfo_getBootloaderVersion, u"Bootloader: %ls\n", false);
    addValue(root, u"bootloader", u"checksum", devinfo_getBootloaderChecksum, u"Bootloader checksum: %ls\n", false);
    addValue(root, u"hardware", u"type", devinfo_getHardwareType, u"Hardware type: %ls\n", false);
    addValue(root, u"hardware", u"displayname", devinfo_getHardwareDisplayName, u"Hardware display name: %ls\n", false);
    addValue(root, u"hardware", u"version", devinfo_getHardwareVersionText, u"Hardware version: %ls\n", false);
    addValue(root, u"hardware", u"id", devinfo_getHardwareId, nullptr, true);
    addValue(root, u"hardware", u"base", devinfo_getBaseHardware, u"Hardware base: %ls\n", false);
    addValue(root, u"application", u"firstuse", devinfo_getFirstUseTime, nullptr, true);

    // "sku" only when both strings are known.
    WCHAR projectCode[VALUE_CHARS] {};
    WCHAR skuId[VALUE_CHARS] {};
    devinfo_getProjectCode(projectCode, VALUE_CHARS);
    devinfo_getSkuId(skuId, VALUE_CHARS);
    if (projectCode[0] != 0 && skuId[0] != 0) {
        PLAT_LOG(LEVEL_DEBUG, u"Project Code: %ls\n", projectCode);
        setValue(root, u"sku", u"projectcode", projectCode);
        PLAT_LOG(LEVEL_DEBUG, u"SKU ID: %ls\n", skuId);
        setValue(root, u"sku", u"skuid", skuId);
    }

    // "region" with whichever of its two values was read.
    WCHAR lcid[VALUE_CHARS] {};
    WCHAR regionVersion[VALUE_CHARS] {};
    const BOOL lcidRead = devinfo_getLcid(lcid, VALUE_CHARS);
    const BOOL regionRead = devinfo_getRegionVersionText(regionVersion, VALUE_CHARS);
    if (lcidRead || regionRead) {
        InterfacePtr<IXmlNode> region;
        if (getOrAddChild(root, u"region", region)) {
            if (lcidRead) {
                PLAT_LOG(LEVEL_DEBUG, u"LCID: %ls\n", lcid);
                setValue(root, u"region", u"lcid", lcid);
            }
            if (regionRead) {
                PLAT_LOG(LEVEL_DEBUG, u"Region Version: %ls\n", regionVersion);
                setValue(root, u"region", u"version", regionVersion);
            }
        }
    }

    addValue(root, u"processor", u"type", devinfo_getProcessorType, u"Processor architecture: %ls\n", false);
    addValue(root, u"processor", u"level", devinfo_getProcessorLevel, u"Processor level: %ls\n", false);
    addValue(root, u"processor", u"revision", devinfo_getProcessorRevision, u"Processor revision: %ls\n", false,
        REVISION_CHARS);
    addValue(root, u"os", u"version", devinfo_getOsVersion, u"OS version: %ls\n", false);
    addValue(root, u"memory", u"size", devinfo_getMemorySize, u"Memory: %ls\n", false);

    // "storage" always; each child only when its value was read.
    InterfacePtr<IXmlNode> storage;
    if (getOrAddChild(root, u"storage", storage)) {
        WCHAR size[VALUE_CHARS] {};
        if (devinfo_getStorageSize(size, VALUE_CHARS)) {
            PLAT_LOG(LEVEL_DEBUG, u"Storage size: %ls\n", size);
            setValue(root, u"storage", u"size", size);
        }
        WCHAR type[VALUE_CHARS] {};
        if (devinfo_getStorageType(type, VALUE_CHARS)) {
            PLAT_LOG(LEVEL_DEBUG, u"Storage type: %ls\n", type);
            setValue(root, u"storage", u"type", type);
        }
    }
}

// Writes the document into the work file and checks that it reached the disk in full.
bool buildWorkFile(const WCHAR* workPath)
{
    tamrix::XmlFile::createNew(workPath, u"device"); // a failure shows when opening
    InterfacePtr<tamrix::IXmlFile> document;
    if (!tamrix::XmlFile::create(workPath, FALSE, document.address())) {
        PLAT_LOG(LEVEL_ERROR, u"createDeviceXMLFile(): Unable to open %ls", workPath);
        return false;
    }
    {
        WCHAR name[256] {};
        DWORD nameSize = 256;
        InterfacePtr<IXmlNode> root;
        if (document->getNode(u"//device", name, &nameSize, root.address()))
            addDescription(root.get());
    } // nodes go before their document
    const BOOL written = document->close();
    document.release();
    if (!written) {
        PLAT_LOG(LEVEL_ERROR, u"createDeviceXMLFile(): writing %ls failed\n", workPath);
        return false;
    }
    tamrix::COSFile check;
    if (!check.os_wfopen(workPath, u"r+") || !check.flush()) {
        PLAT_LOG(LEVEL_ERROR, u"createDeviceXMLFile(): flushing %ls failed, error %d\n", workPath,
            static_cast<int>(GetLastError()));
        return false;
    }
    return true;
}

bool sameContent(const WCHAR* a, const WCHAR* b)
{
    tamrix::COSFile first;
    tamrix::COSFile second;
    if (!first.os_wfopen(a, u"r") || !second.os_wfopen(b, u"r"))
        return false; // unreadable counts as different
    return tamrix::COSFile::compare(first, second) != FALSE;
}

} // namespace

BOOL isNoDeviceFileSet()
{
    DWORD value = 0;
    if (!getQVRegistryDWORD(u"NoDeviceFile", &value))
        return FALSE;
    return value != 0;
}

BOOL getOrAddChild(IXmlNode* parent, const WCHAR* name, InterfacePtr<IXmlNode>& child)
{
    if (!parent)
        return FALSE;
    InterfacePtr<tamrix::IXmlChildList> list;
    if (tamrix::XmlChildList::create(parent, name, list.address()) && list->getNext(TRUE, child.address()))
        return TRUE;
    list.release();
    InterfacePtr<tamrix::IXmlChildList> added;
    return tamrix::addXmlNode(parent, name, child.address(), added.address());
}

BOOL findChild(IXmlNode* parent, const WCHAR* name, InterfacePtr<IXmlNode>& child)
{
    if (!parent)
        return FALSE;
    InterfacePtr<tamrix::IXmlChildList> list;
    return tamrix::XmlChildList::create(parent, name, list.address()) && list->getNext(TRUE, child.address());
}

static void workPathOf(const WCHAR* path, WCHAR workPath[MAX_PATH])
{
    workPath[0] = 0;
    _snwprintf(workPath, MAX_PATH - 1, u"%lst", path);
    workPath[MAX_PATH - 1] = 0;
}

DescriptionResult createDeviceXMLFile(const WCHAR* path)
{
    PLAT_LOG(LEVEL_TRACE, u"createDeviceXMLFile(%ls)+\n", path);
    devinfo_createProvider(u"FARLIN_A6110");

    if (isNoDeviceFileSet()) {
        PLAT_LOG(LEVEL_DEBUG, u"NoDeviceFile set so don't create device.xml\n");
        return DescriptionResult::NoDeviceFile;
    }

    // Always the work file: the description is replaced only by a complete new one.
    WCHAR workPath[MAX_PATH];
    workPathOf(path, workPath);
    if (!buildWorkFile(workPath)) {
        tamrix::COSFile::Remove(workPath);
        return DescriptionResult::Failed;
    }
    if (tamrix::COSFile::DoesFileExist(path) && sameContent(path, workPath)) {
        tamrix::COSFile::Remove(workPath);
        return DescriptionResult::Unchanged;
    }
    return DescriptionResult::Changed;
}

BOOL replaceWithWorkFile(const WCHAR* path)
{
    WCHAR workPath[MAX_PATH];
    workPathOf(path, workPath);
    if (MoveFileExW(workPath, path, MOVEFILE_REPLACE_EXISTING))
        return TRUE;
    PLAT_LOG(LEVEL_ERROR, u"createDeviceXMLFile(): replacing %ls failed, error %d\n", path,
        static_cast<int>(GetLastError()));
    tamrix::COSFile::Remove(workPath);
    return FALSE;
}

namespace {

// The signing-key setting is optional: its absence is no error and writes no line (the
// registry readers of the platform report every missing value at ERROR). A value that is
// there but unusable is reported. Looked up as the platform does: HKLM\Information, or
// HKLM\Tamrix when Information cannot be opened.
void signingKeyPath(WCHAR path[MAX_PATH])
{
    os_wcsncpy(path, DEFAULT_SIGNING_KEY_FILE, MAX_PATH);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, KEY_READ, &key) != ERROR_SUCCESS
        && RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Tamrix", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    WCHAR value[MAX_PATH] {};
    DWORD type = REG_NONE;
    DWORD size = sizeof(value) - sizeof(WCHAR); // room for a terminator the value may lack
    const LONG result = RegQueryValueExW(key, u"SigningKeyFile", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result == ERROR_FILE_NOT_FOUND || (result == ERROR_SUCCESS && type == REG_SZ && value[0] == 0))
        return;
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        PLAT_LOG(LEVEL_ERROR, u"loadSigningKey(): SigningKeyFile is not a usable path (error %d, type %d), using %ls\n",
            static_cast<int>(result), static_cast<int>(type), path);
        return;
    }
    os_wcsncpy(path, value, MAX_PATH);
}

} // namespace

BOOL loadSigningKey(BYTE key[SIGNING_KEY_BYTES])
{
    WCHAR keyPath[MAX_PATH];
    signingKeyPath(keyPath);

    tamrix::COSFile file;
    if (!file.os_wfopen(keyPath, u"rb")) {
        PLAT_LOG(LEVEL_ERROR, u"loadSigningKey(): cannot open %ls, error %d\n", keyPath, static_cast<int>(GetLastError()));
        return FALSE;
    }
    if (file.getSize() != SIGNING_KEY_BYTES || file.Read(key, SIGNING_KEY_BYTES) != SIGNING_KEY_BYTES) {
        PLAT_LOG(LEVEL_ERROR, u"loadSigningKey(): %ls is not a %d-byte key blob\n", keyPath,
            static_cast<int>(SIGNING_KEY_BYTES));
        return FALSE;
    }
    BLOBHEADER header;
    RSAPUBKEY rsa;
    std::memcpy(&header, key, sizeof(header));
    std::memcpy(&rsa, key + sizeof(header), sizeof(rsa));
    if (header.bType != PRIVATEKEYBLOB || header.bVersion != CUR_BLOB_VERSION || header.aiKeyAlg != CALG_RSA_KEYX
        || rsa.magic != 0x32415352u /* "RSA2" */ || rsa.bitlen != 1024) {
        PLAT_LOG(LEVEL_ERROR, u"loadSigningKey(): %ls is not a 1024-bit RSA private-key blob\n", keyPath);
        return FALSE;
    }
    return TRUE;
}

namespace {

// A changed description and its signature replace the old pair only when both are ready:
// a failed signing leaves the old description and signature as they were.
int replaceAndSign(const BYTE* key)
{
    WCHAR xmlWork[MAX_PATH];
    WCHAR sigWork[MAX_PATH];
    workPathOf(DEVICE_XML, xmlWork);
    workPathOf(DEVICE_SIG, sigWork);

    BYTE* signature = nullptr;
    DWORD signatureLength = 0;
    if (!signFile(xmlWork, key, SIGNING_KEY_BYTES, &signature, &signatureLength)) {
        tamrix::COSFile::Remove(xmlWork);
        return 1;
    }
    const BOOL sigReady = writeCheckedFile(sigWork, signature, signatureLength);
    free(signature);
    if (!sigReady) {
        tamrix::COSFile::Remove(xmlWork);
        return 1;
    }
    if (!replaceWithWorkFile(DEVICE_XML)) {
        tamrix::COSFile::Remove(sigWork);
        return 1;
    }
    // Should this last step fail, the next run finds the signature wrong and signs again.
    if (!MoveFileExW(sigWork, DEVICE_SIG, MOVEFILE_REPLACE_EXISTING)) {
        PLAT_LOG(LEVEL_ERROR, u"WinMain(): replacing %ls failed, error %d\n", DEVICE_SIG, static_cast<int>(GetLastError()));
        tamrix::COSFile::Remove(sigWork);
        return 1;
    }
    return 0;
}

// The run itself, with the device's description locked.
int writeAndSignDescriptionLocked()
{
    const DescriptionResult result = createDeviceXMLFile(DEVICE_XML);
    if (result == DescriptionResult::Failed)
        return 1;

    BYTE key[SIGNING_KEY_BYTES] {};
    int exitCode = 1;
    if (!loadSigningKey(key)) {
        if (result == DescriptionResult::Changed) {
            WCHAR xmlWork[MAX_PATH];
            workPathOf(DEVICE_XML, xmlWork);
            tamrix::COSFile::Remove(xmlWork);
        }
    } else if (result == DescriptionResult::Changed) {
        exitCode = replaceAndSign(key);
    } else {
        // Unchanged or NoDeviceFile: the existing description is signed, and a signature
        // that went missing or does not match is written again.
        exitCode = ensureFileSignature(DEVICE_XML, DEVICE_SIG, key, SIGNING_KEY_BYTES) ? 0 : 1;
    }
    std::memset(key, 0, sizeof(key));
    return exitCode;
}

} // namespace

int writeAndSignDescription()
{
    // A run that ended owning the lock (WAIT_ABANDONED) left the old pair, or the new
    // description with the old signature, which this run signs again; its work files are
    // overwritten.
    HANDLE lock = CreateMutexW(nullptr, FALSE, DESCRIPTION_LOCK_NAME);
    if (!lock) {
        PLAT_LOG(LEVEL_ERROR, u"WinMain(): cannot make the lock %ls, error %d\n", DESCRIPTION_LOCK_NAME,
            static_cast<int>(GetLastError()));
        return 1;
    }
    const DWORD waited = WaitForSingleObject(lock, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        PLAT_LOG(LEVEL_ERROR, u"WinMain(): waiting for the lock %ls failed, error %d\n", DESCRIPTION_LOCK_NAME,
            static_cast<int>(GetLastError()));
        CloseHandle(lock);
        return 1;
    }
    const int exitCode = writeAndSignDescriptionLocked();
    ReleaseMutex(lock);
    CloseHandle(lock);
    return exitCode;
}
