// Start-up of the platform library.
//
// Order of the objects with static storage, made explicit:
//   1. the two heap locks below, ahead of every other static object of the program
//      (init_priority), since every allocation takes one of them;
//   2. the program's own static objects, the first of which to allocate (the buffered
//      input file of plat_startup.cpp) runs os_mallocBootstrap before WinMain;
//   3. the log sink's lock, created by the first log line.
// Everything else of the platform library is constant-initialised and needs no order.
#include "initfuncs.h"

#include "plat_alloc.h"
#include "platform.h"

#include <salmutex.h>

#include <atomic>

SALMutex g_processHeapMutex __attribute__((init_priority(200)));
SALMutex g_sharedHeapMutex __attribute__((init_priority(200)));

namespace {
// Set while the bootstrap runs: an allocation from inside it (the settings reader must
// not allocate) fails loudly instead of starting the bootstrap again.
std::atomic<bool> s_bootstrapRunning { false };
} // namespace

void os_initMemory()
{
    bootstrap::readMemorySettings();
    WCHAR name[20] = {};
    bootstrap::deviceName(name, 20);
    if (bootstrap::platformFromName(name) != PLATFORM_WM6)
        bootstrap::organiseMemory();
    g_memoryInitDone = TRUE;
}

void* os_mallocBootstrap(DWORD size, DWORD flags, const char* file, int line)
{
    if (s_bootstrapRunning.exchange(true)) {
        os_debugPrintf("os_mallocBootstrap(%d, %hs, %d): allocation while the memory system starts\n", size, file, line);
        return nullptr;
    }
    struct Done {
        ~Done() { s_bootstrapRunning = false; }
    } done;

    if (!g_memoryInitDone)
        os_initMemory();
    if (!g_processMemHeap && !allocateProcessMemHeap())
        return nullptr; // the next allocation bootstraps again
    if (bootstrap::deviceSettingsPending())
        bootstrap::buildDeviceSettings();
    if (!bootstrap::sharedMemHeapSetting()) {
        g_osMalloc = os_mallocLocal_process;
        return os_mallocLocal_process(size, flags, file, line);
    }
    if (!g_sharedMemHeap && !allocateSharedMemHeap())
        return nullptr;
    g_osMalloc = os_mallocLocal_shared;
    return os_mallocLocal_shared(size, flags, file, line);
}
