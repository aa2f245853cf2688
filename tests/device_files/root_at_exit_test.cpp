// The device root stays readable while the process ends: a library thread still
// stopping (the power monitor) may ask for it after main has returned, while the exit
// handlers run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <wince/device_root.h>

namespace {

bool g_askRootAtExit = false;
std::string g_rootAtStart;

// Registered before anything reads the root, so it runs after the exit handlers that
// a root made on first use would have registered.
void askRootAtExit()
{
    if (g_askRootAtExit && wince::root::path().string() != g_rootAtStart)
        _exit(3);
}

const bool kAskRootAtExitRegistered = (std::atexit(askRootAtExit) == 0);

TEST(DeviceRootAtExit, IsStillTheRootAfterMainsStaticsAreGone)
{
    ASSERT_TRUE(kAskRootAtExitRegistered);
    EXPECT_EXIT(
        {
            g_rootAtStart = wince::root::path().string();
            g_askRootAtExit = true;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
