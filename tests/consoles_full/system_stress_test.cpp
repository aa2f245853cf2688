// Vantorel's stack stress test run for real, on a fast platform clock: the cycles and
// their log, a failing start, a stop during a sleep and while KAVREN_Init is held in the
// library (the dialog keeps handling messages, the button waits for the thread), a start
// refused while an earlier test's thread lives, and closing the dialog while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "vantorel_run.h"
#include "wait_until.h"

namespace {

using vts::Device;
using vts::Vantorel;

const int kTestTemplate = 136;
const int kList = 1041, kOnOff = 1042;

// The log of cycles `from` to `to`.
std::vector<std::string> cycles(int from, int to, const char* init = "Suc", const char* uninit = "Suc")
{
    std::vector<std::string> lines;
    for (int n = from; n <= to; ++n) {
        lines.push_back("Initing...");
        lines.push_back(std::string("Init ") + init + "(nCount = " + std::to_string(n) + ")");
        lines.push_back("Uninit...");
        lines.push_back(std::string("Uninit ") + uninit + "(nCount = " + std::to_string(n) + ")");
    }
    return lines;
}

class StressTest : public ::testing::Test {
protected:
    // The program on a clock `scale` times as fast, with the test dialog open.
    void open(int scale)
    {
        Device device;
        device.timeScale = scale;
        m_app = std::make_unique<Vantorel>(device);
        ASSERT_FALSE(m_app->waitForMainDialog().empty());
        openDialog();
    }
    void openDialog()
    {
        m_app->click(1034);
        m_test = m_app->waitForWindow(kTestTemplate);
        ASSERT_FALSE(m_test.empty());
    }
    std::vector<std::string> log() const { return m_app->lineTextsOf(m_test, kList); }
    // Threads the program started that have not ended (`system waits`).
    long long liveThreads() const { return m_app->must({ "system", "waits" }).at(0)["threads"].asInt(); }
    // Once the program is back to `threads`, the test's thread has ended: nothing more can come.
    bool waitForThreads(long long threads) const
    {
        return waitUntil([&] { return liveThreads() == threads; }, 20000);
    }
    std::string button() const { return m_app->textOf(m_test, kOnOff); }
    bool buttonEnabled() const { return m_app->enabledIn(m_test, kOnOff); }
    bool waitForLines(size_t count, int timeoutMs = 20000) const
    {
        return waitUntil([&] { return log().size() >= count; }, timeoutMs);
    }
    // Idle: "OnOff" and usable again.
    bool waitForIdle(int timeoutMs = 20000) const
    {
        return waitUntil([&] { return button() == "OnOff" && buttonEnabled(); }, timeoutMs);
    }
    bool waitForHeldInit() const
    {
        return waitUntil([&] { return m_app->sim("held Init") == "ok 1"; }, 20000);
    }
    // Init and UnInit since `mark`, with the thread that made each.
    std::vector<vts::Call> stackCalls(unsigned long mark) const
    {
        std::vector<vts::Call> calls;
        for (const auto& call : m_app->journal(mark))
            if (!call.callback && (call.name == "KAVREN_Init" || call.name == "KAVREN_UnInit"))
                calls.push_back(call);
        return calls;
    }

    std::unique_ptr<Vantorel> m_app;
    std::string m_test;
};

TEST_F(StressTest, CyclesUntilCancleThenTheRunningCycleEndsWithItsUnInit)
{
    open(20);
    EXPECT_EQ(m_app->window(m_test)["caption"].asString(), "TestDialog");
    EXPECT_EQ(button(), "OnOff");
    EXPECT_TRUE(log().empty());
    unsigned long mark = m_app->journalMark();
    const long long threads = liveThreads();
    m_app->clickIn(m_test, kOnOff);
    EXPECT_EQ(button(), "Cancle");
    ASSERT_TRUE(waitForLines(9));
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForIdle());
    std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size() % 4, 0u) << "the last cycle finished";
    int ran = static_cast<int>(lines.size() / 4);
    EXPECT_GE(ran, 3);
    EXPECT_EQ(lines, cycles(1, ran));
    // Every start and stop came from the test's one thread, in turn.
    std::vector<vts::Call> calls = stackCalls(mark);
    ASSERT_EQ(calls.size(), static_cast<size_t>(2 * ran));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].name, i % 2 ? "KAVREN_UnInit" : "KAVREN_Init") << i;
        EXPECT_EQ(calls[i].thread, calls[0].thread);
    }
    EXPECT_NE(calls[0].thread, m_app->mainThread());
    ASSERT_TRUE(waitForThreads(threads));
    m_app->idle();
    EXPECT_EQ(log().size(), lines.size()) << "no cycle after the stop";

    // A new test starts again from 1, below the old log.
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForLines(lines.size() + 4));
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForIdle());
    std::vector<std::string> again = log();
    ASSERT_GE(again.size(), lines.size() + 4);
    EXPECT_EQ(std::vector<std::string>(again.begin() + static_cast<long>(lines.size()), again.begin() + static_cast<long>(lines.size()) + 4),
              cycles(1, 1));
    m_app->close(m_test);
    EXPECT_EQ(m_app->quit(), 0);
}

TEST_F(StressTest, FailingStartIsLoggedAndTheCycleStillStops)
{
    open(20);
    m_app->simOk("result Init 1");
    unsigned long mark = m_app->journalMark();
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForLines(8));
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForIdle());
    std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size() % 4, 0u);
    // The stack never started, so its stop fails too.
    EXPECT_EQ(lines, cycles(1, static_cast<int>(lines.size() / 4), "Fail", "Fail"));
    EXPECT_EQ(stackCalls(mark).size(), lines.size() / 2);
    m_app->close(m_test);
    EXPECT_EQ(m_app->quit(), 0);
}

TEST_F(StressTest, CancleDuringASleepFinishesThatCycleOnly)
{
    open(4); // the sleeps take half a second
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForLines(2)); // "Init Suc(nCount = 1)": the thread sleeps
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(log(), cycles(1, 1));
    m_app->close(m_test);
    EXPECT_EQ(m_app->quit(), 0);
}

// While the stop waits for the thread, the dialog keeps handling messages (a library
// event reaches the main dialog meanwhile) and the button waits, disabled.
TEST_F(StressTest, CancleWhileInitIsHeldKeepsTheProgramAliveUntilTheThreadEnds)
{
    Device device;
    device.timeScale = 5; // the stop waits up to 6 seconds
    m_app = std::make_unique<Vantorel>(device);
    ASSERT_FALSE(m_app->waitForMainDialog().empty());
    m_app->click(1000); // the connection callback is registered
    openDialog();
    m_app->simOk("hold Init");
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForHeldInit());
    m_app->clickIn(m_test, kOnOff);
    EXPECT_EQ(button(), "Cancle");
    EXPECT_FALSE(buttonEnabled());
    m_app->simOk("fire connect 1 06:05:04:03:02:01 1 wait");
    EXPECT_TRUE(waitUntil([&] { return m_app->caption() == "Connect  with Phone One And service is HF"; }, 3000));
    EXPECT_EQ(log(), std::vector<std::string> { "Initing..." });
    m_app->simOk("release Init");
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(log(), cycles(1, 1));
    m_app->close(m_test);
    EXPECT_EQ(m_app->quit(), 0);
}

// The stop waits 30 seconds at most; the button comes back only with the thread's end.
TEST_F(StressTest, AfterTheStopsLimitTheButtonWaitsForTheThread)
{
    open(100); // 30 seconds are 300 ms
    m_app->simOk("hold Init");
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForHeldInit());
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitUntil([&] { return button() == "OnOff"; }, 20000));
    EXPECT_FALSE(buttonEnabled()) << "the thread still runs";
    m_app->simOk("release Init");
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(log(), cycles(1, 1));
    // On this clock a running test posts a line every few milliseconds, so the program is
    // never idle for long: the start is posted and seen on the button.
    m_app->post(m_test, kOnOff);
    ASSERT_TRUE(waitUntil([&] { return button() == "Cancle"; }, 20000));
    ASSERT_TRUE(waitForLines(6));
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForIdle());
    std::vector<std::string> lines = log();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 6),
              (std::vector<std::string> { "Initing...", "Init Suc(nCount = 1)" }));
    m_app->close(m_test);
    EXPECT_EQ(m_app->quit(), 0);
}

// A dialog closed while its test's thread is held leaves the thread behind; a new
// dialog's start is refused until that thread has ended, and the old thread's lines go
// nowhere.
TEST_F(StressTest, StartIsRefusedWhileAnEarlierTestsThreadLives)
{
    open(100);
    m_app->simOk("hold Init");
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForHeldInit());
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitUntil([&] { return button() == "OnOff"; }, 20000));
    m_app->close(m_test);
    ASSERT_TRUE(m_app->waitForWindowGone(kTestTemplate));

    openDialog();
    EXPECT_TRUE(buttonEnabled());
    unsigned long mark = m_app->journalMark();
    m_app->clickIn(m_test, kOnOff);
    EXPECT_EQ(button(), "OnOff");
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(m_app->callsSince(mark).empty());
    EXPECT_EQ(m_app->sim("held Init"), "ok 1");

    m_app->simOk("release Init");
    // The held Init was journaled before the mark; the old thread's UnInit ends its cycle.
    ASSERT_TRUE(waitUntil([&] { return stackCalls(mark).size() == 1; }, 20000));
    EXPECT_EQ(stackCalls(mark)[0].name, "KAVREN_UnInit");
    EXPECT_TRUE(log().empty()) << "the old thread's lines go nowhere";
    // Once the old thread has ended, OnOff starts a test of this dialog. Its Init is held
    // until the start is seen, so the program is idle after each press.
    m_app->simOk("hold Init");
    ASSERT_TRUE(waitUntil(
        [&] {
            if (button() == "OnOff")
                m_app->clickIn(m_test, kOnOff);
            return button() == "Cancle";
        },
        20000));
    ASSERT_TRUE(waitForHeldInit());
    m_app->simOk("release Init");
    ASSERT_TRUE(waitForLines(2));
    EXPECT_EQ(log()[0], "Initing...");
    EXPECT_EQ(log()[1], "Init Suc(nCount = 1)");
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForIdle());
    m_app->close(m_test);
    EXPECT_EQ(m_app->quit(), 0);
}

// Closing the dialog stops its test first; nothing is called once it is gone.
TEST_F(StressTest, ClosingWhileRunningStopsTheTestFirst)
{
    open(20);
    unsigned long mark = m_app->journalMark();
    const long long threads = liveThreads();
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForLines(5));
    m_app->close(m_test);
    ASSERT_TRUE(m_app->waitForWindowGone(kTestTemplate));
    std::vector<vts::Call> calls = stackCalls(mark);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().name, "KAVREN_UnInit");
    ASSERT_TRUE(waitForThreads(threads));
    EXPECT_EQ(stackCalls(mark).size(), calls.size());
    EXPECT_TRUE(m_app->window(m_app->mainDialog())["enabled"].asBool());
    EXPECT_EQ(m_app->quit(), 0);
}

// A close that comes while the stop waits is kept until the stop is over.
TEST_F(StressTest, ClosingWhileStoppingClosesOnceTheThreadHasEnded)
{
    open(5);
    m_app->simOk("hold Init");
    m_app->clickIn(m_test, kOnOff);
    ASSERT_TRUE(waitForHeldInit());
    m_app->clickIn(m_test, kOnOff);
    m_app->close(m_test);
    EXPECT_FALSE(m_app->window(m_test).isNull()) << "the dialog waits for its test";
    m_app->simOk("release Init");
    ASSERT_TRUE(m_app->waitForWindowGone(kTestTemplate));
    EXPECT_EQ(m_app->quit(), 0);
}

} // namespace
