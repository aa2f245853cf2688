// The window-layer tests run on a copy of the sample device with a landscape display of
// 480 x 272 that they measure against, named before the platform first reads WINCE_ROOT.
#include <test_device_root.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    test_root::DeviceRoot root = test_root::DeviceRoot::forThisProgram([] {
        test_root::DeviceRoot made = test_root::DeviceRoot::sample("wince-user");
        made.setDeviceIniValue("platform", "oem", "Test Navigator")
            .setDeviceIniSection("display", "width=480\nheight=272\n");
        return made;
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
