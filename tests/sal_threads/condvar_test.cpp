// SALCondVar: FIFO wake-ups, lost signals, time-outs and the race of a time-out with a signal.
#include "wait_until.h"
#include "salmutex_probe.h"

#include <salthreadcommon.h>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include <wince/wait_testing.h>

namespace {

// Waiters that record the order in which they woke, under the caller's mutex.
class CondVarTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto& t : m_threads)
            t.join();
    }

    // Starts a waiter and returns once it is queued.
    void startWaiter(int id, DWORD timeoutMs, std::atomic<int>* result = nullptr)
    {
        const int queuedBefore = m_condition.waiterCount();
        m_threads.emplace_back([this, id, timeoutMs, result] {
            m_mutex.lock();
            const BOOL woken = m_condition.wait(&m_mutex, timeoutMs);
            m_woken.push_back(woken ? id : -id);
            m_mutex.unlock();
            if (result)
                result->store(woken);
        });
        ASSERT_TRUE(waitUntil([&] { return m_condition.waiterCount() == queuedBefore + 1; }));
    }

    std::vector<int> woken()
    {
        SALMutexLock guard(&m_mutex);
        return m_woken;
    }

    SALMutex m_mutex;
    SALCondVar m_condition;
    std::vector<int> m_woken;
    std::vector<std::thread> m_threads;
};

TEST_F(CondVarTest, ThreeWaitersWakeInTheOrderTheyWaitedOnePerSignal)
{
    for (int id = 1; id <= 3; ++id)
        startWaiter(id, INFINITE);
    for (int signals = 1; signals <= 3; ++signals) {
        EXPECT_TRUE(m_condition.signal());
        EXPECT_EQ(m_condition.waiterCount(), 3 - signals); // one record taken per signal
        ASSERT_TRUE(waitUntil([&] { return woken().size() == static_cast<size_t>(signals); }));
    }
    EXPECT_EQ(woken(), (std::vector<int> { 1, 2, 3 }));
}

TEST_F(CondVarTest, SignalWithNobodyWaitingIsLost)
{
    EXPECT_TRUE(m_condition.signal());
    std::atomic<int> result { -1 };
    startWaiter(1, 50, &result); // a later wait is not woken by it
    ASSERT_TRUE(waitUntil([&] { return result.load() != -1; }));
    EXPECT_EQ(result.load(), FALSE);

    startWaiter(2, INFINITE); // and one without time-out blocks until the next signal
    // The only thread that can block now: the second waiter, on its event.
    EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(1, 10000));
    EXPECT_EQ(woken(), (std::vector<int> { -1 }));
    EXPECT_TRUE(m_condition.signal());
    ASSERT_TRUE(waitUntil([&] { return woken().size() == 2; }));
    EXPECT_EQ(woken(), (std::vector<int> { -1, 2 }));
}

TEST_F(CondVarTest, TimeOutLeavesNoRecordAndItsEventGoesBackToThePool)
{
    m_mutex.lock();
    EXPECT_FALSE(m_condition.wait(&m_mutex, 10));
    EXPECT_EQ(m_mutex.lockCount(), 1u); // the caller holds the mutex again
    m_mutex.unlock();
    EXPECT_EQ(m_condition.waiterCount(), 0);
    EXPECT_EQ(m_condition.spareCount(), 1);

    // A stale record would swallow this signal; the new waiter gets it.
    startWaiter(7, INFINITE);
    EXPECT_EQ(m_condition.spareCount(), 0); // the pooled event is reused
    EXPECT_TRUE(m_condition.signal());
    ASSERT_TRUE(waitUntil([&] { return woken().size() == 1; }));
    EXPECT_EQ(woken(), (std::vector<int> { 7 }));
    EXPECT_EQ(m_condition.spareCount(), 1);
}

TEST_F(CondVarTest, PoolKeepsAtMostTwoEvents)
{
    for (int id = 1; id <= 3; ++id)
        startWaiter(id, INFINITE);
    for (int i = 0; i < 3; ++i)
        m_condition.signal();
    ASSERT_TRUE(waitUntil([&] { return woken().size() == 3; }));
    for (auto& t : m_threads)
        t.join();
    m_threads.clear();
    EXPECT_EQ(m_condition.spareCount(), 2);
}

// The waiter's time-out expires while the test holds the mutex, so the waiter cannot look at
// its record yet; the signal then takes the record and sets the event. The waiter reports
// the signal, and the event (set after its wait gave up) must not wake the next waiter.
TEST_F(CondVarTest, TimeOutThatRacesASignalReportsTheSignal)
{
    std::atomic<int> result { -1 };
    startWaiter(1, 50, &result);
    m_mutex.lock();
    // The waiter takes the mutex again only once its wait has ended, and no signal came.
    EXPECT_TRUE(waitUntil([&] { return SALMutexProbe::blockedLockers(m_mutex) == 1; })) << "the 50 ms wait has timed out";
    EXPECT_EQ(m_condition.waiterCount(), 1); // the record is still queued
    EXPECT_TRUE(m_condition.signal());
    EXPECT_EQ(m_condition.waiterCount(), 0);
    m_mutex.unlock();
    ASSERT_TRUE(waitUntil([&] { return result.load() != -1; }));
    EXPECT_EQ(result.load(), TRUE);
    EXPECT_EQ(m_condition.spareCount(), 0); // the set event was closed, not pooled

    std::atomic<int> next { -1 };
    startWaiter(2, 100, &next); // no signal for this one: it must time out
    ASSERT_TRUE(waitUntil([&] { return next.load() != -1; }));
    EXPECT_EQ(next.load(), FALSE);
    EXPECT_EQ(woken(), (std::vector<int> { 1, -2 }));
}

TEST(CondVar, WaitReleasesOnlyOneLevelOfARecursiveMutex)
{
    SALMutex mutex;
    SALCondVar condition;
    mutex.lock();
    mutex.lock();
    std::atomic<bool> entered { false };
    std::thread other([&] {
        mutex.lock(); // held one level deeper by the waiter: blocks until it unlocks twice
        entered = true;
        mutex.unlock();
    });
    EXPECT_FALSE(condition.wait(&mutex, 30));
    EXPECT_FALSE(entered.load());
    EXPECT_EQ(mutex.lockCount(), 2u);
    mutex.unlock();
    mutex.unlock();
    other.join();
    EXPECT_TRUE(entered.load());
}

} // namespace
