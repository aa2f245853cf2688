// Sorvane's application in one process: the program's own objects with static storage
// (Sorvane.cpp) on a temporary device root (a copy of the sample device), named before
// the platform first reads WINCE_ROOT. The root is laid out by an object built ahead of
// every other static object of this program.
#include <root_environment.h>

namespace {

test_root::DeviceRoot layOutDevice()
{
    test_root::DeviceRoot root = test_root::consoleSample("sorvane-app",
        { "sorvane_app_tests", "\\My Flash Disk\\Sorvane", "Sorvane.exe" },
        "[library]\nmode = scripted\n[device 06:05:04:03:02:01]\nname = Phone One\nservices = hf, spp\npaired = yes\n");
    // The tests make and remove "QDX4:" themselves, some run without it.
    root.setDeviceIniSection("devices", "");
    root.useForThisProcess();
    return root;
}

__attribute__((init_priority(101))) test_root::DeviceRoot g_device = layOutDevice();

} // namespace
