// The cross-process tests share their device root with the probes they start, so that
// this process's windows and theirs are in one table.
#include <test_device_root.h>

#include <gtest/gtest.h>

#include "probe_run.h"

int main(int argc, char** argv)
{
    test_root::DeviceRoot root = test_root::DeviceRoot::forThisProgram([] { return xproc::probeRoot("wince-xp"); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
