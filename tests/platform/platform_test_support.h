// Shared helpers of the platform library's tests.
#pragma once

#include <windows.h>

#include <fresh_process.h>

#include <functional>
#include <string>

// What the memory bootstrap's neighbours answer in these tests (see bootstrap_fakes.cpp).
namespace fake_bootstrap {
extern bool settingsPending;
extern BOOL buildResult;
extern BOOL sharedMemHeap;
extern DWORD bigMallocBound;
extern int platform;
extern int buildCalls;
extern int memorySettingsCalls;
extern int organiseCalls;
// Run inside the memory-settings step (to allocate from within the bootstrap).
extern std::function<void()> duringMemorySettings;
} // namespace fake_bootstrap

namespace platform_test {
// The host folder of the device root these tests run on.
std::string rootPath();
// The log's memory ring, in order, as UTF-8 (test texts are ASCII).
std::string logMemory();
// Empties the ring and puts the log switches and sink settings back to their load values.
void resetLog();
// Narrow copy of an ASCII wide text, and back.
std::string narrow(const WCHAR* text);
std::u16string wide(const std::string& text);
// Creates (or replaces) a file on the device with the given bytes; CE path.
void writeDeviceFile(const std::u16string& cePath, const std::string& bytes);
std::string readDeviceFile(const std::u16string& cePath);
} // namespace platform_test
