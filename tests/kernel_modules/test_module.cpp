// A module for the loader tests.
#include <windows.h>

#if defined(MODULE_ORIGIN_program)
#define MODULE_ORIGIN 1
#else
#define MODULE_ORIGIN 2
#endif

// Which of the two builds was loaded: 1 from the program's folder, 2 from \Windows.
extern "C" int ModuleOrigin()
{
    return MODULE_ORIGIN;
}

// Counts calls; starts again at 1 only when the module was unloaded and loaded anew.
static int s_calls = 0;
extern "C" int ModuleCount()
{
    return ++s_calls;
}

// Uses the platform, as the simulated libraries do, so that the module has libraries
// of its own beneath it whose exports are not the module's.
extern "C" int ModuleFails()
{
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
}
