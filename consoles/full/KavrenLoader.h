// The binding of KAVREN.dll: its module handle and one field per entry point.
#pragma once

#include <windows.h>

#include <kavren/KAVREN.h>

// Loads the library and binds its 131 entry points by name when built (before WinMain);
// frees it when destroyed (at process exit). Written only by the constructor: every
// caller, on any thread, reads the fields without a lock and calls a field only when it
// is not null.
class CKavrenLoader {
public:
    CKavrenLoader();
    ~CKavrenLoader();
    CKavrenLoader(const CKavrenLoader&) = delete;
    CKavrenLoader& operator=(const CKavrenLoader&) = delete;

    HMODULE m_hModule = nullptr;

    // KAVREN_LoadProfileDrvs ... KAVREN_RegistryWnd, in the declaration order the
    // library's contract fixes.
#define KAVREN_FIELD(name, result, params) PFN_KAVREN_##name KAVREN_##name = nullptr;
    KAVREN_ENTRY_POINTS(KAVREN_FIELD)
#undef KAVREN_FIELD
};

// The program's one binding table.
extern CKavrenLoader theKavren;
