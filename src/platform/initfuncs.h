// Start-up of the platform library: the memory bootstrap and what it asks of its
// neighbours (the device settings, the memory-division tuning, the device library).
#pragma once

#include <windows.h>

// Platform number of a Windows Mobile device, on which the memory division is left alone.
inline constexpr int PLATFORM_WM6 = 31;

// The bootstrap's questions to its neighbours, one function each, so that the start-up
// sequence reads the same whatever answers them.
namespace bootstrap {
// The device settings are not yet built.
bool deviceSettingsPending();
// Builds the device settings; TRUE (and no longer pending) when device_settings.ini was read.
BOOL buildDeviceSettings();
// The device setting SharedMemHeap.
BOOL sharedMemHeapSetting();
// Fills the process-wide memory settings, g_bigMallocBound among them (debug.ini wins).
void readMemorySettings();
// The device library's device name, empty when the library offers none.
void deviceName(WCHAR* name, int chars);
int platformFromName(const WCHAR* name);
// Retunes the device's memory division once per device start.
void organiseMemory();
} // namespace bootstrap
