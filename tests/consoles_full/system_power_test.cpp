// Vantorel's power monitor run for real, driven by `system power`: which transitions
// restart the stack, the "Hint" box on the monitor's own thread, the stop while that box
// is open, a second instance's monitor, and a suspend while the user starts the stack.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "vantorel_run.h"
#include "wait_until.h"

namespace {

using vts::Call;
using vts::Device;
using vts::Vantorel;

const char* const kSuspend = "0x00200000";

void transition(const Vantorel& app, const std::string& flags)
{
    app.must({ "system", "power", flags });
}

// One of `system waits`: blocked, sections or threads.
long long systemWaits(const Vantorel& app, const char* what)
{
    return app.must({ "system", "waits" }).at(0)[what].asInt();
}

// The UnInit/Init pairs of the monitor since `mark`: calls made off the main dialog's thread.
std::vector<Call> monitorCalls(const Vantorel& app, unsigned long mark)
{
    std::vector<Call> calls;
    for (const auto& call : app.journal(mark))
        if (!call.callback && call.thread != app.mainThread())
            calls.push_back(call);
    return calls;
}

// Waits for the monitor's box, checks it and answers it; its text.
std::string answerHint(const Vantorel& app)
{
    auto open = app.waitForBoxes(1);
    if (open.size() != 1) {
        ADD_FAILURE() << open.size() << " boxes are open";
        return {};
    }
    EXPECT_EQ(open[0]["caption"].asString(), "Hint");
    EXPECT_TRUE(open[0]["owner"].isNull());
    EXPECT_NE(static_cast<unsigned long>(open[0]["thread"].asInt()), app.mainThread())
        << "the box runs on the monitor's thread";
    std::string text = open[0]["text"].asString();
    std::string box = open[0]["box"].asString();
    app.must({ "answer", box, "OK" });
    waitUntil(
        [&] {
            auto still = app.ctl().boxes(); // the program may end once the box is closed
            if (!still.ok)
                return true;
            for (const auto& line : still.lines)
                if (line["box"].asString() == box)
                    return false;
            return true;
        },
        10000);
    return text;
}

struct Transition {
    const char* what;
    std::string flags; // `system power` argument
    bool restarts;
};

void PrintTo(const Transition& c, std::ostream* os)
{
    *os << c.what;
}

class VantorelPowerTransition : public ::testing::TestWithParam<Transition> {};

// Each case is followed by a plain suspend, which the monitor reads after it: the
// restarts counted are the case's and that one's.
TEST_P(VantorelPowerTransition, OnlyAPlainSuspendRestartsTheStack)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    unsigned long mark = app.journalMark();
    transition(app, GetParam().flags);
    transition(app, kSuspend);
    const int restarts = GetParam().restarts ? 2 : 1;
    for (int i = 0; i < restarts; ++i)
        EXPECT_EQ(answerHint(app), "Init OK");
    app.idle();
    EXPECT_TRUE(app.boxes().empty());
    std::vector<std::string> expected;
    for (int i = 0; i < restarts; ++i) {
        expected.push_back("KAVREN_UnInit");
        expected.push_back("KAVREN_Init");
    }
    std::vector<std::string> names;
    for (const auto& call : monitorCalls(app, mark))
        names.push_back(call.name);
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(app.lineTexts().empty()) << "the main dialog's state is not the monitor's";
    EXPECT_EQ(app.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, VantorelPowerTransition,
    ::testing::Values(Transition { "Suspend", kSuspend, true },
                      // The lower 16 bits are not state bits.
                      Transition { "SuspendWithLowBits", "0x0020FFFF", true },
                      Transition { "SuspendWithOn", "0x00210000", false },
                      Transition { "SuspendWithIdle", "0x00300000", false },
                      Transition { "On", "0x00010000", false }, Transition { "Idle", "0x00100000", false },
                      Transition { "Off", "0x00020000", false }, Transition { "Resume", "resume", false }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(VantorelPowerMonitor, FailedRestartIsShownAndTheMonitorGoesOn)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.simOk("result Init 1");
    transition(app, kSuspend);
    EXPECT_EQ(answerHint(app), "Init Fail");
    app.simOk("result Init clear");
    transition(app, kSuspend);
    EXPECT_EQ(answerHint(app), "Init OK");
    EXPECT_EQ(app.quit(), 0);
}

// A stack that the monitor restarted is stopped when the console closes, whoever started
// it: the close's UnInit is held in the library to be seen from outside, on the main
// dialog's thread, once.
TEST(VantorelPowerMonitor, ClosingStopsAStackTheMonitorRestarted)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    transition(app, kSuspend);
    EXPECT_EQ(answerHint(app), "Init OK");
    unsigned long mark = app.journalMark();
    const unsigned long mainThread = app.mainThread();
    app.simOk("hold UnInit");
    // The caption's OK button: only the dialog's destruction stops the stack.
    app.post(app.mainDialog(), 1);
    ASSERT_TRUE(waitUntil([&] { return app.sim("held UnInit") == "ok 1"; }, 20000));
    std::vector<Call> calls = app.journal(mark);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "KAVREN_UnInit");
    EXPECT_EQ(calls[0].thread, mainThread);
    app.simOk("release UnInit");
    EXPECT_EQ(app.waitExit(), 0);
}

// Closing while the monitor's box is open: the stop request waits in the queue until the
// box is closed, and the console waits for the monitor (a bounded time) before it ends.
TEST(VantorelPowerMonitor, StopWhileTheBoxIsOpenEndsTheMonitorOnceTheBoxCloses)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    transition(app, kSuspend);
    ASSERT_EQ(app.waitForBoxes(1).size(), 1u);
    app.post(app.mainDialog(), 1030);
    ASSERT_TRUE(app.waitForWindowGone(102));
    EXPECT_EQ(app.waitExit(200), -2000) << "the console waits for its monitor";
    EXPECT_EQ(answerHint(app), "Init OK");
    EXPECT_EQ(app.waitExit(), 0);
}

TEST(VantorelPowerMonitor, ABoxLeftOpenDoesNotKeepTheConsoleForEver)
{
    Device device;
    device.timeScale = 50; // the console waits 5 platform seconds for its monitor
    Vantorel app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    transition(app, kSuspend);
    ASSERT_EQ(app.waitForBoxes(1).size(), 1u);
    app.post(app.mainDialog(), 1030);
    EXPECT_EQ(app.waitExit(), 0);
}

// Two instances on one device (a type of device where the class library lets a second one
// run): the second's monitor finds the queue taken and ends at once, and its close does
// not stop the first's.
TEST(VantorelPowerMonitor, SecondInstancesMonitorEndsAtOnceAndLeavesTheFirstsAlone)
{
    Device device;
    device.platformType = "CEDevice";
    Vantorel first(device);
    ASSERT_FALSE(first.waitForMainDialog().empty());
    Vantorel second(first, "second.sock");
    ASSERT_FALSE(second.waitForMainDialog().empty());

    // The same program in the same state, but for the first's monitor: the second has no
    // thread left that could read a transition.
    second.idle();
    first.idle();
    EXPECT_TRUE(waitUntil([&] { return systemWaits(second, "threads") == systemWaits(first, "threads") - 1; }, 20000));
    unsigned long mark = second.journalMark();
    transition(second, kSuspend);
    second.idle();
    EXPECT_TRUE(second.boxes().empty());
    EXPECT_TRUE(second.callsSince(mark).empty()) << "no monitor runs in the second instance";
    EXPECT_EQ(second.quit(), 0);

    transition(first, kSuspend);
    EXPECT_EQ(answerHint(first), "Init OK");
    EXPECT_EQ(first.quit(), 0);
}

// The restart goes through the stack's lock: a suspend while START's KAVREN_Init runs
// waits for it, so the stack is never stopped while it is being started.
TEST(VantorelPowerMonitor, SuspendWhileTheUserStartsTheStackWaitsForTheStart)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    unsigned long mark = app.journalMark();
    app.simOk("hold Init");
    app.post(app.mainDialog(), 1000);
    ASSERT_TRUE(waitUntil([&] { return app.sim("held Init") == "ok 1"; }, 20000));
    transition(app, kSuspend);
    // The monitor has read the transition and waits for the stack's lock.
    EXPECT_TRUE(waitUntil([&] { return systemWaits(app, "sections") == 1; }, 20000));
    EXPECT_EQ(app.callsSince(mark), std::vector<std::string> { "KAVREN_Init()" }) << "nothing while START's Init runs";
    app.simOk("release Init");
    EXPECT_EQ(answerHint(app), "Init OK");
    app.idle();
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });
    std::vector<Call> calls = app.journal(mark);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "KAVREN_Init");
    EXPECT_EQ(calls[0].thread, app.mainThread());
    std::vector<std::string> monitor;
    for (const auto& call : monitorCalls(app, mark))
        monitor.push_back(call.name);
    EXPECT_EQ(monitor, (std::vector<std::string> { "KAVREN_UnInit", "KAVREN_Init" }));
    EXPECT_EQ(app.quit(), 0);
}

} // namespace
