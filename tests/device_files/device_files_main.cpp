// A copy of the sample device with both simulated libraries, named before the platform
// first reads WINCE_ROOT.
#include <gtest/gtest.h>
#include <test_device_root.h>

#include "device_files_root.h"

namespace devfiles {
namespace {
std::filesystem::path g_root;
} // namespace

std::filesystem::path root()
{
    return g_root;
}
} // namespace devfiles

int main(int argc, char** argv)
{
    test_root::DeviceRoot root = test_root::DeviceRoot::forThisProgram([] {
        test_root::DeviceRoot made = test_root::DeviceRoot::sample("wince-devfiles");
        made.install(test_root::Installed::Kavren).install(test_root::Installed::DeviceLibrary);
        return made;
    });
    devfiles::g_root = root.path();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
