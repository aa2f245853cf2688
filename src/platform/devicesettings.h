// The per-device configuration of the navigation product, read from device_settings.ini:
// a Default section for the whole device family, and sections chosen at run time by the
// hardware version and the GPS chip maker that the device library reports.
//
// Built during the allocator's bootstrap, so building allocates nothing through os_malloc.
#pragma once

#include <windows.h>

namespace tamrix {

class CIniFileEnumerate;

// The settings in record order; texts keep at most their size - 1 characters.
struct DeviceSettingValues {
    int MapCacheSizeMax;
    int MapCacheSizeMin;
    int MinStoragePage;
    int BigMallocBound;
    BOOL SharedMemHeap;
    BOOL gpsPortOpen;
    char gpsPort[10];
    int gpsOldBaudRate;
    int gpsBaudRate;
    BOOL gpsSirfClmStorageOpenClose;
    BOOL gpsDefaultProtocolIsNmea;
    BOOL gpsSirfBinaryProtocol;
    int gpsSirfBinaryBaudRate;
    BOOL gpsProtocolSwitch;
    BOOL gpsUseSirfClm;
    BOOL gpsColdStart;
    BOOL gpsUseRxFlag;
    int gpsResetWatchdogTimeout;
    char gpsHotStartCmd[64];
    char gpsWarmStartCmd[64];
    char gpsColdStartCmd[64];
    char dgpsOffCmd[64];
    char dgpsWaasCmd[64];
    char dgpsEgnosCmd[64];
    char dgpsMsasCmd[64];
    BOOL tmcPortOpen;
    char tmcPort[10];
    int tmcBaudRate;
    BOOL tmcDuplexMode;
    BOOL tmcGnsModule;
    int tmcCommandTimeout;
    int tmcCommandRetry;
    BOOL one2OnePortOpen;
    char one2OnePort[10];
    int one2OneBaudRate;
    int lowWarningBatteryPercentage;
    int criticalWarningBatteryPercentage;
    BOOL fmTransmitterAvailable;
    BOOL avAvailable;
    BOOL homeAvailable;
    BOOL tvAvailable;
    BOOL powerButtonCanBeHeld;
    BOOL noSdcardXmlFile;
    int screenDumpKey;
    BOOL skipTouchScreenCalibration;
    int stationScanSensitivity;
    int rdsTime;
    int minSignalStrength;
    int trafficUpdateTime;
    int rdsDataTime;
};

inline constexpr int DEVICE_KEY_CODE_COUNT = 39;

class CDeviceSettings {
public:
    constexpr CDeviceSettings() = default;

    CDeviceSettings(const CDeviceSettings&) = delete;
    CDeviceSettings& operator=(const CDeviceSettings&) = delete;

    // The instance, built first while the settings are pending.
    static CDeviceSettings* getInstance();
    // The instance as it stands, without building it.
    static CDeviceSettings* instance();

    // TRUE when device_settings.ini was opened and read. Clears every setting first.
    BOOL construct();

    BOOL sectionCB(CIniFileEnumerate* enumerator, const char* section);
    BOOL keyCB(CIniFileEnumerate* enumerator, const char* section, const char* key, const char* value);
    BOOL keyMapCB(CIniFileEnumerate* enumerator, const char* section, const char* key, const char* value);

    // The file construct reads: device_settings.ini in the "settings" folder of paths.xml,
    // or in its subfolder named after the device's SKU when that copy exists.
    static void findFile(WCHAR* path, int count);

    int m_hardwareVersion { -1 };
    char m_hardwareSection[128] {};
    char m_gpsSection[128] {};
    DeviceSettingValues m_values {};
    int m_keyCodes[DEVICE_KEY_CODE_COUNT] {};
};

} // namespace tamrix

// Set at load; cleared by the first build that read device_settings.ini.
extern BOOL g_deviceSettingsPending;
