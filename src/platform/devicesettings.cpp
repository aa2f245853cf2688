// The device settings record and its reader.
#include "devicesettings.h"

#include "inifileenumerate.h"
#include "plat_file.h"
#include "plat_funcs.h"
#include "plat_stream.h"
#include "platform.h"
#include "registry.h"
#include "settingsfiles.h"

#include <common.h>

#include <cstddef>
#include <cstring>

// Keeps one statically allocated settings record and fills it from device_settings.ini. construct
// clears the values, locates the file, forms the two section names that depend on the hardware,
// and then lets the enumerator walk the file. sectionCB picks which sections have their keys
// enumerated, and keyCB and keyMapCB look each key up in a table and store the converted value.
// The enumerator's handlers are plain functions, so s_building has to point at the record for as
// long as the walk lasts.
BOOL g_deviceSettingsPending = TRUE;

namespace tamrix {

namespace {

// Constant initialisation makes the record usable before any dynamic initialiser has run, which
// the allocator's bootstrap may need.
constinit CDeviceSettings s_settings;
// The record the enumerator's handlers fill while construct runs.
CDeviceSettings* s_building = nullptr;

// The kind must agree with the field's type, because keyCB writes raw bytes at the offset: an int
// for Number, a BOOL for Flag, a bounded string for Text.
enum class Kind { Number, Flag, Text };

struct SettingKey {
    const char* name;
    Kind kind;
    size_t offset;
    size_t size; // texts only
    bool exact; // compared with its case
};

// Offsets and sizes come from the field's name, so reordering DeviceSettingValues or resizing a
// text needs no change here.
#define SETTING_NUMBER(key, field) { key, Kind::Number, offsetof(DeviceSettingValues, field), 0, false }
#define SETTING_FLAG(key, field) { key, Kind::Flag, offsetof(DeviceSettingValues, field), 0, false }
#define SETTING_TEXT(key, field) \
    { key, Kind::Text, offsetof(DeviceSettingValues, field), sizeof(DeviceSettingValues::field), false }

// The names are the file's vocabulary: renaming one turns that key in existing files into an
// unknown key, which is logged and ignored. A new field stays zero until it has a row here.
const SettingKey SETTING_KEYS[] = {
    SETTING_NUMBER("MapCacheSizeMax", MapCacheSizeMax),
    SETTING_NUMBER("MapCacheSizeMin", MapCacheSizeMin),
    SETTING_NUMBER("MinStoragePage", MinStoragePage),
    SETTING_NUMBER("BigMallocBound", BigMallocBound),
    SETTING_FLAG("SharedMemHeap", SharedMemHeap),
    SETTING_FLAG("gps port open", gpsPortOpen),
    SETTING_TEXT("gps port", gpsPort),
    SETTING_NUMBER("gps old baud rate", gpsOldBaudRate),
    SETTING_NUMBER("gps baud rate", gpsBaudRate),
    SETTING_FLAG("gps sirf clm storage open close", gpsSirfClmStorageOpenClose),
    { "gps default protocol is nmea", Kind::Flag, offsetof(DeviceSettingValues, gpsDefaultProtocolIsNmea), 0, true },
    SETTING_FLAG("gps sirfbinary protocol", gpsSirfBinaryProtocol),
    SETTING_NUMBER("gps sirfbinary baud rate", gpsSirfBinaryBaudRate),
    SETTING_FLAG("gps protocol switch", gpsProtocolSwitch),
    SETTING_FLAG("gps use sirf clm", gpsUseSirfClm),
    SETTING_FLAG("gps cold start", gpsColdStart),
    SETTING_FLAG("gps use rx flag", gpsUseRxFlag),
    SETTING_NUMBER("gps reset watchdog timeout", gpsResetWatchdogTimeout),
    SETTING_TEXT("gps hot start cmd", gpsHotStartCmd),
    SETTING_TEXT("gps warm start cmd", gpsWarmStartCmd),
    SETTING_TEXT("gps cold start cmd", gpsColdStartCmd),
    SETTING_TEXT("dpgs off cmd", dgpsOffCmd),
    SETTING_TEXT("dgps waas cmd", dgpsWaasCmd),
    SETTING_TEXT("dgps egnos cmd", dgpsEgnosCmd),
    SETTING_TEXT("dgps msas cmd", dgpsMsasCmd),
    SETTING_FLAG("tmc port open", tmcPortOpen),
    SETTING_TEXT("tmc port", tmcPort),
    SETTING_NUMBER("tmc baud rate", tmcBaudRate),
    SETTING_FLAG("tmc duplex mode", tmcDuplexMode),
    SETTING_FLAG("tmc gns module", tmcGnsModule),
    SETTING_NUMBER("tmc command timeout", tmcCommandTimeout),
    SETTING_NUMBER("tmc command retry", tmcCommandRetry),
    SETTING_FLAG("one2One port open", one2OnePortOpen),
    SETTING_TEXT("one2One port", one2OnePort),
    SETTING_NUMBER("one2One baud rate", one2OneBaudRate),
    SETTING_NUMBER("low warning battery percentage", lowWarningBatteryPercentage),
    SETTING_NUMBER("critical warning battery percentage", criticalWarningBatteryPercentage),
    SETTING_FLAG("fm transmitter available", fmTransmitterAvailable),
    SETTING_FLAG("av available", avAvailable),
    SETTING_FLAG("home available", homeAvailable),
    SETTING_FLAG("tv available", tvAvailable),
    SETTING_FLAG("power button can be held", powerButtonCanBeHeld),
    SETTING_FLAG("no sdcard xml file", noSdcardXmlFile),
    SETTING_NUMBER("screen dump key", screenDumpKey),
    SETTING_FLAG("skip touch screen calibration", skipTouchScreenCalibration),
    SETTING_NUMBER("station scan sensitivity", stationScanSensitivity),
    SETTING_NUMBER("rds time", rdsTime),
    SETTING_NUMBER("min signal strength", minSignalStrength),
    SETTING_NUMBER("traffic update time", trafficUpdateTime),
    SETTING_NUMBER("rds data time", rdsDataTime),
};

#undef SETTING_NUMBER
#undef SETTING_FLAG
#undef SETTING_TEXT

struct KeyCode {
    const char* name;
    int entry;
};

// Each entry indexes m_keyCodes and must stay below DEVICE_KEY_CODE_COUNT. The numbers jump from
// 19 to 28, and keyMapCB does not write the slots in between.
const KeyCode KEY_CODES[] = {
    { "VolumeUp", 0 }, { "VolumeDown", 1 }, { "Mute", 2 }, { "Fuel", 3 }, { "Parking", 4 }, { "Menu", 5 },
    { "Go", 6 }, { "Map", 7 }, { "Camera", 8 }, { "Cancel", 9 }, { "Home", 10 }, { "BrightUp", 11 },
    { "BrightDown", 12 }, { "Space", 13 }, { "Shift", 14 }, { "Numeric", 15 }, { "Symbol", 16 }, { "Alpha", 17 },
    { "Enter", 18 }, { "Escape", 19 }, { "Capture", 28 }, { "TV", 29 }, { "RemoteMenu", 30 },
};

// Folds ASCII letters alone, so the result does not depend on a locale.
bool equalsNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
    }
    // The loop ends with the shorter text, so this is true only if both ended together: "gps port"
    // against "gps port open" compares a terminator with a space and fails.
    return *a == *b;
}

// The enumerator's handlers carry no context: they pass on to the record being built.
BOOL forwardSection(CIniFileEnumerate* enumerator, const char* section)
{
    return s_building->sectionCB(enumerator, section);
}

BOOL forwardKey(CIniFileEnumerate* enumerator, const char* section, const char* key, const char* value)
{
    return s_building->keyCB(enumerator, section, key, value);
}

BOOL forwardKeyMap(CIniFileEnumerate* enumerator, const char* section, const char* key, const char* value)
{
    return s_building->keyMapCB(enumerator, section, key, value);
}

// Supplies the part after "GPS=" in the section name: type 4 selects "GPS=ATHEROS". Type 0, which
// construct keeps when the library has no getGPSType, falls to the default.
const char* gpsChipMaker(DWORD type)
{
    switch (type) {
    case 3:
    case 4:
        return "ATHEROS";
    case 6:
        return "BROADCOM";
    default:
        return "SIRF";
    }
}

} // namespace

// Never returns null. After a failed build the flag stays set, so the next call tries again, and
// meanwhile the caller sees cleared values.
CDeviceSettings* CDeviceSettings::getInstance()
{
    if (g_deviceSettingsPending && s_settings.construct())
        g_deviceSettingsPending = FALSE;
    return &s_settings;
}

// The bootstrap uses this to call construct itself and clears the pending flag on its own.
CDeviceSettings* CDeviceSettings::instance()
{
    return &s_settings;
}

void CDeviceSettings::findFile(WCHAR* path, int count)
{
    WCHAR volume[MAX_PATH];
    wincereg_getInternalPath(volume);
    // Starts empty so that the test below can tell when the lookup supplied no folder.
    char base[MAX_PATH] = "";
    init_readSettingFromPathsFile(base, volume, "settings", PATHS_FILEGROUP, PATHS_FILEGROUP_END, PATHS_NAME,
        PATHS_NAME_END, PATHS_BASEPATH, PATHS_BASEPATH_END);
    if (!base[0]) {
        _snprintf(base, MAX_PATH - 1, "%ls", u"\\Program Files\\Tamrix\\Quenta_CE\\UserData");
        // _snprintf writes no terminator when the text fills its limit, so the last byte is set by
        // hand.
        base[MAX_PATH - 1] = '\0';
    }
    WCHAR folder[MAX_PATH];
    // Exactly one backslash must join volume and folder: with the volume "\Disk", both "\Data" and
    // "Data" give "\Disk\Data\".
    if (base[0] == '\\')
        os_swprintf(folder, MAX_PATH, u"%ls%hs%ls", volume, base, u"\\");
    else
        os_swprintf(folder, MAX_PATH, u"%ls%ls%hs%ls", volume, u"\\", base, u"\\");

    // A device of one SKU may carry its own copy in a subfolder named after the SKU.
    CCommon* common = CCommon::getInstance();
    WCHAR sku[10] = {};
    // The library may lack this entry, so its table slot is tested before the call. An empty SKU
    // also falls through to the common file.
    if (common->table().getSKUSettings && common->getSKUSettings(nullptr, 0, sku, 10, nullptr, 0, nullptr, 0) && sku[0]) {
        os_swprintf(path, count, u"%ls%ls%ls%ls", folder, sku, u"\\", u"device_settings.ini");
        // If the SKU copy does not exist, the common path below overwrites the one just formed.
        if (COSFile::DoesFileExist(path))
            return;
    }
    os_swprintf(path, count, u"%ls%ls", folder, u"device_settings.ini");
}

BOOL CDeviceSettings::construct()
{
    // Keys missing from the file therefore read as zero or empty, and a repeated build keeps
    // nothing from the one before.
    m_values = DeviceSettingValues {};
    std::memset(m_keyCodes, 0, sizeof(m_keyCodes));

    WCHAR path[MAX_PATH];
    findFile(path, MAX_PATH);

    const DeviceLibraryTable& library = CCommon::getInstance()->table();
    // Without this entry m_hardwareVersion keeps its earlier value, initially -1, and the section
    // sought is then "HWVersion=-1".
    if (library.getHardwareVersion)
        library.getHardwareVersion(&m_hardwareVersion);
    // Both section names must be complete before enumerate runs, since sectionCB compares against
    // them.
    _snprintf(m_hardwareSection, sizeof(m_hardwareSection) - 1, "HWVersion=%d", m_hardwareVersion);
    m_hardwareSection[sizeof(m_hardwareSection) - 1] = '\0';
    DWORD gpsType = 0;
    if (library.getGPSType)
        library.getGPSType(&gpsType);
    _snprintf(m_gpsSection, sizeof(m_gpsSection) - 1, "GPS=%hs", gpsChipMaker(gpsType));
    m_gpsSection[sizeof(m_gpsSection) - 1] = '\0';

    const DWORD start = GetTickCount();
    CIniFileEnumerate ini;
    // Leaving here is early enough that s_building has not been touched.
    if (!ini.open(path))
        return FALSE;
    // The previous target is saved and put back, so a build started inside another one does not
    // redirect the outer one's handlers.
    CDeviceSettings* const outer = s_building;
    s_building = this;
    ini.enumerate(forwardSection);
    s_building = outer;
    ini.close();
    log_output(u"%hs(): Time taken %d\n", "tamrix::CDeviceSettings::construct", static_cast<int>(GetTickCount() - start));
    return TRUE;
}

// Accepted sections write to the same record, so a key that occurs in several of them ends with
// the value enumerated last. Default values give way to hardware-specific ones only if those
// sections come later.
BOOL CDeviceSettings::sectionCB(CIniFileEnumerate* enumerator, const char* section)
{
    if (equalsNoCase(section, "Default") || equalsNoCase(section, m_hardwareSection) || equalsNoCase(section, m_gpsSection))
        enumerator->enumerateKeys(section, forwardKey);
    else if (equalsNoCase(section, "KEYMAP"))
        enumerator->enumerateKeys(section, forwardKeyMap);
    else
        PLAT_LOG(LEVEL_ERROR, u"%hs(): Unknown section %hs\n", "tamrix::CDeviceSettings::sectionCB", section);
    return TRUE;
}

BOOL CDeviceSettings::keyCB(CIniFileEnumerate* /*enumerator*/, const char* section, const char* key, const char* value)
{
    for (const SettingKey& setting : SETTING_KEYS) {
        // Most names ignore case; a row marked exact must match byte for byte.
        if (setting.exact ? std::strcmp(key, setting.name) != 0 : !equalsNoCase(key, setting.name))
            continue;
        char* field = reinterpret_cast<char*>(&m_values) + setting.offset;
        switch (setting.kind) {
        case Kind::Number: {
            const int number = sys_parseNumber(value);
            // Copying bytes avoids writing through a cast pointer, as the field is known only by
            // its offset.
            std::memcpy(field, &number, sizeof(number));
            break;
        }
        case Kind::Flag: {
            // Nothing but the word TRUE, in any case, sets a flag; "1" or "yes" stores FALSE.
            const BOOL flag = CIniFile::isTrue(value);
            std::memcpy(field, &flag, sizeof(flag));
            break;
        }
        case Kind::Text:
            os_strncpy(field, value, setting.size);
            break;
        }
        return TRUE;
    }
    // An unknown key changes nothing and still returns TRUE, as a known one does.
    PLAT_LOG(LEVEL_ERROR, u"%hs(%hs): Unknown key %hs = %hs\n", "tamrix::CDeviceSettings::keyCB", section, key, value);
    return TRUE;
}

BOOL CDeviceSettings::keyMapCB(CIniFileEnumerate* /*enumerator*/, const char* section, const char* key, const char* value)
{
    for (const KeyCode& code : KEY_CODES) {
        if (equalsNoCase(key, code.name)) {
            // The position in the record comes from the table and the stored code from the file,
            // so "Menu=0x20" would set slot 5.
            m_keyCodes[code.entry] = sys_parseNumber(value);
            return TRUE;
        }
    }
    PLAT_LOG(LEVEL_ERROR, u"%hs(%hs): Unknown key %hs = %hs\n", "tamrix::CDeviceSettings::keyMapCB", section, key, value);
    return TRUE;
}

} // namespace tamrix
