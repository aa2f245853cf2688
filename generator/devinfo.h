// The device-information provider: one value per call, as UTF-16 text in the caller's
// buffer. The free devinfo_ functions forward to the current provider and answer FALSE
// when there is none, so callers need not know whether the model is supported.
#pragma once

#include <windows.h>

class IDeviceInfoProvider {
public:
    virtual ~IDeviceInfoProvider() = default;

    virtual BOOL getKernelVersion(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getBootloaderVersion(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getBootloaderChecksum(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getHardwareType(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getHardwareDisplayName(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getHardwareVersionText(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getHardwareId(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getBaseHardware(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getFirstUseTime(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getProjectCode(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getSkuId(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getLcid(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getRegionVersionText(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getVendorInfo(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getReserved0(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getReserved1(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getReserved2(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getReserved3(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getReserved4(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getProcessorType(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getProcessorLevel(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getProcessorRevision(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getOsVersion(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getMemorySize(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getStorageSize(WCHAR* buffer, DWORD size) = 0;
    virtual BOOL getStorageType(WCHAR* buffer, DWORD size) = 0;
};

// Frees the current provider, then creates one for "FARLIN_A6110" (exact case) only.
// TRUE when a provider exists afterwards.
BOOL devinfo_createProvider(const WCHAR* model);

BOOL devinfo_getKernelVersion(WCHAR* buffer, DWORD size);
BOOL devinfo_getBootloaderVersion(WCHAR* buffer, DWORD size);
BOOL devinfo_getBootloaderChecksum(WCHAR* buffer, DWORD size);
BOOL devinfo_getHardwareType(WCHAR* buffer, DWORD size);
BOOL devinfo_getHardwareDisplayName(WCHAR* buffer, DWORD size);
BOOL devinfo_getHardwareVersionText(WCHAR* buffer, DWORD size);
BOOL devinfo_getHardwareId(WCHAR* buffer, DWORD size);
BOOL devinfo_getBaseHardware(WCHAR* buffer, DWORD size);
BOOL devinfo_getFirstUseTime(WCHAR* buffer, DWORD size);
BOOL devinfo_getProjectCode(WCHAR* buffer, DWORD size);
BOOL devinfo_getSkuId(WCHAR* buffer, DWORD size);
BOOL devinfo_getLcid(WCHAR* buffer, DWORD size);
BOOL devinfo_getRegionVersionText(WCHAR* buffer, DWORD size);
BOOL devinfo_getVendorInfo(WCHAR* buffer, DWORD size);
BOOL devinfo_getReserved0(WCHAR* buffer, DWORD size);
BOOL devinfo_getReserved1(WCHAR* buffer, DWORD size);
BOOL devinfo_getReserved2(WCHAR* buffer, DWORD size);
BOOL devinfo_getReserved3(WCHAR* buffer, DWORD size);
BOOL devinfo_getReserved4(WCHAR* buffer, DWORD size);
BOOL devinfo_getProcessorType(WCHAR* buffer, DWORD size);
BOOL devinfo_getProcessorLevel(WCHAR* buffer, DWORD size);
BOOL devinfo_getProcessorRevision(WCHAR* buffer, DWORD size);
BOOL devinfo_getOsVersion(WCHAR* buffer, DWORD size);
BOOL devinfo_getMemorySize(WCHAR* buffer, DWORD size);
BOOL devinfo_getStorageSize(WCHAR* buffer, DWORD size);
BOOL devinfo_getStorageType(WCHAR* buffer, DWORD size);

// A registry value under root\key: kind REG_SZ into a buffer of `chars` characters, read
// with a limit of 260 bytes (the value must be a string of at most 129 characters that fits
// with its terminator; always terminated), or REG_DWORD into a DWORD buffer (`chars`
// ignored).
inline constexpr DWORD INFORMATION_STRING_BYTES = 260;
BOOL readInformationValue(HKEY root, const WCHAR* key, const WCHAR* name, DWORD kind, void* buffer, DWORD chars);

// The formats, shared with the tests.
namespace devinfo_format {
// The word's four 4-bit groups, each as a byte in two upper-case digits: 0x0103 -> 00010003.
void hexWord(WORD word, WCHAR digits[9]);
// "%02d:%02d:%02d %02d/%02d/%04d": hour, minute, second, day, month, year.
int firstUse(const SYSTEMTIME& time, WCHAR* buffer, DWORD size);
// Architecture and level names of GetSystemInfo's answer; empty level when none applies.
const WCHAR* architectureName(WORD architecture);
const WCHAR* levelName(WORD architecture, WORD level);
// 16 bytes as 32 lower-case digits; FALSE (nothing written) unless length is 16 and
// size is greater than 32.
BOOL serialNumber(const BYTE* bytes, DWORD length, WCHAR* buffer, DWORD size);
} // namespace devinfo_format
