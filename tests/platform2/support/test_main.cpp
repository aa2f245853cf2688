// Runs the tests on a device root of their own. Fresh-process children (death tests)
// run this program again and inherit the parent's root.
#include "test_device.h"
#include "test_support.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

namespace {
constexpr const char* ROOT_OWNER = "PLAT2_TESTS_ROOT";
} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<plat2::TestDevice> device;
    if (const char* inherited = std::getenv(ROOT_OWNER)) {
        device = std::make_unique<plat2::TestDevice>(inherited);
    } else {
        device = std::make_unique<plat2::TestDevice>();
        // The program runs from \My Flash Disk\Orthelin, beside its device library.
        device->installDeviceLibrary(u"\\My Flash Disk\\Orthelin");
        setenv(ROOT_OWNER, device->root().c_str(), 1);
    }
    setenv("WINCE_ROOT", device->root().c_str(), 1);
    // The storage-card wait pauses 10 x 100 ms; the platform clock runs faster here.
    setenv("WINCE_TIME_SCALE", "50", 0);
    plat2::TestDevice::setProcessDevice(device.get());

    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            plat2::setFreshProcessChild(true);
    }
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int result = RUN_ALL_TESTS();
    plat2::TestDevice::setProcessDevice(nullptr);
    return result;
}
