// GetSystemMemoryDivision and SetSystemMemoryDivision: exports of "coredll.dll" that
// callers bind by name, registered at load.
#include <wince/errors.h>
#include <wince/fault.h>
#include <wince/memory.h>

#include "core_exports.h"
#include "memory_status.h"

namespace {

// GetSystemMemoryDivision: store pages, RAM pages and page size of the division in force
// (a change that waits for a reboot does not show).
BOOL getSystemMemoryDivision(LPDWORD lpdwStorePages, LPDWORD lpdwRamPages, LPDWORD lpdwPageSize)
{
    if (wince::fault::shouldFail("GetSystemMemoryDivision"))
        return FALSE;
    if (!lpdwStorePages || !lpdwRamPages || !lpdwPageSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto division = wince::kernel::memory::division();
    *lpdwStorePages = division.storePages;
    *lpdwRamPages = division.ramPages;
    *lpdwPageSize = division.pageSize;
    return TRUE;
}

// SetSystemMemoryDivision: SYSMEM_CHANGED, SYSMEM_MUSTREBOOT, SYSMEM_REBOOTPENDING or
// SYSMEM_FAILED (with the last error); the rules are the memory model's.
DWORD setSystemMemoryDivision(DWORD dwStorePages)
{
    if (wince::fault::shouldFail("SetSystemMemoryDivision"))
        return SYSMEM_FAILED;
    return wince::kernel::memory::setDivision(dwStorePages);
}

template <typename F> FARPROC asExport(F function)
{
    // Through the generic function type, which every function pointer may pass.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

[[maybe_unused]] const bool g_registered = [] {
    PFN_GetSystemMemoryDivision get = getSystemMemoryDivision;
    PFN_SetSystemMemoryDivision set = setSystemMemoryDivision;
    wince::kernel::registerCoreExport("GetSystemMemoryDivision", asExport(get));
    wince::kernel::registerCoreExport("SetSystemMemoryDivision", asExport(set));
    return true;
}();

} // namespace
