// Conformance of DuplicateHandle: a second, separately closed handle to one object.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Checks that DuplicateHandle yields a second handle with its own lifetime onto the same kernel
// object. The thread and event tests close the source and go on working through the copy, and the
// pseudo handle test waits on what it gets back. The parameterized cases and the queue test cover
// refusals, where the last error is compared and the target must stay null. The small thread
// routine supplies a recognizable exit code to read through the copy.
DWORD returnSeven(LPVOID)
{
    return 7;
}

TEST(DuplicateHandle, ThreadHandleOutlivesTheOriginal)
{
    HANDLE thread = CreateThread(nullptr, 0, returnSeven, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_NE(copy, thread);
    // Closed before the wait, so the wait and the exit code below depend on the copy alone keeping
    // the thread object reachable.
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(WaitForSingleObject(copy, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(copy, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(copy));
    // The second close must fail, which shows that the first one really retired the value.
    EXPECT_FALSE(CloseHandle(copy));
}

TEST(DuplicateHandle, EventCopySharesTheSignal)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
    SetLastError(0);
    EXPECT_FALSE(SetEvent(event)) << "the source was closed";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The event is manual-reset and starts unsignalled, so the zero-timeout wait below can succeed
    // only through this call.
    EXPECT_TRUE(SetEvent(copy));
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
    CloseHandle(copy);
}

TEST(DuplicateHandle, CurrentThreadPseudoHandleGivesARealHandle)
{
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_NE(copy, GetCurrentThread());
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_TIMEOUT) << "the calling thread runs";
    EXPECT_TRUE(CloseHandle(copy));
}

// One refused call. A null sourceProcess stands for the current process, staleSource closes the
// event before the call, and nullTarget passes no address for the copy.
struct Refusal {
    const char* what;
    HANDLE sourceProcess;
    bool staleSource;
    bool nullTarget;
    DWORD error;
};

class DuplicateHandleRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(DuplicateHandleRefusals, FailWithTheirError)
{
    const Refusal& c = GetParam();
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (c.staleSource)
        CloseHandle(event);
    HANDLE copy = nullptr;
    SetLastError(0);
    EXPECT_FALSE(DuplicateHandle(c.sourceProcess ? c.sourceProcess : GetCurrentProcess(), event,
                                 GetCurrentProcess(), c.nullTarget ? nullptr : &copy, 0, FALSE,
                                 DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(GetLastError(), c.error);
    // With nullTarget the call never sees copy, so this check carries weight only in the other
    // cases.
    EXPECT_EQ(copy, nullptr);
    if (!c.staleSource)
        CloseHandle(event);
}

INSTANTIATE_TEST_SUITE_P(Cases, DuplicateHandleRefusals,
    ::testing::Values(Refusal { "stale", nullptr, true, false, ERROR_INVALID_HANDLE },
                      Refusal { "no target", nullptr, false, true, ERROR_INVALID_PARAMETER },
                      Refusal { "other process", reinterpret_cast<HANDLE>(0x1234), false, false, ERROR_NOT_SUPPORTED }),
    [](const auto& info) {
        // Test names may not contain spaces, so "no target" becomes "no_target".
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(DuplicateHandle, QueueHandlesAreRefused)
{
    MSGQUEUEOPTIONS options { sizeof(MSGQUEUEOPTIONS), 0, 0, 16, TRUE };
    HANDLE queue = CreateMsgQueue(nullptr, &options);
    ASSERT_NE(queue, nullptr);
    HANDLE copy = nullptr;
    SetLastError(0);
    EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), queue, GetCurrentProcess(), &copy, 0, FALSE,
                                 DUPLICATE_SAME_ACCESS));
    // The queue handle is live, so the refusal is about the kind of object and differs from the
    // ERROR_INVALID_HANDLE of a stale one.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(copy, nullptr);
    CloseMsgQueue(queue);
}

} // namespace
