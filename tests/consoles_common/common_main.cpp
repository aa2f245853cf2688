// The consoles' shared parts in one process: a copy of the sample device with the
// simulated KAVREN.dll in scripted mode, named in WINCE_ROOT before the platform first
// reads it.
#include <test_device_root.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    test_root::DeviceRoot root = test_root::DeviceRoot::forThisProgram([] {
        test_root::DeviceRoot made = test_root::DeviceRoot::sample("console-common");
        made.install(test_root::Installed::Kavren)
            .makeFolder(u"\\My Flash Disk\\Console")
            .setDeviceIniValue("programs", "console_common_tests", "\\My Flash Disk\\Console\\Console.exe")
            .setWorld("[library]\nmode = scripted\n");
        return made;
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
