// SALMutex: recursion, owner checks, the handle form and the scoped guard.
#include <salmutex.h>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include <wince/fault.h>
#include "salmutex_probe.h"
#include "wait_until.h"

namespace {

// True once another thread is blocked in `mutex.lock()` (within 10 s).
bool lockerBlocksOn(const SALMutex& mutex)
{
    return waitUntil([&] { return SALMutexProbe::blockedLockers(mutex) != 0; });
}

// One step of a script on the calling thread: lock or unlock, with the expected answer
// and the owner and depth after it.
struct Step {
    bool lock;
    BOOL result;
    bool ownedAfter;
    DWORD countAfter;
};
struct Script {
    const char* name;
    std::vector<Step> steps;
};

class SALMutexScript : public ::testing::TestWithParam<Script> {};

TEST_P(SALMutexScript, OwnerAndDepthFollowTheCalls)
{
    SALMutex mutex;
    const DWORD self = GetCurrentThreadId();
    for (const Step& step : GetParam().steps) {
        EXPECT_EQ(step.lock ? mutex.lock() : mutex.unlock(), step.result);
        EXPECT_EQ(mutex.ownerThread(), step.ownedAfter ? self : 0u);
        EXPECT_EQ(mutex.lockCount(), step.countAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, SALMutexScript,
    ::testing::Values(
        Script { "RecursiveLockNeedsAsManyUnlocks",
            { { true, TRUE, true, 1 }, { true, TRUE, true, 2 }, { false, TRUE, true, 1 }, { false, TRUE, false, 0 } } },
        Script { "UnlockOfFreeMutexFails", { { false, FALSE, false, 0 } } },
        Script { "ExtraUnlockFailsAndChangesNothing",
            { { true, TRUE, true, 1 }, { false, TRUE, false, 0 }, { false, FALSE, false, 0 }, { true, TRUE, true, 1 },
                { false, TRUE, false, 0 } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SALMutex, UnlockFromAnotherThreadFailsAndLeavesOwnerAndDepth)
{
    SALMutex mutex;
    ASSERT_TRUE(mutex.lock());
    ASSERT_TRUE(mutex.lock());
    const DWORD self = GetCurrentThreadId();
    BOOL foreignUnlock = TRUE;
    std::thread([&] { foreignUnlock = mutex.unlock(); }).join();
    EXPECT_FALSE(foreignUnlock);
    EXPECT_EQ(mutex.ownerThread(), self);
    EXPECT_EQ(mutex.lockCount(), 2u);
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(mutex.unlock());
}

TEST(SALMutex, HeldMutexKeepsOtherThreadsOut)
{
    SALMutex mutex;
    ASSERT_TRUE(mutex.lock());
    std::atomic<bool> entered { false };
    std::thread other([&] {
        mutex.lock();
        entered = true;
        mutex.unlock();
    });
    EXPECT_TRUE(lockerBlocksOn(mutex));
    EXPECT_FALSE(entered.load());
    EXPECT_TRUE(mutex.unlock());
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(mutex.ownerThread(), 0u);
}

TEST(SALMutex, CountsStayConsistentUnderContention)
{
    SALMutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                SALMutexLock outer(&mutex);
                SALMutexLock inner(&mutex); // recursion under contention
                ++counter;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_EQ(mutex.lockCount(), 0u);
}

// A mutex that is not valid answers FALSE. Destruction leaves that state too; here it is
// reached without destroying the object, by a handle form whose event cannot be made.
TEST(SALMutex, MutexThatIsNotValidAnswersFalse)
{
    wince::fault::set("CreateEventW", 0, ERROR_NOT_ENOUGH_MEMORY, 1);
    SALMutex mutex { SALMutex::HandleForm {} };
    wince::fault::clear();
    EXPECT_FALSE(mutex.isValid());
    EXPECT_FALSE(mutex.lock());
    EXPECT_FALSE(mutex.unlock());
}

bool lockAndReturnEarly(SALMutex* mutex, bool early)
{
    SALMutexLock guard(mutex);
    if (early)
        return mutex->lockCount() == 1;
    return false;
}

TEST(SALMutexLock, ReleasesWhenTheScopeEndsByReturn)
{
    SALMutex mutex;
    EXPECT_TRUE(lockAndReturnEarly(&mutex, true));
    EXPECT_EQ(mutex.lockCount(), 0u);
    EXPECT_EQ(mutex.ownerThread(), 0u);
    // Another thread can take it now.
    BOOL taken = FALSE;
    std::thread([&] {
        taken = mutex.lock();
        mutex.unlock();
    }).join();
    EXPECT_TRUE(taken);
}

TEST(SALMutexHandleForm, LockConsumesTheSignalAndUnlockRestoresIt)
{
    SALMutex mutex { SALMutex::HandleForm {} };
    ASSERT_TRUE(mutex.isValid());
    ASSERT_TRUE(mutex.lock());
    // Not recursive and without owner: a second locker waits until anyone unlocks.
    std::atomic<bool> entered { false };
    std::thread other([&] {
        mutex.lock();
        entered = true;
    });
    EXPECT_TRUE(lockerBlocksOn(mutex));
    EXPECT_FALSE(entered.load());
    EXPECT_TRUE(mutex.unlock());
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(mutex.ownerThread(), 0u);
    EXPECT_EQ(mutex.lockCount(), 0u);
    EXPECT_TRUE(mutex.unlock()); // released by a thread that never locked it
}

} // namespace
