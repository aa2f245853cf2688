// Runs the device-facing platform tests on a device root of their own: a flash disk, a
// storage card that is not mounted yet, two more volumes that can be mounted, and an
// empty Information key.
#include <test_device_root.h>

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    test_root::DeviceRoot root = test_root::DeviceRoot::forThisProgram([] {
        test_root::DeviceRoot made = test_root::DeviceRoot::empty("wince-devices");
        made.makeFolder(u"\\My Flash Disk")
            .makeFolder(u"\\Windows")
            .setRegistry("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Information]\r\n")
            .setDeviceIni("[platform]\ntype=PocketPC\nansi_code_page=1252\n"
                          "[volumes]\n"
                          "My Flash Disk=268435456,134217728\n"
                          "Storage Card=104857600,52428800\n"
                          "Storage Card2=104857600,52428800\n"
                          "SD Karte=104857600,52428800\n");
        return made;
    });
    // The watcher's cycle is 10 ms and a wait of up to 1000 ms; the platform clock runs faster.
    setenv("WINCE_TIME_SCALE", "20", 0);

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
