// GetSystemInfo answers from device.ini [processor]:
//   architecture  ARM, INTEL, MIPS, SHX or a number
//   type          dwProcessorType (e.g. 2577 for an ARM920)
//   level         wProcessorLevel
//   revision      wProcessorRevision
#include <cstdlib>
#include <string>

#include <wince/debug.h>
#include <wince/device_root.h>
#include <wince/sysinfo.h>

namespace {

WORD architectureFromName(const std::string& name)
{
    if (name == "ARM")
        return PROCESSOR_ARCHITECTURE_ARM;
    if (name == "INTEL")
        return PROCESSOR_ARCHITECTURE_INTEL;
    if (name == "MIPS")
        return PROCESSOR_ARCHITECTURE_MIPS;
    if (name == "SHX")
        return PROCESSOR_ARCHITECTURE_SHX;
    char* end = nullptr;
    long value = std::strtol(name.c_str(), &end, 0);
    if (!name.empty() && end && *end == '\0' && value >= 0 && value <= 0xFFFF)
        return static_cast<WORD>(value);
    wince::debug::append(u"GetSystemInfo: unknown processor architecture in device.ini\n");
    return PROCESSOR_ARCHITECTURE_UNKNOWN;
}

} // namespace

// GetSystemInfo fills the whole record and cannot fail. Page size and address range are
// the device's (4 KB pages, 32 MB process slot); one processor.
void GetSystemInfo(LPSYSTEM_INFO info)
{
    if (!info) {
        wince::debug::append(u"GetSystemInfo: null record\n");
        return;
    }
    *info = SYSTEM_INFO {};
    info->wProcessorArchitecture = architectureFromName(wince::root::setting("processor", "architecture", "ARM"));
    info->dwPageSize = 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x01FFFFFF);
    info->dwActiveProcessorMask = 1;
    info->dwNumberOfProcessors = 1;
    info->dwProcessorType = static_cast<DWORD>(wince::root::settingNumber("processor", "type", 0));
    info->dwAllocationGranularity = 0x10000;
    info->wProcessorLevel = static_cast<WORD>(wince::root::settingNumber("processor", "level", 0));
    info->wProcessorRevision = static_cast<WORD>(wince::root::settingNumber("processor", "revision", 0));
}
