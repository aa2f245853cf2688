// The memory bootstrap's neighbours as the tests want them to answer. These definitions
// take the place of the platform library's own (the library's unit is then not linked).
#include "platform_test_support.h"

#include <initfuncs.h>
#include <plat_alloc.h>

namespace fake_bootstrap {
bool settingsPending = true;
BOOL buildResult = FALSE;
BOOL sharedMemHeap = FALSE;
DWORD bigMallocBound = 0;
int platform = 0;
int buildCalls = 0;
int memorySettingsCalls = 0;
int organiseCalls = 0;
std::function<void()> duringMemorySettings;
} // namespace fake_bootstrap

namespace bootstrap {

bool deviceSettingsPending()
{
    return fake_bootstrap::settingsPending;
}

BOOL buildDeviceSettings()
{
    ++fake_bootstrap::buildCalls;
    if (fake_bootstrap::buildResult)
        fake_bootstrap::settingsPending = false;
    return fake_bootstrap::buildResult;
}

BOOL sharedMemHeapSetting()
{
    return fake_bootstrap::sharedMemHeap;
}

void readMemorySettings()
{
    ++fake_bootstrap::memorySettingsCalls;
    if (deviceSettingsPending())
        buildDeviceSettings();
    if (fake_bootstrap::bigMallocBound != 0)
        g_bigMallocBound = fake_bootstrap::bigMallocBound;
    if (fake_bootstrap::duringMemorySettings)
        fake_bootstrap::duringMemorySettings();
}

void deviceName(WCHAR* name, int chars)
{
    if (chars > 0)
        name[0] = 0;
}

int platformFromName(const WCHAR* /*name*/)
{
    return fake_bootstrap::platform;
}

void organiseMemory()
{
    ++fake_bootstrap::organiseCalls;
}

} // namespace bootstrap
