// The bootstrap's neighbours: the device settings, the memory settings with their
// debug.ini overrides, the device library's name for the platform lookup, and the
// memory-division tuning. Kept in one unit so that tests can stand in for all of them.
#include "initfuncs.h"

#include "devicesettings.h"
#include "plat_alloc.h"
#include "plat_funcs.h"

#include <common.h>

namespace bootstrap {

bool deviceSettingsPending()
{
    return g_deviceSettingsPending;
}

BOOL buildDeviceSettings()
{
    if (!tamrix::CDeviceSettings::instance()->construct())
        return FALSE; // no device_settings.ini: the settings stay cleared, and pending
    g_deviceSettingsPending = FALSE;
    return TRUE;
}

BOOL sharedMemHeapSetting()
{
    return tamrix::CDeviceSettings::instance()->m_values.SharedMemHeap;
}

void readMemorySettings()
{
    sys_getMemorySettings(&g_mapCacheSizeMax, &g_mapCacheSizeMin, &g_minStoragePage, &g_bigMallocBound);
}

void deviceName(WCHAR* name, int chars)
{
    if (chars <= 0)
        return;
    if (!CCommon::getInstance()->getDeviceName(name, static_cast<DWORD>(chars)))
        name[0] = 0;
}

int platformFromName(const WCHAR* name)
{
    return sys_getPlatformFromName(name);
}

void organiseMemory()
{
    wince_organiseMemory();
}

} // namespace bootstrap
