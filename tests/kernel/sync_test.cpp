// Conformance of handles, events, mutexes, waits, threads and the platform clock.
#include <windows.h>

#include <atomic>
#include <gtest/gtest.h>
#include <wince/fault.h>
#include <wince/wait_testing.h>
#include <vector>

namespace {

// Pins down the results and last errors of the kernel calls for handles, events, mutexes, waits,
// threads, critical sections and interlocked operations, along with fault injection and the debug
// channel. Most tests create their objects, drive them through a short sequence and close them
// again, so the order of calls inside a test matters: each expectation builds on the state left by
// the line before. Zero timeouts are used to poll an object's state without blocking. Where a
// second thread takes part, the test waits for it to end before reading its results.
TEST(Handles, StaleHandleFailsWithInvalidHandle)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
}

TEST(Handles, ValuesAreNeverReused)
{
    std::vector<HANDLE> seen;
    for (int i = 0; i < 50; ++i) {
        HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        // Each handle is closed before the next is created, which is when an allocator that
        // recycles values would hand the same one out again.
        for (HANDLE old : seen)
            ASSERT_NE(h, old);
        seen.push_back(h);
        CloseHandle(h);
    }
}

TEST(Events, NamedEventsShareOneObject)
{
    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, u"THREAD_CLOSE_EVENT_TEST");
    ASSERT_NE(first, nullptr);
    // A successful create still reports through the last error whether the name was new, so it is
    // read before any other call can change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateEventW(nullptr, TRUE, TRUE, u"THREAD_CLOSE_EVENT_TEST");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(first, second);
    // The second create's initial state is ignored for an existing event.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    SetEvent(first);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"THREAD_CLOSE_EVENT_TEST");
    EXPECT_NE(opened, nullptr);
    CloseHandle(first);
    CloseHandle(second);
    CloseHandle(opened);
    // The name lives as long as some handle to the event does. With the three handles closed it is
    // gone, and opening it no longer finds anything.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"THREAD_CLOSE_EVENT_TEST"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Events, NameHeldByAnotherKindFails)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"shared-name");
    ASSERT_NE(mutex, nullptr);
    // Events and mutexes share one namespace, so the name is found but belongs to an object of the
    // wrong kind.
    EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"shared-name"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(mutex);
}

// What a second zero-timeout wait returns for an event created signalled: a manual-reset one is
// still set, while the first wait used up the signal of an auto-reset one.
struct ResetCase {
    BOOL manual;
    DWORD secondWait;
};
class EventReset : public ::testing::TestWithParam<ResetCase> {};
TEST_P(EventReset, SignalIsConsumedOnlyByAutoReset)
{
    HANDLE event = CreateEventW(nullptr, GetParam().manual, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), GetParam().secondWait);
    // For the auto-reset case the event is already clear here, and resetting it again still
    // succeeds.
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}
INSTANTIATE_TEST_SUITE_P(Kinds, EventReset, ::testing::Values(ResetCase { TRUE, WAIT_OBJECT_0 }, ResetCase { FALSE, WAIT_TIMEOUT }));

TEST(Events, PulseFailsLoudly)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_FALSE(EventModify(event, EVENT_PULSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // A known but unsupported request and an unknown one give different errors, so callers can
    // tell them apart.
    EXPECT_FALSE(EventModify(event, 99));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(event);
}

// Returns without releasing the mutex, which is how the test gets an abandoned one. The code 7
// tells the test that the wait was granted normally; 8 stands for any other outcome.
DWORD holdMutex(LPVOID parameter)
{
    HANDLE mutex = static_cast<HANDLE>(parameter);
    return WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0 ? 7 : 8; // ends owning it
}

TEST(Mutexes, RecursionOwnershipAndAbandonment)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // recursive for its owner
    // Creation with initial ownership counts once and the wait above once more, so exactly two
    // releases succeed and the third finds no owner.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    HANDLE thread = CreateThread(nullptr, 0, holdMutex, mutex, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    // WAIT_ABANDONED still grants ownership, which is why the release that follows succeeds.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(thread);
    CloseHandle(mutex);
}

TEST(Mutexes, NamedMutexReportsExisting)
{
    HANDLE a = CreateMutexW(nullptr, FALSE, u"wince_organiseMemory_test");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE b = CreateMutexW(nullptr, TRUE, u"wince_organiseMemory_test");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(ReleaseMutex(b)); // bInitialOwner ignored for an existing mutex
    CloseHandle(a);
    CloseHandle(b);
}

TEST(Waits, MultipleObjectsAnyAndAll)
{
    HANDLE events[3];
    for (auto& e : events)
        e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(events[2]);
    // The result carries the index of the signalled event, here 2. The events are manual-reset, so
    // this wait leaves it set and the wait for all three needs only events 0 and 1 to be added.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(events[0]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_OBJECT_0);
    // A count of zero is an error, not a wait that is trivially satisfied.
    EXPECT_EQ(WaitForMultipleObjects(0, events, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    for (auto& e : events)
        CloseHandle(e);
}

// Sets the event only after a thread is seen blocked on it, so the test exercises a real wake-up
// and not a wait that finds the signal already there. The check is an EXPECT, so the event is set
// even if it fails and the infinite wait in the test can still end.
DWORD setOnceWaitedFor(LPVOID parameter)
{
    const HANDLE event = static_cast<HANDLE>(parameter);
    EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(event, 1, 10000));
    SetEvent(event);
    return 0;
}

TEST(Waits, BlockedWaitIsWokenByAnotherThread)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, setOnceWaitedFor, event, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(event);
}

TEST(Waits, TimeoutElapsesOnPlatformClock)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD before = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
    // The unsigned difference stays correct if the tick counter wraps between the two readings.
    EXPECT_GE(GetTickCount() - before, 50u);
    CloseHandle(event);
}

// Ends through ExitThread, so the 42 read by the test comes from that argument and not from a
// return value.
DWORD exitEarly(LPVOID)
{
    ExitThread(42);
}

// Leaves a mark that shows whether the thread has run. The flag is a local of the test, which
// therefore waits for this thread before returning.
DWORD waitForResume(LPVOID parameter)
{
    static_cast<std::atomic<int>*>(parameter)->store(1);
    return 3;
}

TEST(Threads, ExitCodesPrioritiesAndSuspension)
{
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, exitEarly, nullptr, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);

    std::atomic<int> ran { 0 };
    HANDLE suspended = CreateThread(nullptr, 0, waitForResume, &ran, CREATE_SUSPENDED, nullptr);
    GetExitCodeThread(suspended, &code);
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // The short wait gives a thread that wrongly started time to finish; only then does the unset
    // flag below mean something.
    EXPECT_EQ(WaitForSingleObject(suspended, 30), WAIT_TIMEOUT);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(SetThreadPriority(suspended, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(suspended), THREAD_PRIORITY_HIGHEST);
    // The eight Win32 style levels map onto the lowest part of the 0 to 255 range of Windows CE,
    // so level 1 becomes 248 + 1 = 249. Level 8, tried next, is one past the last.
    EXPECT_EQ(CeGetThreadPriority(suspended), 249);
    EXPECT_FALSE(SetThreadPriority(suspended, 8));
    // The value returned is the suspend count before the call; 1 means that this call set the
    // thread running.
    EXPECT_EQ(ResumeThread(suspended), 1u);
    EXPECT_EQ(WaitForSingleObject(suspended, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(ran.load(), 1);
    CloseHandle(suspended);

    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CriticalSections, AreRecursive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The plain try would fail if the section did not recognize its owner. It counts as an entry,
    // hence the two leaves.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    EXPECT_EQ(cs.OwnerThread, GetCurrentThreadId());
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.OwnerThread, 0u);
    DeleteCriticalSection(&cs);
}

TEST(Interlocked, ReturnValuesFollowWindows)
{
    // Increment and decrement return the new value, the others the old one. The value goes 5, 6,
    // 5, 9, 11, then 1 because the comparand 11 matches, and stays 1 because 99 does not.
    LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 2), 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 11), 11);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(InterlockedCompareExchange(&value, 3, 99), 1);
    EXPECT_EQ(value, 1);
}

TEST(FaultInjection, FailsAfterTheGivenNumberOfCalls)
{
    // One call passes, the next fails with the given error, and the one after that works again.
    wince::fault::set("CreateEventW", 1, ERROR_OUTOFMEMORY, 1);
    HANDLE ok = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OUTOFMEMORY));
    HANDLE again = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_NE(again, nullptr);
    // The fault settings outlive the call that made them, so they are cleared before the test
    // ends.
    wince::fault::clear();
    CloseHandle(ok);
    CloseHandle(again);
}

TEST(DebugChannel, KeepsEntriesInOrder)
{
    wince::debug::clear();
    OutputDebugStringW(u"first\r\n");
    // A null string adds no entry, which is why two are expected below and not three.
    OutputDebugStringW(nullptr);
    OutputDebugStringW(u"second\r\n");
    auto entries = wince::debug::entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], u"first\r\n");
    EXPECT_EQ(wince::debug::text(), u"first\r\nsecond\r\n");
}

} // namespace
