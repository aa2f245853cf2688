// The device-library access: search order, binding by name and the wrappers.
#include "common.h"

#include <devicesettings.h>
#include <plat_stream.h>
#include <platform.h>
#include <registry.h>
#include <settingsfiles.h>

#include <string_view>

namespace {

// Built before any constructor runs: the memory bootstrap may need it first.
constinit CCommon s_common;
// Set at load; cleared once construct has run.
constinit bool s_commonPending = true;

// Indexed by the library's level, 0 to 5; logCallback checks the range before it looks here.
constexpr const char* LIBRARY_LEVELS[] = { "NONE", "ERROR", "WARNING", "INFO", "DEBUG", "TRACE" };

// Changes a to z and leaves other characters alone, whatever the locale.
WCHAR upperAscii(WCHAR c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - u'a' + u'A') : c;
}

} // namespace

CCommon::~CCommon()
{
    // The table points into the library, so it is emptied before the code behind it is unloaded.
    m_table = DeviceLibraryTable {};
    m_library.unload();
}

CCommon* CCommon::getInstance()
{
    if (s_commonPending) {
        s_common.construct();
        s_commonPending = false;
    }
    return &s_common;
}

void CCommon::loadLibrary()
{
    // The folder is cut from the program's own path and upper-cased, so the comparison with
    // \WINDOWS ignores case: \Windows\app.exe becomes \WINDOWS. For a program in the root the
    // folder is empty and the path tried is \device.dll.
    WCHAR folder[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, folder, MAX_PATH);
    WCHAR* lastSlash = nullptr;
    for (WCHAR* c = folder; *c; ++c) {
        if (*c == u'\\')
            lastSlash = c;
        *c = upperAscii(*c);
    }
    if (lastSlash)
        *lastSlash = 0;
    PLAT_LOG(LEVEL_DEBUG, u"CCommon::construct(): Module = %ls\n", folder);

    WCHAR path[MAX_PATH];
    // The whole folder name decides: \WindowsTools is not the Windows folder.
    if (std::u16string_view(folder) == u"\\WINDOWS") {
        PLAT_LOG(LEVEL_DEBUG, u"CCommon::construct(): Kernel component\n");
        os_wcsncpy(path, u"\\Windows\\Talqen.dll", MAX_PATH);
    } else {
        PLAT_LOG(LEVEL_DEBUG, u"CCommon::construct(): Try local directory\n");
        os_swprintf(path, MAX_PATH, u"%ls%lsdevice.dll", folder, u"\\");
    }
    m_library.loadLibrary(path);
    // The second location is tried only when the first gave no module. If that fails too,
    // m_library stays without one and bindTable leaves the table empty.
    if (m_library.module())
        return;

    PLAT_LOG(LEVEL_DEBUG, u"CCommon::construct(): Find path location\n");
    WCHAR internal[MAX_PATH];
    wincereg_getInternalPath(internal);
    char base[MAX_PATH] = "";
    init_readSettingFromPathsFile(base, internal, "oxbrin", PATHS_FILEGROUP, PATHS_FILEGROUP_END, PATHS_NAME,
        PATHS_NAME_END, PATHS_BASEPATH, PATHS_BASEPATH_END);
    // An empty base means the paths file gave none, so the built-in folder is used.
    if (!base[0]) {
        _snprintf(base, MAX_PATH - 1, "%ls", u"\\Program Files\\Tamrix");
        // _snprintf writes no terminator when the text fills the count it was given.
        base[MAX_PATH - 1] = '\0';
    }
    // Keeps one backslash between the two parts: with the internal path \Disk, both Tools and
    // \Tools give \Disk\Tools\device.dll.
    if (base[0] != '\\')
        os_swprintf(path, MAX_PATH, u"%ls%ls%hs%ls%ls", internal, u"\\", base, u"\\", u"device.dll");
    else
        os_swprintf(path, MAX_PATH, u"%ls%hs%ls%ls", internal, base, u"\\", u"device.dll");
    m_library.loadLibrary(path);
}

void CCommon::bindTable()
{
    // Starting from an empty table keeps pointers of an earlier load from surviving when construct
    // runs again.
    m_table = DeviceLibraryTable {};
    if (!m_library.module())
        return;
    m_table.construct = reinterpret_cast<PFN_DeviceConstruct>(m_library.getProcAddress(u"construct"));
    // A library without construct counts as absent: nothing else is bound.
    if (!m_table.construct)
        return;
// Each name serves as the table field and, widened by the u"" in front of it, as the export to
// look up. construct is left out because it is bound above.
#define DEVICE_LIBRARY_BIND(name, type)                                                  \
    if (std::string_view(#name) != "construct")                                          \
        m_table.name = reinterpret_cast<type>(m_library.getProcAddress(u"" #name));
    DEVICE_LIBRARY_ENTRY_POINTS(DEVICE_LIBRARY_BIND)
#undef DEVICE_LIBRARY_BIND
}

BOOL CCommon::construct()
{
    loadLibrary();
    bindTable();
    // TRUE here too: the result does not tell whether a library was found. The wrappers show that
    // by answering FALSE.
    if (!m_table.construct)
        return TRUE;
    // A failure is logged and nothing more: the table stays bound and the features are still asked
    // for.
    if (!m_table.construct(&CCommon::logCallback))
        PLAT_LOG(LEVEL_ERROR, u"CCommon::construct(): _construct() failed\n");
    // The answers are kept in members, so the accessors need no further library call. Without the
    // entry point they hold their earlier values, FALSE at first.
    if (m_table.isHWFeatureEnabled) {
        m_table.isHWFeatureEnabled(3, &m_hwFeature3);
        m_table.isHWFeatureEnabled(1, &m_hwFeature1);
        m_table.isHWFeatureEnabled(2, &m_hwFeature2);
    }
    if (m_table.isSWFeatureEnabled)
        m_table.isSWFeatureEnabled(18, &m_swFeature18);
    return TRUE;
}

BOOL CCommon::getDeviceSerialNumber(BYTE* buffer, DWORD* length)
{
    return m_table.getDeviceSerialNumber ? m_table.getDeviceSerialNumber(buffer, length) : FALSE;
}

BOOL CCommon::getDeviceName(WCHAR* buffer, DWORD size)
{
    return m_table.getDeviceName ? m_table.getDeviceName(buffer, size) : FALSE;
}

BOOL CCommon::getDeviceDisplayName(WCHAR* buffer, DWORD size)
{
    return m_table.getDeviceDisplayName ? m_table.getDeviceDisplayName(buffer, size) : FALSE;
}

BOOL CCommon::getHardwareVersion()
{
    if (!m_table.getHardwareVersion)
        return FALSE;
    return m_table.getHardwareVersion(&tamrix::CDeviceSettings::instance()->m_hardwareVersion);
}

BOOL CCommon::getHardwareVersionString(WCHAR* buffer, DWORD size)
{
    return m_table.getHardwareVersionString ? m_table.getHardwareVersionString(buffer, size) : FALSE;
}

BOOL CCommon::getSKUSettings(WCHAR* projectCode, DWORD projectCodeSize, WCHAR* skuId, DWORD skuIdSize, WCHAR* sku3,
    DWORD sku3Size, WCHAR* sku4, DWORD sku4Size)
{
    if (!m_table.getSKUSettings)
        return FALSE;
    return m_table.getSKUSettings(projectCode, projectCodeSize, skuId, skuIdSize, sku3, sku3Size, sku4, sku4Size);
}

BOOL CCommon::isHWFeatureEnabled(DWORD feature, BOOL* enabled)
{
    return m_table.isHWFeatureEnabled ? m_table.isHWFeatureEnabled(feature, enabled) : FALSE;
}

BOOL CCommon::isSWFeatureEnabled(DWORD /*unused*/, BOOL* enabled)
{
    return m_table.isSWFeatureEnabled ? m_table.isSWFeatureEnabled(18, enabled) : FALSE;
}

BOOL CCommon::readFirstUseTimeStore(SYSTEMTIME* out)
{
    // Asks while the state is FIRST_USE_NOT_ASKED; success and failure both end that. A missing
    // entry point leaves the state alone, so a call after a later successful bind can still ask.
    if (m_firstUseState == FIRST_USE_NOT_ASKED && m_table.readFirstUseTimeStore) {
        if (!m_table.readFirstUseTimeStore(&m_firstUseFileTime)) {
            m_firstUseState = FIRST_USE_FAILED; // final for the process
            return FALSE;
        }
        m_firstUseState = FIRST_USE_READ;
        FileTimeToSystemTime(&m_firstUseFileTime, &m_firstUseTime); // no time-zone conversion
    }
    if (m_firstUseState != FIRST_USE_READ)
        return FALSE;
    // With a null out the call still reads and keeps the time, and the result tells whether there
    // is one.
    if (out)
        *out = m_firstUseTime;
    return TRUE;
}

BOOL CCommon::getLCID(DWORD* lcid)
{
    return m_table.getLCID ? m_table.getLCID(lcid) : FALSE;
}

BOOL CCommon::getRegionVersion(DWORD* version)
{
    return m_table.getRegionVersion ? m_table.getRegionVersion(version) : FALSE;
}

BOOL CCommon::getGPSType(DWORD* type)
{
    return m_table.getGPSType ? m_table.getGPSType(type) : FALSE;
}

BOOL CCommon::getBaseHardware(WCHAR* buffer, DWORD size)
{
    // Comes from the registry and not from the table, so it does not depend on the library being
    // loaded.
    if (getQVRegistryString(u"BaseHardware", buffer, size))
        return TRUE;
    if (buffer && size > 0)
        buffer[0] = 0;
    return FALSE;
}

void CCommon::logCallback(const char* file, int line, int level, const WCHAR* message)
{
    // Keeps the index into LIBRARY_LEVELS in range, since the level comes from the library.
    if (level < 0 || level > 5)
        return;
    // Two conditions must hold: the level is within g_logLevel and the device library's bit is set
    // in the mask. With g_logLevel 3, an INFO message (3) passes and a DEBUG one (4) does not.
    if (g_logLevel < level || (g_logModuleMask & LOG_MODULE_BIT_DEVICE_LIBRARY) == 0)
        return;
    LogRecord record(file ? file : "", line, LIBRARY_LEVELS[level], GetTickCount());
    log_write(&record, u"%ls", message ? message : u""); // the message is text, not a format
}
