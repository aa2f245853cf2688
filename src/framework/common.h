// Access to the maker's device library: found, loaded and bound by name at run time.
// Every wrapper answers FALSE when its entry point is not bound, so that callers work,
// with empty answers, on a device without the library.
#pragma once

#include <loaddll.h>

#include <windows.h>

// The log callback the library receives: source file, line, level (0 to 5), message.
typedef void (*DeviceLibraryLogCallback)(const char* file, int line, int level, const WCHAR* message);

typedef BOOL (*PFN_DeviceConstruct)(DeviceLibraryLogCallback callback);
typedef BOOL (*PFN_DeviceSerialNumber)(BYTE* buffer, DWORD* length);
typedef BOOL (*PFN_DeviceText)(WCHAR* buffer, DWORD size);
typedef BOOL (*PFN_DeviceHardwareVersion)(int* version);
typedef BOOL (*PFN_DeviceSKUSettings)(WCHAR* projectCode, DWORD projectCodeSize, WCHAR* skuId, DWORD skuIdSize,
    WCHAR* sku3, DWORD sku3Size, WCHAR* sku4, DWORD sku4Size);
typedef BOOL (*PFN_DeviceFeature)(DWORD feature, BOOL* enabled);
typedef BOOL (*PFN_DeviceFileTime)(FILETIME* time);
typedef BOOL (*PFN_DeviceDword)(DWORD* value);

// The 41 entry points in table order: the field name is the exported name. Entry points
// that nothing calls are bound by name only and keep the generic type.
#define DEVICE_LIBRARY_ENTRY_POINTS(X)                 \
    X(construct, PFN_DeviceConstruct)                  \
    X(getDeviceSerialNumber, PFN_DeviceSerialNumber)   \
    X(getExternalSerialNumber, FARPROC)                \
    X(getDeviceName, PFN_DeviceText)                   \
    X(getDeviceDisplayName, PFN_DeviceText)            \
    X(getHardwareVersion, PFN_DeviceHardwareVersion)   \
    X(getHardwareVersionString, PFN_DeviceText)        \
    X(getSKUID, FARPROC)                               \
    X(setSKUID, FARPROC)                               \
    X(getSKUSettings, PFN_DeviceSKUSettings)           \
    X(isHWFeatureEnabled, PFN_DeviceFeature)           \
    X(getHWFeatureSetting, FARPROC)                    \
    X(isSWFeatureEnabled, PFN_DeviceFeature)           \
    X(getSWFeatureSetting, FARPROC)                    \
    X(setBrightness, FARPROC)                          \
    X(getBrightness, FARPROC)                          \
    X(setContrast, FARPROC)                            \
    X(getContrast, FARPROC)                            \
    X(setScreenBacklight, FARPROC)                     \
    X(getScreenBacklight, FARPROC)                     \
    X(setTouchScreenLock, FARPROC)                     \
    X(getTouchScreenLock, FARPROC)                     \
    X(setScreenLock, FARPROC)                          \
    X(getScreenLock, FARPROC)                          \
    X(getTemperature, FARPROC)                         \
    X(writeTSCalibrationStore, FARPROC)                \
    X(readTSCalibrationStore, FARPROC)                 \
    X(writeLastValidTimeStore, FARPROC)                \
    X(readLastValidTimeStore, FARPROC)                 \
    X(writeFirstUseTimeStore, FARPROC)                 \
    X(readFirstUseTimeStore, PFN_DeviceFileTime)       \
    X(setUSB, FARPROC)                                 \
    X(getLCID, PFN_DeviceDword)                        \
    X(getRegionVersion, PFN_DeviceDword)               \
    X(getUSBBitmapsSettings, FARPROC)                  \
    X(getUSBBitmapsData, FARPROC)                      \
    X(getGPSType, PFN_DeviceDword)                     \
    X(getBufferSignature, FARPROC)                     \
    X(verifyBufferSignature, FARPROC)                  \
    X(upgradeFirmware, FARPROC)                        \
    X(updateFirmware, FARPROC)

struct DeviceLibraryTable {
#define DEVICE_LIBRARY_FIELD(name, type) type name { nullptr };
    DEVICE_LIBRARY_ENTRY_POINTS(DEVICE_LIBRARY_FIELD)
#undef DEVICE_LIBRARY_FIELD
};

inline constexpr int DEVICE_LIBRARY_ENTRY_COUNT = 41;

class CCommon {
public:
    constexpr CCommon() = default;
    ~CCommon();

    CCommon(const CCommon&) = delete;
    CCommon& operator=(const CCommon&) = delete;

    // The process-wide instance, constructed at the first call.
    static CCommon* getInstance();

    // Finds, loads and binds the library and calls its own construct. May run again: the
    // library is then bound again and its construct called again. TRUE.
    BOOL construct();

    BOOL getDeviceSerialNumber(BYTE* buffer, DWORD* length);
    BOOL getDeviceName(WCHAR* buffer, DWORD size);
    BOOL getDeviceDisplayName(WCHAR* buffer, DWORD size);
    // Into the device settings' hardware-version field.
    BOOL getHardwareVersion();
    BOOL getHardwareVersionString(WCHAR* buffer, DWORD size);
    BOOL getSKUSettings(WCHAR* projectCode, DWORD projectCodeSize, WCHAR* skuId, DWORD skuIdSize, WCHAR* sku3,
        DWORD sku3Size, WCHAR* sku4, DWORD sku4Size);
    BOOL isHWFeatureEnabled(DWORD feature, BOOL* enabled);
    // Always asks for feature 18; the first argument is not used.
    BOOL isSWFeatureEnabled(DWORD unused, BOOL* enabled);
    // The first-use time, asked of the library once; out may be null.
    BOOL readFirstUseTimeStore(SYSTEMTIME* out);
    BOOL getLCID(DWORD* lcid);
    BOOL getRegionVersion(DWORD* version);
    BOOL getGPSType(DWORD* type);
    // The registry string "BaseHardware"; the buffer is emptied when it cannot be read.
    BOOL getBaseHardware(WCHAR* buffer, DWORD size);

    static void logCallback(const char* file, int line, int level, const WCHAR* message);

    const DeviceLibraryTable& table() const { return m_table; }
    const tamrix::CLoadDll& library() const { return m_library; }
    BOOL hwFeature3() const { return m_hwFeature3; }
    BOOL hwFeature1() const { return m_hwFeature1; }
    BOOL hwFeature2() const { return m_hwFeature2; }
    BOOL swFeature18() const { return m_swFeature18; }

private:
    enum FirstUseState { FIRST_USE_NOT_ASKED = 0, FIRST_USE_FAILED = 1, FIRST_USE_READ = 2 };

    // Loads the library from the program's folder (or the Windows folder's name for it),
    // else from the start-up program's folder named in paths.xml.
    void loadLibrary();
    void bindTable();

    BOOL m_hwFeature3 { FALSE };
    BOOL m_hwFeature1 { FALSE };
    BOOL m_hwFeature2 { FALSE };
    BOOL m_swFeature18 { FALSE };
    tamrix::CLoadDll m_library;
    DeviceLibraryTable m_table;
    FILETIME m_firstUseFileTime {};
    SYSTEMTIME m_firstUseTime {};
    int m_firstUseState { FIRST_USE_NOT_ASKED };
};
