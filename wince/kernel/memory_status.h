// The simulated device's memory: physical and virtual figures, the object store and the
// division of RAM between object store and programs.
#pragma once

#include <wince/types.h>

namespace wince::kernel::memory {

struct Division {
    DWORD storePages;
    DWORD ramPages;
    DWORD pageSize;
};

Division division();
// SetSystemMemoryDivision's answer (SYSMEM_*), with the model's rules:
// - a page count of 0, or one that leaves no RAM page, fails (ERROR_INVALID_PARAMETER);
// - a store smaller than the bytes it holds fails (ERROR_NOT_ENOUGH_MEMORY);
// - the current count answers "changed" and changes nothing;
// - giving pages to RAM applies at once; taking pages from RAM applies at once when
//   that much physical memory is free, else it needs a reboot;
// - after a "reboot needed" every later call answers "reboot pending".
DWORD setDivision(DWORD storePages);

} // namespace wince::kernel::memory
