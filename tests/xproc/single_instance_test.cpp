// The class library's single-instance rule, with real processes: on a Pocket PC or a
// Smartphone a second start of a program brings the running one's window forward and
// ends with -1; it waits for a first instance that has no window yet, and starts as a
// second instance when none comes. Elsewhere every start runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <wince/device_root.h>

#include "probe_run.h"
#include "wait_until.h"

namespace {

using xproc::Json;
using xproc::Probe;
using Clock = std::chrono::steady_clock;

// Waits until the probe has passed the single-instance rule (its InitInstance ran).
bool waitForInitInstance(const Probe& probe)
{
    return waitUntil([&] {
        for (const auto& line : probe.ctl({ "debug" }).lines)
            if (line["line"].asString() == "[Probe]InitInstance")
                return true;
        return false;
    }, 20000);
}

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(SingleInstance, ASecondStartBringsTheFirstAndItsLastActivePopupForwardAndEndsWithMinusOne)
{
    auto root = xproc::probeRoot("wince-si");
    Probe first(root, "first");
    ASSERT_TRUE(first.waitForWindow("Probe").isObject());
    // The dialog is topmost, "Probe other" is in front, "Probe popup" is the dialog's last
    // active popup.
    ASSERT_TRUE(first.ctl({ "click", "Probe", "1001" }).ok);
    ASSERT_TRUE(first.ctl({ "idle" }).ok);
    ASSERT_TRUE(first.window("Probe other")["foreground"].asBool());

    Probe second(root, "second");
    EXPECT_EQ(second.reap(), 255); // WinMain's -1
    EXPECT_EQ(wince::automation::Client(second.socket()).exitCode().lines.at(0)["exit_code"].asInt(), -1);
    ASSERT_TRUE(first.ctl({ "idle" }).ok);
    EXPECT_TRUE(first.window("Probe popup")["foreground"].asBool());
    EXPECT_TRUE(first.running());

    // The second start did not take the name away: a third start ends too.
    Probe third(root, "third");
    EXPECT_EQ(third.reap(), 255);
    first.ctl({ "close", "Probe other" });
    first.ctl({ "close", "Probe popup" });
    ASSERT_TRUE(first.ctl({ "close", "Probe" }).ok);
    EXPECT_EQ(first.reap(), 2);
}

TEST(SingleInstance, ASecondStartWaitsForTheFirstInstancesWindow)
{
    auto root = xproc::probeRoot("wince-si");
    Probe first(root, "first", { "PROBE_DELAY_MS=1500" });
    ASSERT_TRUE(waitForInitInstance(first));
    const auto started = Clock::now();
    Probe second(root, "second");
    EXPECT_EQ(second.reap(), 255);
    EXPECT_GE(msSince(started), 1000); // it found the window only once the first showed one
    EXPECT_TRUE(first.waitForWindow("Probe")["foreground"].asBool());
    ASSERT_TRUE(first.ctl({ "close", "Probe" }).ok);
    EXPECT_EQ(first.reap(), 2);
}

TEST(SingleInstance, AfterFortySearchesWithoutAWindowTheSecondStartRuns)
{
    auto root = xproc::probeRoot("wince-si");
    // Platform time runs 20 times faster: forty searches 250 ms apart take half a second.
    Probe first(root, "first", { "PROBE_DELAY_MS=400000", "WINCE_TIME_SCALE=20" });
    ASSERT_TRUE(waitForInitInstance(first));
    const auto started = Clock::now();
    Probe second(root, "second", { "WINCE_TIME_SCALE=20" });
    ASSERT_TRUE(second.waitForWindow("Probe").isObject());
    EXPECT_GE(msSince(started), 450);
    EXPECT_TRUE(first.running());
    EXPECT_FALSE(first.window("Probe").isObject());
    ASSERT_TRUE(second.ctl({ "close", "Probe" }).ok);
    EXPECT_EQ(second.reap(), 2);
}

// The search takes only windows of the same program: a window of another program that
// holds the name does not count.
TEST(SingleInstance, AnotherProgramsWindowIsNotTheRunningInstance)
{
    auto root = test_root::DeviceRoot::adopt(wince::root::path()); // this process's root
    HWND other = CreateWindowExW(0, u"STATIC", u"Not the probe", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    HANDLE name = CreateMutexW(nullptr, FALSE, u"/My Flash Disk/Probe/Probe.exe");
    ASSERT_NE(name, nullptr);
    Probe probe(root, "probe", { "WINCE_TIME_SCALE=20" });
    Json window = probe.waitForWindow("Probe");
    ASSERT_TRUE(window.isObject());
    EXPECT_TRUE(window["foreground"].asBool());
    ASSERT_TRUE(probe.ctl({ "close", "Probe" }).ok);
    EXPECT_EQ(probe.reap(), 2);
    EXPECT_TRUE(CloseHandle(name));
    EXPECT_TRUE(DestroyWindow(other));
}

TEST(SingleInstance, OnOtherPlatformsEveryStartRuns)
{
    for (const char* type : { "CEPC", "Jupiter" }) {
        SCOPED_TRACE(type);
        auto root = xproc::probeRoot("wince-si");
        root.setDeviceIniValue("platform", "type", type);
        Probe first(root, "first");
        ASSERT_TRUE(first.waitForWindow("Probe").isObject());
        Probe second(root, "second");
        ASSERT_TRUE(second.waitForWindow("Probe").isObject());
        EXPECT_TRUE(first.running());
        for (Probe* probe : { &first, &second }) {
            ASSERT_TRUE(probe->ctl({ "close", "Probe" }).ok);
            EXPECT_EQ(probe->reap(), 2);
        }
    }
}

TEST(SingleInstance, OnASmartphoneASecondStartEndsToo)
{
    auto root = xproc::probeRoot("wince-si");
    root.setDeviceIniValue("platform", "type", "Smartphone");
    Probe first(root, "first");
    ASSERT_TRUE(first.waitForWindow("Probe").isObject());
    Probe second(root, "second");
    EXPECT_EQ(second.reap(), 255);
    ASSERT_TRUE(first.ctl({ "close", "Probe" }).ok);
    EXPECT_EQ(first.reap(), 2);
}

} // namespace
