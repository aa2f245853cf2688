// SALThread: the start and stop handshakes, a stop request that outlives its run, the
// priority table and the check of the base destructor.
#include "wait_until.h"

#include <salthreadcommon.h>

#include <wince/debug.h>
#include <wince/fault.h>
#include <wince/wait_testing.h>

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// A body that reports what it saw and ends when asked, or at once when `runs` is false.
class ProbeThread : public SALThread {
public:
    explicit ProbeThread(int priority = 4, bool runs = true)
        : SALThread(0x11, 0x5A17, priority)
        , m_runs(runs)
    {
    }
    ~ProbeThread() override { stop(TRUE); }

    std::atomic<int> executions { 0 };
    std::atomic<bool> stopSeenAtEntry { false }; // by the last run
    std::atomic<int> prioritySeen { -1 };
    std::atomic<DWORD> idSeen { 0 };
    std::atomic<bool> release { true }; // the body holds back its end until this is set
    std::atomic<bool> stopSeen { false }; // the body has left its loop and holds back its end
    std::atomic<bool> finished { false };

protected:
    void execute() override
    {
        stopSeenAtEntry = stopRequested();
        ++executions;
        prioritySeen = GetThreadPriority(GetCurrentThread());
        idSeen = GetCurrentThreadId();
        while (m_runs && !stopRequested())
            Sleep(1);
        stopSeen = true;
        while (!release.load())
            Sleep(1);
        finished = true;
    }

private:
    const bool m_runs;
};

TEST(SALThread, StartReturnsOnceTheBodyRunsAndStopJoinsIt)
{
    ProbeThread thread;
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getTag(), 0x5A17u);
    ASSERT_TRUE(thread.start());
    EXPECT_TRUE(thread.isRunning()); // the start handshake
    ASSERT_TRUE(waitUntil([&] { return thread.idSeen.load() != 0; }));
    EXPECT_EQ(thread.idSeen.load(), thread.threadId());
    EXPECT_EQ(thread.executions.load(), 1);
    EXPECT_TRUE(thread.stop(TRUE));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_TRUE(thread.finished.load());
}

TEST(SALThread, StartOnARunningObjectFailsAndCreatesNoThread)
{
    ProbeThread thread;
    ASSERT_TRUE(thread.start());
    const DWORD id = thread.threadId();
    EXPECT_FALSE(thread.start());
    EXPECT_EQ(thread.threadId(), id);
    EXPECT_TRUE(thread.stop(TRUE));
    EXPECT_EQ(thread.executions.load(), 1);
}

TEST(SALThread, StopWithoutWaitOnlyAsks)
{
    ProbeThread thread;
    thread.release = false;
    ASSERT_TRUE(thread.start());
    EXPECT_TRUE(thread.stop(FALSE));
    EXPECT_TRUE(waitUntil([&] { return thread.stopSeen.load(); }));
    EXPECT_TRUE(thread.isRunning()); // the body saw the request but holds back its end
    EXPECT_FALSE(thread.finished.load());
    thread.release = true;
    ASSERT_TRUE(waitUntil([&] { return !thread.isRunning(); }));
    EXPECT_TRUE(thread.finished.load());
    EXPECT_TRUE(thread.stop(TRUE)); // joins the ended thread at once
}

TEST(SALThread, StopWithWaitWaitsForTheBodyToEnd)
{
    ProbeThread thread;
    thread.release = false;
    ASSERT_TRUE(thread.start());
    std::atomic<bool> stopped { false };
    std::thread stopper([&] {
        thread.stop(TRUE);
        stopped = true;
    });
    // The body polls without blocking: the stopper is the only thread that can block.
    EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(1, 10000));
    EXPECT_FALSE(stopped.load());
    thread.release = true;
    stopper.join();
    EXPECT_TRUE(thread.finished.load());
    EXPECT_FALSE(thread.isRunning());
}

TEST(SALThread, StopAfterTheBodyEndedReturnsAtOnce)
{
    ProbeThread thread(4, false);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(waitUntil([&] { return !thread.isRunning(); }));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(thread.stop(TRUE));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

// A stop request is never withdrawn: a body started after it sees it at once and ends by
// itself. An ended thread nobody joined is joined by the next start.
TEST(SALThread, AStopRequestOutlivesTheRunItWasMadeFor)
{
    struct Case {
        const char* what;
        bool bodyRuns; // until stopped, else it ends at once
        std::function<void(ProbeThread&)> before;
        int runs; // bodies run in all once the object was started again
        bool stopSeen;
    };
    const Case cases[] = {
        { "a body that ended by itself", false,
            [](ProbeThread& t) {
                ASSERT_TRUE(t.start());
                ASSERT_TRUE(waitUntil([&] { return !t.isRunning(); }));
            },
            2, false },
        { "a stopped thread", true,
            [](ProbeThread& t) {
                ASSERT_TRUE(t.start());
                ASSERT_TRUE(t.stop(TRUE));
            },
            2, true },
        { "a stop asked for before the first start", true, [](ProbeThread& t) { ASSERT_TRUE(t.stop(FALSE)); }, 1, true },
    };
    for (const Case& c : cases) {
        ProbeThread thread(4, c.bodyRuns);
        c.before(thread);
        ASSERT_TRUE(thread.start()) << c.what;
        ASSERT_TRUE(waitUntil([&] { return thread.executions.load() == c.runs; })) << c.what;
        EXPECT_EQ(thread.stopSeenAtEntry.load(), c.stopSeen) << c.what;
        if (c.stopSeen) {
            EXPECT_TRUE(waitUntil([&] { return !thread.isRunning(); })) << c.what << ": ends without another stop";
        }
        EXPECT_TRUE(thread.stop(TRUE)) << c.what;
        EXPECT_EQ(thread.executions.load(), c.runs) << c.what;
    }
}

TEST(SALThread, StopOfAnObjectNeverStartedReturnsTrue)
{
    ProbeThread thread;
    EXPECT_TRUE(thread.stop(TRUE));
    EXPECT_TRUE(thread.stop(FALSE));
}

TEST(SALThread, FailedCreationLeavesTheObjectIdle)
{
    ProbeThread thread;
    wince::fault::set("CreateThread", 0, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_FALSE(thread.start());
    wince::fault::clear();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.executions.load(), 0);
    ASSERT_TRUE(thread.start());
    EXPECT_TRUE(thread.stop(TRUE));
}

struct PriorityCase {
    int level;
    int platform;
};
class SALThreadPriority : public ::testing::TestWithParam<PriorityCase> { };

TEST_P(SALThreadPriority, LevelMapsToThePlatformPriority)
{
    EXPECT_EQ(SALThread::platformPriority(GetParam().level), GetParam().platform);
    ProbeThread thread(GetParam().level);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(waitUntil([&] { return thread.prioritySeen.load() != -1; }));
    EXPECT_EQ(thread.prioritySeen.load(), GetParam().platform); // set before the body runs
    EXPECT_TRUE(thread.setPriority());
    EXPECT_TRUE(thread.stop(TRUE));
}

INSTANTIATE_TEST_SUITE_P(Table, SALThreadPriority,
    ::testing::Values(PriorityCase { 1, THREAD_PRIORITY_TIME_CRITICAL }, PriorityCase { 2, THREAD_PRIORITY_HIGHEST },
        PriorityCase { 3, THREAD_PRIORITY_ABOVE_NORMAL }, PriorityCase { 4, THREAD_PRIORITY_NORMAL },
        PriorityCase { 5, THREAD_PRIORITY_BELOW_NORMAL }, PriorityCase { 6, THREAD_PRIORITY_LOWEST },
        PriorityCase { 7, THREAD_PRIORITY_IDLE }, PriorityCase { 0, THREAD_PRIORITY_NORMAL },
        PriorityCase { 9, THREAD_PRIORITY_NORMAL }, PriorityCase { -1, THREAD_PRIORITY_NORMAL }),
    [](const ::testing::TestParamInfo<PriorityCase>& info) {
        return "level_" + std::to_string(info.param.level < 0 ? 100 - info.param.level : info.param.level);
    });

// A body that touches nothing of its derived object, so that the base destructor's stop can
// be watched: the derived destructor "forgets" to stop.
std::atomic<bool> g_careless_entered { false };
std::atomic<bool> g_careless_ended { false };
std::atomic<bool> g_careless_waited_for { false };
class CarelessThread : public SALThread {
public:
    CarelessThread()
        : SALThread(0, 0, 4)
    {
    }

protected:
    void execute() override
    {
        g_careless_entered = true;
        while (!stopRequested())
            Sleep(1);
        // Still running when the base destructor starts waiting: it is the only other thread.
        g_careless_waited_for = wince::wait_testing::waitForBlockedWaiters(1, 10000);
        g_careless_ended = true;
    }
};

const std::u16string BASE_STOP_LINE = u"SALThread::~SALThread(): thread not stopped by its owner, stopping it now";

TEST(SALThread, BaseDestructorStopsAThreadItsOwnerLeftRunning)
{
    wince::debug::clear();
    auto* thread = new CarelessThread;
    ASSERT_TRUE(thread->start());
    ASSERT_TRUE(waitUntil([] { return g_careless_entered.load(); })); // inside its body
    delete thread;
    EXPECT_TRUE(g_careless_waited_for.load());
    EXPECT_TRUE(g_careless_ended.load()); // ended before the object went
    EXPECT_NE(wince::debug::text().find(BASE_STOP_LINE), std::u16string::npos);
}

// The body ended by itself but nobody joined the thread: the base destructor joins it.
class UnjoinedThread : public SALThread {
public:
    UnjoinedThread()
        : SALThread(0, 0, 4)
    {
    }

protected:
    void execute() override { }
};

TEST(SALThread, BaseDestructorJoinsAThreadItsOwnerNeverStopped)
{
    wince::debug::clear();
    auto* thread = new UnjoinedThread;
    ASSERT_TRUE(thread->start());
    ASSERT_TRUE(waitUntil([&] { return !thread->isRunning(); }));
    delete thread;
    EXPECT_NE(wince::debug::text().find(BASE_STOP_LINE), std::u16string::npos);
}

TEST(SALThread, OwnerThatStopsLeavesTheBaseDestructorQuiet)
{
    wince::debug::clear();
    {
        ProbeThread thread;
        ASSERT_TRUE(thread.start());
    }
    {
        ProbeThread ended(4, false);
        ASSERT_TRUE(ended.start());
        ASSERT_TRUE(waitUntil([&] { return !ended.isRunning(); }));
    }
    EXPECT_EQ(wince::debug::text().find(BASE_STOP_LINE), std::u16string::npos);
}

} // namespace
