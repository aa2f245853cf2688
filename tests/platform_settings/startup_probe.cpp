// Links the platform's start-up objects as the generator does: the memory bootstrap runs
// before main. Every log line goes to stdout (switched on ahead of every other static
// object), and main reports what the start-up left as "@ name=value" lines.
#include <common.h>
#include <devicesettings.h>
#include <plat_alloc.h>
#include <plat_file.h>
#include <plat_funcs.h>
#include <platform.h>

#include <cstdio>

namespace {

struct EarlyLog {
    EarlyLog()
    {
        g_logLevel = 7;
        g_logModuleMask = LOG_MODULE_MASK_ALL;
        g_logSettings.toConsole = TRUE;
    }
};
EarlyLog s_earlyLog __attribute__((init_priority(150)));

void report(const char* name, long long value)
{
    std::printf("@ %s=%lld\n", name, value);
}

void report(const char* name, const char* value)
{
    std::printf("@ %s=%s\n", name, value);
}

void report(const char* name, const WCHAR* value)
{
    std::printf("@ %s=", name);
    for (; value && *value; ++value)
        std::putchar(*value < 0x80 ? static_cast<char>(*value) : '?');
    std::putchar('\n');
}

} // namespace

int main()
{
    std::printf("@ main\n");
    const char* allocator = g_osMalloc == os_mallocLocal_shared ? "shared"
        : g_osMalloc == os_mallocLocal_process                  ? "process"
                                                                : "bootstrap";
    report("allocator", allocator);
    report("memoryInitDone", g_memoryInitDone);
    report("settingsPending", g_deviceSettingsPending);
    report("sharedHeap", g_sharedMemHeap != nullptr);
    report("bufferCapacity", os_bufferInputFile().bufferCapacity());

    const tamrix::CDeviceSettings* settings = tamrix::CDeviceSettings::instance();
    report("hardwareSection", settings->m_hardwareSection);
    report("gpsSection", settings->m_gpsSection);
    report("SharedMemHeap", settings->m_values.SharedMemHeap);
    report("gpsBaudRate", settings->m_values.gpsBaudRate);
    report("keyHome", settings->m_keyCodes[10]);

    report("mapCacheSizeMax", g_mapCacheSizeMax);
    report("mapCacheSizeMin", g_mapCacheSizeMin);
    report("minStoragePage", g_minStoragePage);
    report("bigMallocBound", g_bigMallocBound);

    // The library as the bootstrap left it; asking for the instance does not construct again.
    const CCommon* common = CCommon::getInstance();
    report("libraryLoaded", common->library().module() != nullptr);
    report("libraryPath", common->library().path());

    DWORD store = 0, ram = 0, pageSize = 0;
    report("divisionKnown", GetMemoryDivision(&store, &ram, &pageSize));
    report("storePages", store);
    report("ramPages", ram);

    // An allocation after start-up goes straight to the installed allocator.
    void* block = os_malloc(100, 0, __FILE__, __LINE__);
    report("allocated", block != nullptr);
    os_free(block, __FILE__, __LINE__);
    std::fflush(stdout);
    return 0;
}
