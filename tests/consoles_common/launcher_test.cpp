// The thread launcher: start, count, the close event and the failures that leave nothing
// behind.
#include <windows.h>

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <wince/fault.h>
#include <wince/wait_testing.h>

#include "HelperThread.h"

namespace {

LONG liveCount()
{
    HelperThreadLockEnter();
    LONG count = g_helperThreadCount;
    HelperThreadLockLeave();
    return count;
}

struct Gate {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> ran { 0 };
    ~Gate() { CloseHandle(release); }
};

int waitAtGate(void* arg)
{
    auto* gate = static_cast<Gate*>(arg);
    gate->ran++;
    WaitForSingleObject(gate->release, INFINITE);
    return 0;
}

int returnAtOnce(void* arg)
{
    static_cast<std::atomic<int>*>(arg)->fetch_add(1);
    return 5;
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(liveCount(), 0); }
    void TearDown() override
    {
        wince::fault::clear();
        EXPECT_EQ(liveCount(), 0);
    }
    CHelperThreadLockOwner m_lock;
};

TEST_F(LauncherTest, RoutineThatReturnsAtOnceStillGivesAValidHandle)
{
    std::atomic<int> ran { 0 };
    HANDLE thread = StartHelperThread(returnAtOnce, &ran);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 1u) << "every launched thread ends with the trampoline's 1";
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(CloseHandle(thread)) << "the caller's handle is its own";
    WaitHelperThreads();
    EXPECT_EQ(liveCount(), 0);
}

TEST_F(LauncherTest, StarterReturnsOnlyOnceTheThreadRuns)
{
    Gate gate;
    HANDLE thread = StartHelperThread(waitAtGate, &gate);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(liveCount(), 1);
    EXPECT_EQ(WaitForSingleObject(thread, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(gate.release);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(gate.ran.load(), 1);
    CloseHandle(thread);
    WaitHelperThreads();
}

TEST_F(LauncherTest, WaitWithNoThreadReturnsAtOnce)
{
    auto waited = std::async(std::launch::async, [] { WaitHelperThreads(); });
    EXPECT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"THREAD_CLOSE_EVENT"), nullptr)
        << "the waiter's event is gone with it";
}

TEST_F(LauncherTest, WaitReturnsOnlyAfterEveryRoutineReturned)
{
    Gate first, second;
    HANDLE a = StartHelperThread(waitAtGate, &first);
    HANDLE b = StartHelperThread(waitAtGate, &second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(liveCount(), 2);
    auto waited = std::async(std::launch::async, [] { WaitHelperThreads(); });
    EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    SetEvent(first.release);
    ASSERT_EQ(WaitForSingleObject(a, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "one routine still runs";
    SetEvent(second.release);
    EXPECT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(liveCount(), 0);
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(LauncherTest, EndingSetsTheCloseEventWhileAWaiterHoldsIt)
{
    HANDLE waiter = CreateEventW(nullptr, FALSE, FALSE, u"THREAD_CLOSE_EVENT");
    ASSERT_NE(waiter, nullptr);
    std::atomic<int> ran { 0 };
    HANDLE thread = StartHelperThread(returnAtOnce, &ran);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(waiter, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(liveCount(), 0) << "the count drops before the event is set";
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(waiter);
}

struct Failure {
    const char* call;
    DWORD error;
};

void PrintTo(const Failure& c, std::ostream* os)
{
    *os << c.call;
}

class LauncherFailures : public LauncherTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(LauncherFailures, ReturnNullAndLeaveNothingBehind)
{
    std::atomic<int> ran { 0 };
    const unsigned threadsBefore = wince::wait_testing::liveThreads(); // earlier tests' may still be ending
    wince::fault::set(GetParam().call, 0, GetParam().error, 1);
    SetLastError(0);
    EXPECT_EQ(StartHelperThread(returnAtOnce, &ran), nullptr);
    EXPECT_EQ(liveCount(), 0);
    // No thread was left behind that could still run it.
    EXPECT_LE(wince::wait_testing::liveThreads(), threadsBefore);
    EXPECT_EQ(ran.load(), 0) << "the routine never runs";
    // The launcher works again once the platform does.
    HANDLE thread = StartHelperThread(returnAtOnce, &ran);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    WaitHelperThreads();
    EXPECT_EQ(ran.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LauncherFailures,
    ::testing::Values(Failure { "CreateThread", ERROR_NOT_ENOUGH_MEMORY }, Failure { "CreateEventW", ERROR_OUTOFMEMORY }),
    [](const auto& info) { return std::string(info.param.call); });

} // namespace
