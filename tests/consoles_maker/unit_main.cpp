// Sorvane's parts in one process: a copy of the sample device with the simulated
// KAVREN.dll in scripted mode, named in WINCE_ROOT before the platform first reads it,
// and the thread launcher's lock as the program's start-up would build it.
#include <root_environment.h>

#include "HelperThread.h"

static CHelperThreadLockOwner s_helperThreadLock;

int main(int argc, char** argv)
{
    return test_root::runTests(argc, argv, [] {
        test_root::DeviceRoot made = test_root::consoleSample("sorvane-unit",
            { "sorvane_unit_tests", "\\My Flash Disk\\Sorvane", "Sorvane.exe" });
        // The tests make and remove "QDX4:" themselves, some run without it.
        made.setDeviceIniSection("devices", "");
        return made;
    });
}
