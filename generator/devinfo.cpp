#include "devinfo.h"

#include <common.h>
#include <plat_funcs.h>
#include <plat_stream.h>
#include <platform.h>
#include <storagepaths.h>

#include <algorithm>
#include <new>
#include <string>

namespace {

constexpr DWORD TEXT_CHARS = MAX_PATH;
constexpr DWORD SERIAL_BYTES = 260;
constexpr WORD OS_VERSION_WORD = 0x0500;

bool isEmpty(const WCHAR* text)
{
    return text[0] == 0;
}

// Copies a captured text; FALSE (buffer untouched) when the text is empty.
BOOL copyCaptured(const WCHAR* text, WCHAR* buffer, DWORD size)
{
    if (isEmpty(text) || !buffer || size == 0)
        return FALSE;
    os_wcsncpy(buffer, text, size);
    return TRUE;
}

BOOL informationString(const WCHAR* name, WCHAR* buffer, DWORD size)
{
    return readInformationValue(HKEY_LOCAL_MACHINE, u"Information", name, REG_SZ, buffer, size);
}

class DeviceInfoProvider final : public IDeviceInfoProvider {
public:
    DeviceInfoProvider()
    {
        // The device settings bound the device library at start-up; binding it again here
        // runs its search, its construct and its feature reads a second time (one copy stays
        // loaded).
        CCommon* common = CCommon::getInstance();
        common->construct();
        common->getSKUSettings(m_projectCode, TEXT_CHARS, m_skuId, TEXT_CHARS, m_sku3, TEXT_CHARS, m_sku4, TEXT_CHARS);
        m_projectCode[TEXT_CHARS - 1] = m_skuId[TEXT_CHARS - 1] = 0;

        SYSTEM_INFO info {};
        GetSystemInfo(&info);
        os_wcsncpy(m_architecture, devinfo_format::architectureName(info.wProcessorArchitecture), TEXT_CHARS);
        os_wcsncpy(m_level, devinfo_format::levelName(info.wProcessorArchitecture, info.wProcessorLevel), TEXT_CHARS);
        devinfo_format::hexWord(info.wProcessorRevision, m_revision);
    }

    BOOL getKernelVersion(WCHAR* b, DWORD s) override { return informationString(u"Version", b, s); }
    BOOL getBootloaderVersion(WCHAR* b, DWORD s) override { return informationString(u"UBootVer", b, s); }

    BOOL getBootloaderChecksum(WCHAR* buffer, DWORD size) override
    {
        DWORD checksum = 0;
        BOOL read = sys_getBootloaderChecksum(&checksum);
        os_swprintf(buffer, size, u"%d", static_cast<int>(checksum));
        return read;
    }

    BOOL getHardwareType(WCHAR* b, DWORD s) override { return CCommon::getInstance()->getDeviceName(b, s); }
    BOOL getHardwareDisplayName(WCHAR* b, DWORD s) override { return CCommon::getInstance()->getDeviceDisplayName(b, s); }
    BOOL getHardwareVersionText(WCHAR* b, DWORD s) override { return CCommon::getInstance()->getHardwareVersionString(b, s); }

    BOOL getHardwareId(WCHAR* buffer, DWORD size) override
    {
        BYTE serial[SERIAL_BYTES] {};
        DWORD length = SERIAL_BYTES; // the library learns the capacity and must keep to it
        if (!CCommon::getInstance()->getDeviceSerialNumber(serial, &length) || length > SERIAL_BYTES)
            return FALSE;
        return devinfo_format::serialNumber(serial, length, buffer, size);
    }

    BOOL getBaseHardware(WCHAR* b, DWORD s) override { return CCommon::getInstance()->getBaseHardware(b, s); }

    BOOL getFirstUseTime(WCHAR* buffer, DWORD size) override
    {
        SYSTEMTIME time {};
        if (!CCommon::getInstance()->readFirstUseTimeStore(&time))
            return FALSE;
        WCHAR text[128] {};
        devinfo_format::firstUse(time, text, 128);
        os_wcsncpy(buffer, text, size);
        return TRUE;
    }

    BOOL getProjectCode(WCHAR* b, DWORD s) override { return copyCaptured(m_projectCode, b, s); }
    BOOL getSkuId(WCHAR* b, DWORD s) override { return copyCaptured(m_skuId, b, s); }

    BOOL getLcid(WCHAR* buffer, DWORD size) override
    {
        DWORD lcid = 0;
        if (!CCommon::getInstance()->getLCID(&lcid))
            return FALSE;
        os_swprintf(buffer, size, u"%d", static_cast<int>(lcid));
        return TRUE;
    }

    BOOL getRegionVersionText(WCHAR* buffer, DWORD size) override
    {
        DWORD version = 0;
        if (!CCommon::getInstance()->getRegionVersion(&version))
            return FALSE;
        os_swprintf(buffer, size, u"%d", static_cast<int>(version));
        return TRUE;
    }

    BOOL getVendorInfo(WCHAR* b, DWORD s) override { return informationString(u"VendorInfo", b, s); }
    BOOL getReserved0(WCHAR* b, DWORD s) override { return informationString(u"Reserved0", b, s); }
    BOOL getReserved1(WCHAR* b, DWORD s) override { return informationString(u"Reserved1", b, s); }
    BOOL getReserved2(WCHAR* b, DWORD s) override { return informationString(u"Reserved2", b, s); }
    BOOL getReserved3(WCHAR* b, DWORD s) override { return informationString(u"Reserved3", b, s); }
    BOOL getReserved4(WCHAR* b, DWORD s) override { return informationString(u"Reserved4", b, s); }

    BOOL getProcessorType(WCHAR* b, DWORD s) override { return copyCaptured(m_architecture, b, s); }
    BOOL getProcessorLevel(WCHAR* b, DWORD s) override { return copyCaptured(m_level, b, s); }
    BOOL getProcessorRevision(WCHAR* b, DWORD s) override { return copyCaptured(m_revision, b, s); }

    BOOL getOsVersion(WCHAR* buffer, DWORD size) override
    {
        WCHAR digits[9] {};
        devinfo_format::hexWord(OS_VERSION_WORD, digits);
        os_wcsncpy(buffer, digits, size);
        return TRUE;
    }

    BOOL getMemorySize(WCHAR* buffer, DWORD size) override
    {
        DWORD bytes = 0;
        if (!sys_getHardwareMemory(&bytes))
            return FALSE;
        os_swprintf(buffer, size, u"0x%x", bytes);
        return TRUE;
    }

    BOOL getStorageSize(WCHAR* buffer, DWORD size) override
    {
        ULONGLONG bytes = 0; // 64 bits: volumes of 4 GB and more
        if (!sys_getStorageSize(StoragePaths::getInstance()->getInternalPath(), &bytes))
            return FALSE;
        os_swprintf(buffer, size, u"0x%I64x", bytes);
        return TRUE;
    }

    BOOL getStorageType(WCHAR* buffer, DWORD size) override
    {
        DWORD type = 0;
        if (!sys_getFlashType(&type))
            return FALSE;
        os_swprintf(buffer, size, u"0x%x", type);
        return TRUE;
    }

private:
    WCHAR m_projectCode[TEXT_CHARS] {};
    WCHAR m_skuId[TEXT_CHARS] {};
    WCHAR m_sku3[TEXT_CHARS] {};
    WCHAR m_sku4[TEXT_CHARS] {};
    WCHAR m_architecture[TEXT_CHARS] {};
    WCHAR m_level[TEXT_CHARS] {};
    WCHAR m_revision[9] {};
};

IDeviceInfoProvider* g_deviceInfoProvider = nullptr;

} // namespace

BOOL readInformationValue(HKEY root, const WCHAR* key, const WCHAR* name, DWORD kind, void* buffer, DWORD chars)
{
    if (!root || !key || !name || !buffer)
        return FALSE;
    if (kind != REG_SZ && kind != REG_DWORD)
        return FALSE;
    if (kind == REG_SZ && chars == 0)
        return FALSE;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, 0, &opened) != ERROR_SUCCESS)
        return FALSE;

    BOOL read = FALSE;
    DWORD type = 0;
    if (kind == REG_SZ) {
        // Read into a scratch copy so that a failed or foreign value leaves the caller's buffer.
        // The read is limited to 260 bytes whatever the caller's buffer: a longer value is
        // not read at all.
        const DWORD limit = std::min<DWORD>(chars, INFORMATION_STRING_BYTES / sizeof(WCHAR));
        std::u16string text(limit, u'\0');
        DWORD bytes = limit * sizeof(WCHAR);
        if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) == ERROR_SUCCESS
            && type == REG_SZ) {
            DWORD length = bytes / sizeof(WCHAR);
            if (length > 0 && text[length - 1] == 0)
                --length;
            if (length < limit) {
                auto* out = static_cast<WCHAR*>(buffer);
                text.copy(out, length);
                out[length] = 0;
                read = TRUE;
            }
        }
    } else {
        DWORD value = 0;
        DWORD bytes = sizeof(value);
        if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) == ERROR_SUCCESS
            && type == REG_DWORD && bytes == sizeof(value)) {
            *static_cast<DWORD*>(buffer) = value;
            read = TRUE;
        }
    }
    RegCloseKey(opened);
    return read;
}

BOOL devinfo_createProvider(const WCHAR* model)
{
    delete g_deviceInfoProvider;
    g_deviceInfoProvider = nullptr;
    if (model && std::u16string_view(model) == u"FARLIN_A6110")
        g_deviceInfoProvider = new (std::nothrow) DeviceInfoProvider;
    return g_deviceInfoProvider != nullptr;
}

#define DEVINFO_FORWARD(name)                                                              \
    BOOL devinfo_##name(WCHAR* buffer, DWORD size)                                         \
    {                                                                                      \
        return g_deviceInfoProvider ? g_deviceInfoProvider->name(buffer, size) : FALSE;    \
    }
DEVINFO_FORWARD(getKernelVersion)
DEVINFO_FORWARD(getBootloaderVersion)
DEVINFO_FORWARD(getBootloaderChecksum)
DEVINFO_FORWARD(getHardwareType)
DEVINFO_FORWARD(getHardwareDisplayName)
DEVINFO_FORWARD(getHardwareVersionText)
DEVINFO_FORWARD(getHardwareId)
DEVINFO_FORWARD(getBaseHardware)
DEVINFO_FORWARD(getFirstUseTime)
DEVINFO_FORWARD(getProjectCode)
DEVINFO_FORWARD(getSkuId)
DEVINFO_FORWARD(getLcid)
DEVINFO_FORWARD(getRegionVersionText)
DEVINFO_FORWARD(getVendorInfo)
DEVINFO_FORWARD(getReserved0)
DEVINFO_FORWARD(getReserved1)
DEVINFO_FORWARD(getReserved2)
DEVINFO_FORWARD(getReserved3)
DEVINFO_FORWARD(getReserved4)
DEVINFO_FORWARD(getProcessorType)
DEVINFO_FORWARD(getProcessorLevel)
DEVINFO_FORWARD(getProcessorRevision)
DEVINFO_FORWARD(getOsVersion)
DEVINFO_FORWARD(getMemorySize)
DEVINFO_FORWARD(getStorageSize)
DEVINFO_FORWARD(getStorageType)
#undef DEVINFO_FORWARD

namespace devinfo_format {

void hexWord(WORD word, WCHAR digits[9])
{
    for (int group = 0; group < 4; ++group) {
        BYTE value = static_cast<BYTE>((word >> (12 - 4 * group)) & 0xF);
        os_byteToHex(value, &digits[2 * group], &digits[2 * group + 1]);
    }
    digits[8] = 0;
}

int firstUse(const SYSTEMTIME& t, WCHAR* buffer, DWORD size)
{
    return os_swprintf(buffer, size, u"%02d:%02d:%02d %02d/%02d/%04d", t.wHour, t.wMinute, t.wSecond, t.wDay,
        t.wMonth, t.wYear);
}

const WCHAR* architectureName(WORD architecture)
{
    switch (architecture) {
    case 0: return u"INTEL";
    case 1: return u"MIPS";
    case 4: return u"SHX";
    case 5: return u"ARM";
    default: return u"UNKNOWN";
    }
}

const WCHAR* levelName(WORD architecture, WORD level)
{
    switch (architecture) {
    case 0:
        return level == 4 ? u"Intel 80486" : level == 5 ? u"Pentium" : u"";
    case 1:
        return level == 3 ? u"MIPS R3000" : level == 4 ? u"MIPS R4000" : level == 5 ? u"MIPS R5000" : u"";
    case 4:
        return level == 3 ? u"SH3 or SH3-DSP" : level == 4 ? u"SH4" : u"";
    case 5:
        return level == 4 ? u"ARM version 4" : u"";
    default:
        return u"";
    }
}

BOOL serialNumber(const BYTE* bytes, DWORD length, WCHAR* buffer, DWORD size)
{
    if (length != 16 || size <= 32 || !buffer)
        return FALSE;
    for (DWORD i = 0; i < 16; ++i)
        os_swprintf(buffer + 2 * i, size - 2 * i, u"%02x", bytes[i]);
    return TRUE;
}

} // namespace devinfo_format
