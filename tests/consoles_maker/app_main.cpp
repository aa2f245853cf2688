// Sorvane's application in one process: the program's own objects with static storage
// (Sorvane.cpp) on a temporary device root (a copy of the sample device), named before
// the platform first reads WINCE_ROOT. The root is laid out by an object built ahead of
// every other static object of this program.
#include <test_device_root.h>

namespace {

test_root::DeviceRoot layOutDevice()
{
    test_root::DeviceRoot root = test_root::DeviceRoot::sample("sorvane-app");
    root.install(test_root::Installed::Kavren)
        .makeFolder(u"\\My Flash Disk\\Sorvane")
        .setDeviceIniValue("programs", "sorvane_app_tests", "\\My Flash Disk\\Sorvane\\Sorvane.exe")
        // The tests make and remove "QDX4:" themselves, some run without it.
        .setDeviceIniSection("devices", "")
        .setWorld("[library]\nmode = scripted\n"
                  "[device 06:05:04:03:02:01]\nname = Phone One\nservices = hf, spp\npaired = yes\n")
        // The tests make "QDX4:" themselves, or test its absence.
        .setDeviceIniSection("devices", "");
    root.useForThisProcess();
    return root;
}

__attribute__((init_priority(101))) test_root::DeviceRoot g_device = layOutDevice();

} // namespace
