// The window-layer tests run on a copy of the sample device with a landscape display of
// 480 x 272 that they measure against, named before the platform first reads WINCE_ROOT.
#include <root_environment.h>

int main(int argc, char** argv)
{
    return test_root::runTests(argc, argv, [] {
        test_root::DeviceRoot made = test_root::landscapeSample("wince-user");
        made.setDeviceIniValue("platform", "oem", "Test Navigator");
        return made;
    });
}
