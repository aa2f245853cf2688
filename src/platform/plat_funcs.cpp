// Platform identification, memory settings and the memory-division tuning.
#include "plat_funcs.h"

#include "devicesettings.h"
#include "inifile.h"
#include "plat_alloc.h"
#include "plat_stream.h"
#include "platform.h"
#include "registry.h"
#include "settingsfiles.h"

#include <common.h>

#include <cstring>
#include <string_view>

DWORD g_mapCacheSizeMax = 0x01100000;
DWORD g_mapCacheSizeMin = 0x00800000;
DWORD g_minStoragePage = 900;

namespace {

constexpr DWORD PAGE_BYTES = 4096;
constexpr double BYTES_PER_MB = 1048576.0;

struct PlatformName {
    // Must be upper case, since sys_getPlatformFromName upper-cases the device name before the
    // search. The order matters too: with DRUMEL2_B620 placed before DRUMEL2_B620E, a B620E device
    // would give 8 instead of 7.
    const char16_t* identifier;
    int number;
};

// In the order they are tested: an identifier that contains another comes first.
constexpr PlatformName PLATFORM_NAMES[] = {
    { u"QUORREL_K801", 24 },
    { u"BESKO_A6116", 25 },
    { u"FARLIN_A2410", 26 },
    { u"FARLIN_A6110", 27 },
    { u"FARLIN_AB2410", 28 },
    { u"FARLIN_AB6110", 29 },
    { u"FARLIN_AC6110H", 30 },
    { u"DRUMEL2_A800E", 15 },
    { u"DRUMEL2_B600E", 6 },
    { u"DRUMEL2_B620E", 7 },
    { u"DRUMEL2_B620", 8 },
    { u"DRUMEL2_B725", 9 },
    { u"DRUMEL2_B720", 14 },
    { u"DRUMEL2_B700A02", 12 },
    { u"DRUMEL2_B700", 13 },
    { u"DRUMEL2_700A02", 10 },
    { u"DRUMEL2_700", 11 },
    { u"NOVIK2_1500", 1 },
    { u"NOVIK2_2300", 2 },
    { u"NOVIK2_200", 3 },
    { u"NOVIK2_B200", 4 },
    { u"NOVIK2_B220", 5 },
    { u"PLATFORM_WM6", 31 },
    { u"ZAPHO_B6120", 16 },
    { u"NOVIK3_2300", 17 },
    { u"NOVIK3_6000", 18 },
    { u"NOVIK3_6006", 19 },
    { u"NOVIK3_A6120", 20 },
    { u"NOVIK3_AB2300", 21 },
    { u"NOVIK3_AB6120", 22 },
    { u"NOVIK3_AB6126", 23 },
};

// The memory settings and their debug.ini overrides, in the order they are read.
struct MemorySetting {
    // The entries must keep the order of the outputs array in sys_getMemorySettings, which pairs
    // the two by index.
    const char* key;
    int tamrix::DeviceSettingValues::*field;
};
constexpr MemorySetting MEMORY_SETTINGS[] = {
    { "MapCacheSizeMax", &tamrix::DeviceSettingValues::MapCacheSizeMax },
    { "MapCacheSizeMin", &tamrix::DeviceSettingValues::MapCacheSizeMin },
    { "MinStoragePage", &tamrix::DeviceSettingValues::MinStoragePage },
    { "BigMallocBound", &tamrix::DeviceSettingValues::BigMallocBound },
};

double megabytes(DWORD bytes)
{
    return bytes / BYTES_PER_MB;
}

DWORD percent(DWORD part, DWORD total)
{
    // The product is taken in 64 bits because part * 100 leaves 32 bits above about 42.9 million.
    // Fractions are dropped: 900 of 16384 gives 90000 / 16384 = 5. A total of 0 gives 0 instead of
    // a division by zero.
    return total ? static_cast<DWORD>(static_cast<ULONGLONG>(part) * 100 / total) : 0;
}

// coredll.dll's entry point, bound for one call; null when the module or name is missing.
template <typename Fn>
Fn bindCoreEntry(HMODULE* module, const WCHAR* name)
{
    *module = LoadLibraryW(u"coredll.dll");
    if (!*module)
        return nullptr;
    // On success the caller owns *module and must free it after using the entry, not before,
    // because unloading could unmap the code it points to.
    Fn entry = reinterpret_cast<Fn>(GetProcAddressW(*module, name));
    if (!entry) {
        // FreeLibrary may change the last error, so the reason for the failed lookup is kept
        // across it.
        const DWORD error = GetLastError();
        FreeLibrary(*module);
        *module = nullptr;
        SetLastError(error);
    }
    return entry;
}

} // namespace

// Looks for the table's identifiers inside the name, so extra text around one does not matter:
// "Novik2_B200 x" becomes "NOVIK2_B200 X" and gives 4. The first hit wins, and no hit gives
// PLATFORM_UNKNOWN.
int sys_getPlatformFromName(const WCHAR* name)
{
    WCHAR upper[MAX_PATH];
    os_wcsncpy(upper, name ? name : u"", MAX_PATH);
    for (WCHAR* c = upper; *c; ++c) {
        if (*c >= u'a' && *c <= u'z')
            *c = static_cast<WCHAR>(*c - u'a' + u'A');
    }
    const std::u16string_view text(upper);
    for (const PlatformName& platform : PLATFORM_NAMES) {
        if (text.find(platform.identifier) != std::u16string_view::npos)
            return platform.number;
    }
    return PLATFORM_UNKNOWN;
}

int sys_getPlatform()
{
    WCHAR name[20] = {};
    if (!CCommon::getInstance()->getDeviceName(name, 20))
        name[0] = 0;
    return sys_getPlatformFromName(name);
}

// Works in two passes. Values found in debug.ini overwrite fields of the shared CDeviceSettings
// object, where they stay after the call; then the fields, overridden or not, are copied to the
// caller. Each output should hold its default beforehand, because a field of 0 leaves it
// unchanged.
void sys_getMemorySettings(DWORD* mapCacheSizeMax, DWORD* mapCacheSizeMin, DWORD* minStoragePage, DWORD* bigMallocBound)
{
    PLAT_LOG(LEVEL_TRACE, u"%hs()+\n", "sys_getMemorySettings");
    tamrix::CIniFile debugIni;
    const BOOL haveDebugIni = OpenDebugIniFile(&debugIni);
    tamrix::DeviceSettingValues& settings = tamrix::CDeviceSettings::getInstance()->m_values;

    if (haveDebugIni) {
        for (const MemorySetting& setting : MEMORY_SETTINGS) {
            char value[256];
            // A failure of any of the three steps skips this key alone and keeps the field's
            // present value.
            if (!debugIni.rewind() || !debugIni.findSection("Quenta_CE") || !debugIni.readValue(setting.key, value, sizeof(value)))
                continue;
            settings.*setting.field = tamrix::CIniFile::parseNumber(value);
            PLAT_LOG(LEVEL_DEBUG, u"%hs(): %hs = %d, read from debug.ini\n", "sys_getMemorySettings", setting.key, settings.*setting.field);
        }
        debugIni.close();
    }

    DWORD* const outputs[] = { mapCacheSizeMax, mapCacheSizeMin, minStoragePage, bigMallocBound };
    for (size_t i = 0; i < std::size(MEMORY_SETTINGS); ++i) {
        const int value = settings.*MEMORY_SETTINGS[i].field;
        // 0 stands for "not set", so an override of 0 in debug.ini cannot force an output to 0. A
        // null output pointer skips that setting.
        if (value == 0 || !outputs[i])
            continue;
        *outputs[i] = static_cast<DWORD>(value);
        PLAT_LOG(LEVEL_DEBUG, u"%hs(): %hs = %d\n", "sys_getMemorySettings", MEMORY_SETTINGS[i].key, value);
    }
}

BOOL GetMemoryDivision(DWORD* storePages, DWORD* ramPages, DWORD* pageSize)
{
    HMODULE core = nullptr;
    auto query = bindCoreEntry<PFN_GetSystemMemoryDivision>(&core, u"GetSystemMemoryDivision");
    if (!query)
        return FALSE;
    const BOOL result = query(storePages, ramPages, pageSize);
    // Kept across FreeLibrary, since callers print GetLastError after a failure.
    const DWORD error = GetLastError();
    FreeLibrary(core);
    SetLastError(error);
    return result;
}

DWORD SetMemoryDivision(DWORD storePages)
{
    HMODULE core = nullptr;
    auto change = bindCoreEntry<PFN_SetSystemMemoryDivision>(&core, u"SetSystemMemoryDivision");
    // Starting from SYSMEM_FAILED sends a missing entry point through the same report as a refused
    // change.
    DWORD result = SYSMEM_FAILED;
    if (change) {
        result = change(storePages);
        const DWORD error = GetLastError();
        FreeLibrary(core);
        SetLastError(error);
    }
    switch (result) {
    case SYSMEM_CHANGED:
        os_debugPrintf("SetMemoryDivision(%d): SetSystemMemoryDivision - memory division was changed successfully\n", storePages);
        break;
    case SYSMEM_MUSTREBOOT:
        os_debugPrintf("SetMemoryDivision(%d): SetSystemMemoryDivision - need reboot to accept memory division changes\n", storePages);
        break;
    case SYSMEM_REBOOTPENDING:
        os_debugPrintf("SetMemoryDivision(%d): SetSystemMemoryDivision - cannot change memory division because the system should be "
                       "rebooted after the previous call before\n",
            storePages);
        break;
    case SYSMEM_FAILED:
        os_debugPrintf("SetMemoryDivision(%d): SetSystemMemoryDivision - changes failed, error %d\n", storePages, GetLastError());
        break;
    default:
        break;
    }
    return result;
}

// Tries page counts upwards from the minimum and stops at the first one in force, which leaves
// programs the most memory. Each try is judged by reading the division back, not by
// SetMemoryDivision's result, so a change accepted but not yet in force counts as failed. A
// minimum above the maximum makes no try and returns FALSE.
BOOL SetBestMemoryDivision(DWORD minimumStorePages, DWORD maximumStorePages)
{
    // The 64-bit counter can pass a maximum of 0xFFFFFFFF; a DWORD would wrap to 0 and the loop
    // might not end.
    for (ULONGLONG n = minimumStorePages; n <= maximumStorePages; ++n) {
        const DWORD pages = static_cast<DWORD>(n);
        SetMemoryDivision(pages);
        DWORD store = 0, ram = 0, pageSize = 0;
        const BOOL known = GetMemoryDivision(&store, &ram, &pageSize);
        if (known) {
            const DWORD total = store + ram;
            os_debugPrintf("SetBestMemoryDivision: Storage Pages = %d / %d (%d%%)\n", store, total, percent(store, total));
            os_debugPrintf("SetBestMemoryDivision: Ram Pages = %d / %d (%d%%)\n", ram, total, percent(ram, total));
        }
        if (known && store == pages) {
            os_debugPrintf("SetBestMemoryDivision: SetMemoryDivision(%d) okay\n", pages);
            return TRUE;
        }
        g_lastError = GetLastError();
        os_debugPrintf("SetBestMemoryDivision: SetMemoryDivision(%d) failed, error %d\n", pages, g_lastError);
    }
    return FALSE;
}

DWORD wince_minimumStorage(DWORD used)
{
    // 512 KB plus what the store holds, with 32 KB of room, as 99.6 % of the store.
    const double grown = (static_cast<double>(used) + 0x8000) * 1.0040160642570282;
    // For used = 0x6000, (24576 + 32768) * 1.004016... is about 57574, and adding 524288 gives
    // 581862 bytes, or 142 whole pages.
    const double total = 0x80000 + grown;
    // Converting a double beyond the DWORD range is undefined in C++, so the result is capped
    // first.
    return total >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(total);
}

// Measures the store and program memory in use, turns them into a lowest and a highest store size
// in pages, and lets SetBestMemoryDivision try that range. Two gates guard against a second run:
// the named mutex across processes and g_memoryInitDone within this one.
void wince_organiseMemory()
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"wince_organiseMemory");
    // Read straight after CreateMutexW: an existing mutex still yields a valid handle, and the
    // last error is what tells that another caller came first.
    g_lastError = GetLastError();
    if (mutex)
        ReleaseMutex(mutex); // the handle stays open: it marks the tuning as done on this device
    if (g_lastError == ERROR_ALREADY_EXISTS || g_lastError == ERROR_ACCESS_DENIED) {
        PLAT_LOG(LEVEL_DEBUG, u"%hs(): Not reorganising memory because someone else has already done it (0x%x)\n", "wince_organiseMemory",
            g_lastError);
        return;
    }
    // Matters when CreateMutexW failed for some other reason: this call then left no marker, and
    // the flag alone prevents a repeat.
    if (g_memoryInitDone)
        return;

    os_debugPrintf("wince_organiseMemory(): Dumping memory stats before reorganising memory:\n");
    DWORD storeUsed = 0x6000;
    STORE_INFORMATION store {};
    if (GetStoreInformation(&store)) {
        storeUsed = store.dwStoreSize - store.dwFreeSize + 0x6000;
        os_debugPrintf("wince_organiseMemory(): Object store Total: %d (0x%x) %6.2f\n", store.dwStoreSize, store.dwStoreSize,
            megabytes(store.dwStoreSize));
        os_debugPrintf("wince_organiseMemory(): Object store Free : %d (0x%x) %6.2f\n", store.dwFreeSize, store.dwFreeSize,
            megabytes(store.dwFreeSize));
    } else {
        os_debugPrintf("wince_organiseMemory(): GetStoreInformation() failed, error %d\n", GetLastError());
    }
    os_debugPrintf("wince_organiseMemory(): Object store Used : %d (0x%x) (%d pages) %6.2f\n", storeUsed, storeUsed,
        storeUsed / PAGE_BYTES, megabytes(storeUsed));

    const DWORD minimumStorage = wince_minimumStorage(storeUsed);
    os_debugPrintf("wince_organiseMemory(): Min Storage: 0x%x (%d pages) %6.2f\n", minimumStorage, minimumStorage / PAGE_BYTES,
        megabytes(minimumStorage));

    MEMORYSTATUS status {};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    const DWORD usedPhys = status.dwTotalPhys - status.dwAvailPhys;
    const DWORD usedVirtual = status.dwTotalVirtual - status.dwAvailVirtual;
    os_debugPrintf("wince_organiseMemory(): dwTotalPhys 0x%x %6.2f\n", status.dwTotalPhys, megabytes(status.dwTotalPhys));
    os_debugPrintf("wince_organiseMemory(): dwAvailPhys 0x%x %6.2f\n", status.dwAvailPhys, megabytes(status.dwAvailPhys));
    os_debugPrintf("wince_organiseMemory(): Used Phys   0x%x (%d pages) %6.2f\n", usedPhys, usedPhys / PAGE_BYTES, megabytes(usedPhys));
    os_debugPrintf("wince_organiseMemory(): dwTotalVirtual %d 0x%x %6.2f\n", status.dwTotalVirtual, status.dwTotalVirtual,
        megabytes(status.dwTotalVirtual));
    os_debugPrintf("wince_organiseMemory(): dwAvailVirtual %d 0x%x %6.2f\n", status.dwAvailVirtual, status.dwAvailVirtual,
        megabytes(status.dwAvailVirtual));
    os_debugPrintf("wince_organiseMemory(): Used Virtual   %d 0x%x (%d pages) %6.2f\n", usedVirtual, usedVirtual,
        usedVirtual / PAGE_BYTES, megabytes(usedVirtual));
    // The extra page makes up for the later division rounding down: 0x1234800 bytes in use become
    // 0x1235800, hence 0x1235 pages, which still cover them.
    const DWORD minimumRam = usedPhys + PAGE_BYTES;
    os_debugPrintf("wince_organiseMemory(): Min RAM: 0x%x (%d pages) %6.2f\n", minimumRam, minimumRam / PAGE_BYTES, megabytes(minimumRam));

    const DWORD start = GetTickCount();
    DWORD storePages = 0, ramPages = 0, pageSize = 0;
    const BOOL known = GetMemoryDivision(&storePages, &ramPages, &pageSize);
    const DWORD totalPages = storePages + ramPages;
    if (!known || totalPages == 0) {
        // Without the division in force there is nothing to tune against.
        g_lastError = GetLastError();
        os_debugPrintf("wince_organiseMemory(): GetMemoryDivision() failed, error %d\n", g_lastError);
        g_memoryInitDone = TRUE;
        return;
    }
    os_debugPrintf("wince_organiseMemory(): Storage Pages = %d / %d (%d%%)\n", storePages, totalPages, percent(storePages, totalPages));
    os_debugPrintf("wince_organiseMemory(): Ram Pages = %d / %d (%d%%)\n", ramPages, totalPages, percent(ramPages, totalPages));

    // The store gets at least its minimum; programs keep at least what they use now.
    const DWORD ramFloorPages = minimumRam / PAGE_BYTES;
    // The test avoids an unsigned wrap. With 16384 pages in total and a floor of 6000 the maximum
    // is 10384; with a floor above the total it is 0, which lies below the minimum computed above,
    // so no division is tried.
    const DWORD maximumStorePages = totalPages > ramFloorPages ? totalPages - ramFloorPages : 0;
    SetBestMemoryDivision(minimumStorage / PAGE_BYTES, maximumStorePages);

    os_debugPrintf("wince_organiseMemory(): Took %d milliseconds\n", static_cast<int>(GetTickCount() - start));
    g_memoryInitDone = TRUE;
}

// RAM is shared between the object store and programs, so both sizes are added to estimate the
// whole. bytes must not be null. The result is TRUE even when the store query fails; the store
// then counts as 0 and the estimate comes out lower.
BOOL sys_getHardwareMemory(DWORD* bytes)
{
    STORE_INFORMATION store {};
    ULONGLONG storeSize = 0;
    if (GetStoreInformation(&store)) {
        storeSize = store.dwStoreSize;
    } else {
        g_lastError = GetLastError();
        PLAT_LOG(LEVEL_ERROR, u"sys_getHardwareMemory(): GetStoreInformation() failed, error %d\n", g_lastError);
    }
    MEMORYSTATUS status {};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    // Summed in 64 bits so that two large sizes cannot wrap. In the rounding below, 61 MB holds 7
    // whole units of 8 MB, and 7 + 1 units give 64 MB.
    const ULONGLONG total = storeSize + status.dwTotalPhys;
    os_debugPrintf("Total physical RAM in the order of: 0x%x (approx %d.%d MB)\n", static_cast<DWORD>(total),
        static_cast<DWORD>(total / 0x100000), static_cast<DWORD>(total % 0x100000));
    // The next multiple of 8 MB above the total (an exact multiple gains 8 MB).
    const ULONGLONG rounded = ((total >> 23) + 1) << 23;
    *bytes = rounded > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(rounded);
    return TRUE;
}

BOOL sys_getFlashType(DWORD* type)
{
    return getQVRegistryDWORD(u"FlashType", type);
}

// Takes an optional 0x or minus sign, then digits up to the first character that does not fit the
// base. Null, empty text and text of 128 characters or more give 0. "0x1F" and "1F" both give 31,
// and "-12" gives -12.
int sys_parseNumber(const char* text)
{
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    if (length == 0 || length >= 128)
        return 0;
    unsigned base = 10;
    bool negative = false;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    } else if (text[0] == '-') {
        negative = true;
        ++text;
    } else {
        // The scan covers the whole text, not just its leading digits: "10 pages" is read as
        // hexadecimal 10, which is 16. Text with a minus sign skips the scan and stays decimal, so
        // "-1F" gives -1.
        for (const char* c = text; *c; ++c) {
            const char lower = static_cast<char>(*c | 0x20);
            if (lower >= 'a' && lower <= 'z') {
                base = 16; // a letter anywhere makes the text hexadecimal
                break;
            }
        }
    }
    unsigned value = 0; // 32-bit, wrapping
    for (; *text; ++text) {
        unsigned digit;
        const char lower = static_cast<char>(*text | 0x20);
        if (*text >= '0' && *text <= '9')
            digit = static_cast<unsigned>(*text - '0');
        else if (base == 16 && lower >= 'a' && lower <= 'f')
            digit = static_cast<unsigned>(lower - 'a' + 10);
        else
            break;
        value = value * base + digit;
    }
    // The unsigned value carries the full 32-bit range: "4294967295" becomes 0xFFFFFFFF and is
    // returned as -1. Negating before the cast lets "-2147483648" through without signed overflow.
    return static_cast<int>(negative ? 0u - value : value);
}
