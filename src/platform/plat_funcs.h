// System queries and tunings of the platform: the hardware model's platform number, the
// memory settings the allocator needs, the once-per-device tuning of the memory division
// between object store and program memory, installed memory and flash type.
#pragma once

#include "initfuncs.h"

#include <windows.h>

// Platform numbers: 0 an unknown model, 1 to 30 the maker's models, PLATFORM_WM6 (31)
// a Windows Mobile device.
inline constexpr int PLATFORM_UNKNOWN = 0;

// Memory settings, written by sys_getMemorySettings (g_bigMallocBound: plat_alloc.h).
extern DWORD g_mapCacheSizeMax; // 0x01100000 at load
extern DWORD g_mapCacheSizeMin; // 0x00800000 at load
extern DWORD g_minStoragePage; // 900 at load

// The first identifier of the table contained in the upper-cased name decides.
int sys_getPlatformFromName(const WCHAR* name);
// From the device library's device name.
int sys_getPlatform();
// Device settings, overridden by debug.ini [Quenta_CE]; a setting of 0 leaves its variable.
void sys_getMemorySettings(DWORD* mapCacheSizeMax, DWORD* mapCacheSizeMin, DWORD* minStoragePage, DWORD* bigMallocBound);

// Gives the object store what it holds plus a margin and the rest to programs, once per
// device start (named mutex "wince_organiseMemory") and once per process.
void wince_organiseMemory();
// Through "coredll.dll"'s GetSystemMemoryDivision / SetSystemMemoryDivision, bound by name.
BOOL GetMemoryDivision(DWORD* storePages, DWORD* ramPages, DWORD* pageSize);
// SetSystemMemoryDivision's answer (0 changed, 1 reboot needed, 2 reboot pending, 3 failed).
DWORD SetMemoryDivision(DWORD storePages);
// Tries store page counts from minimum upwards until one is in force.
BOOL SetBestMemoryDivision(DWORD minimumStorePages, DWORD maximumStorePages);
// The minimum object store the tuning keeps for `used` bytes in the store.
DWORD wince_minimumStorage(DWORD used);

// Object store plus physical memory, rounded up to the next multiple of 8 MB. TRUE.
BOOL sys_getHardwareMemory(DWORD* bytes);
// The registry value FlashType.
BOOL sys_getFlashType(DWORD* type);
// "0x" hexadecimal, "-" negative decimal, hexadecimal when any letter occurs, else decimal.
int sys_parseNumber(const char* text);
