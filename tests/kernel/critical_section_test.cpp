// Critical sections under contention: exclusion, recursion by the owner only, try-enter.
#include <windows.h>
#include <wince/wait_testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Exercises one CRITICAL_SECTION from several threads, with a fresh section set up for each test
// and deleted after it. The tests cover a counter raised under nested entries, probes from a
// second thread while the owner unwinds, and a waiter parked until the owner leaves. Each extra
// thread is joined inside its test, because it uses the section and locals by reference.
class CriticalSectionTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeCriticalSection(&cs); }
    void TearDown() override { DeleteCriticalSection(&cs); }
    CRITICAL_SECTION cs;
};

TEST_F(CriticalSectionTest, ExcludesOtherThreadsAcrossNestedEntries)
{
    constexpr int threads = 4;
    constexpr int rounds = 20000;
    long counter = 0; // plain on purpose: only the section protects it
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                // Read at depth two and written back at depth one: if the inner leave released the
                // section, another thread could slip in between and an increment would be lost,
                // leaving the total under 4 * 20000 = 80000.
                const long seen = counter;
                LeaveCriticalSection(&cs);
                counter = seen + 1; // still held once
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(counter, long(threads) * rounds);
    EXPECT_EQ(cs.OwnerThread, 0u);
    EXPECT_EQ(cs.LockCount, 0u);
}

TEST_F(CriticalSectionTest, TryEnterFailsForOtherThreadsUntilTheLastLeave)
{
    auto tryFromOtherThread = [&] {
        BOOL entered = FALSE;
        // The probe needs its own thread, since the owner would simply enter again.
        std::thread([&] {
            entered = TryEnterCriticalSection(&cs);
            if (entered)
                LeaveCriticalSection(&cs);
        }).join();
        return entered;
    };
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_EQ(cs.LockCount, 2u);
    EXPECT_FALSE(tryFromOtherThread());
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.OwnerThread, GetCurrentThreadId());
    EXPECT_FALSE(tryFromOtherThread());
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.OwnerThread, 0u);
    EXPECT_TRUE(tryFromOtherThread());
    EXPECT_EQ(cs.OwnerThread, 0u);
}

TEST_F(CriticalSectionTest, WaiterEntersOnceTheOwnerLeaves)
{
    EnterCriticalSection(&cs);
    std::atomic<bool> entered { false };
    DWORD ownerSeen = 0;
    DWORD waiterId = 0;
    std::thread waiter([&] {
        waiterId = GetCurrentThreadId();
        EnterCriticalSection(&cs);
        ownerSeen = cs.OwnerThread;
        entered = true;
        LeaveCriticalSection(&cs);
    });
    // Without this the next check could pass merely because the waiter had not started yet.
    EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(&cs, 1, 10000));
    EXPECT_FALSE(entered.load()); // blocked while held
    LeaveCriticalSection(&cs);
    waiter.join();
    EXPECT_TRUE(entered.load());
    // The join orders the waiter's plain writes before these reads.
    EXPECT_EQ(ownerSeen, waiterId);
    EXPECT_EQ(cs.OwnerThread, 0u);
}

} // namespace
