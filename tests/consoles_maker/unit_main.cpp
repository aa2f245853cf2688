// Sorvane's parts in one process: a copy of the sample device with the simulated
// KAVREN.dll in scripted mode, named in WINCE_ROOT before the platform first reads it,
// and the thread launcher's lock as the program's start-up would build it.
#include <test_device_root.h>

#include <gtest/gtest.h>

#include "HelperThread.h"

static CHelperThreadLockOwner s_helperThreadLock;

int main(int argc, char** argv)
{
    test_root::DeviceRoot root = test_root::DeviceRoot::forThisProgram([] {
        test_root::DeviceRoot made = test_root::DeviceRoot::sample("sorvane-unit");
        made.install(test_root::Installed::Kavren)
            .makeFolder(u"\\My Flash Disk\\Sorvane")
            .setDeviceIniValue("programs", "sorvane_unit_tests", "\\My Flash Disk\\Sorvane\\Sorvane.exe")
            .setWorld("[library]\nmode = scripted\n")
            // The listener's tests make "QDX4:" themselves, or test its absence.
            .setDeviceIniSection("devices", "");
        return made;
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
