// Runs the tests on a device root of their own. Fresh-process children (death tests)
// run this program again and inherit the parent's root.
#include "test_device.h"
#include "test_support.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    tamrix_test::TestDevice device(test_root::DeviceRoot::forThisProgram([] {
        tamrix_test::TestDevice made;
        // The program runs from \My Flash Disk\Orthelin, beside its device library.
        made.installDeviceLibrary(u"\\My Flash Disk\\Orthelin");
        return made.release();
    }));
    // The storage-card wait pauses 10 x 100 ms; the platform clock runs faster here.
    setenv("WINCE_TIME_SCALE", "50", 0);
    tamrix_test::TestDevice::setProcessDevice(&device);

    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            tamrix_test::setFreshProcessChild(true);
    }
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int result = RUN_ALL_TESTS();
    tamrix_test::TestDevice::setProcessDevice(nullptr);
    return result;
}
