// The renderer's tests run in one process on a copy of the sample device (its landscape
// display), named before the platform first reads WINCE_ROOT.
#include <test_device_root.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    test_root::DeviceRoot root
        = test_root::DeviceRoot::forThisProgram([] { return test_root::DeviceRoot::sample("wince-display"); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
