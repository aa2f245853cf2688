// Conformance of MsgWaitForMultipleObjects: an object, input of the kinds asked for, or
// the time-out ends the wait; nothing is retrieved; the Windows CE argument rules.
#include "test_support.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <wince/wait_testing.h>

namespace {

using namespace std::chrono_literals;

// Empties the calling thread's queue.
void drain()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

struct Waiting {
    const char* what;
    UINT message; // posted to the thread's window before the wait (0: nothing)
    DWORD mask;
    bool wakes;
};

void PrintTo(const Waiting& c, std::ostream* os)
{
    *os << c.what;
}

class MsgWaitQueued : public ::testing::TestWithParam<Waiting> {};

// Input already waiting wakes the wait at once when its kind is asked for; other kinds
// leave the wait to its time-out. The message stays in the queue either way.
TEST_P(MsgWaitQueued, InputOfTheKindsAskedFor)
{
    test::Handler none;
    HWND hwnd = test::makeWindow(&none);
    drain();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (GetParam().message)
        PostMessageW(hwnd, GetParam().message, 0, 0);
    DWORD result = MsgWaitForMultipleObjects(1, &event, FALSE, 50, GetParam().mask);
    EXPECT_EQ(result, GetParam().wakes ? WAIT_OBJECT_0 + 1 : static_cast<DWORD>(WAIT_TIMEOUT));
    MSG msg;
    EXPECT_EQ(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE, GetParam().message != 0);
    CloseHandle(event);
    DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(Table, MsgWaitQueued,
    ::testing::Values(Waiting { "PostedAnyInput", WM_APP, QS_ALLINPUT, true },
                      Waiting { "PostedPostMessage", WM_APP, QS_POSTMESSAGE, true },
                      Waiting { "PostedButOnlyKeysAsked", WM_APP, QS_KEY, false },
                      Waiting { "KeyAsKey", WM_KEYDOWN, QS_KEY, true },
                      Waiting { "KeyAsInput", WM_CHAR, QS_INPUT, true },
                      Waiting { "ButtonAsMouse", WM_LBUTTONDOWN, QS_MOUSE, true },
                      Waiting { "MoveButOnlyButtonsAsked", WM_MOUSEMOVE, QS_MOUSEBUTTON, false },
                      Waiting { "ButtonButOnlyPostsAsked", WM_LBUTTONUP, QS_POSTMESSAGE, false },
                      Waiting { "NothingQueued", 0, QS_ALLINPUT, false },
                      Waiting { "NoKindsAsked", WM_APP, 0, false }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(MsgWait, SignalledObjectGivesItsIndexBeforeQueuedInput)
{
    test::Handler none;
    HWND hwnd = test::makeWindow(&none);
    drain();
    HANDLE events[2] = { CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, TRUE, nullptr) };
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    // Queued input is seen first: the caller is asked to pump before it waits again.
    PostMessageW(hwnd, WM_APP, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 2);
    drain();
    CloseHandle(events[0]);
    CloseHandle(events[1]);
    DestroyWindow(hwnd);
}

TEST(MsgWait, AutoResetEventIsConsumedLikeAnyWait)
{
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    drain();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}

TEST(MsgWait, PostFromAnotherThreadWakesABlockedWait)
{
    test::Handler none;
    HWND hwnd = test::makeWindow(&none);
    drain();
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread poster([&] {
        EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(never, 1, 10000)); // the wait below has begun
        PostMessageW(hwnd, WM_APP + 7, 0, 0);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    poster.join();
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 7));
    CloseHandle(never);
    DestroyWindow(hwnd);
}

TEST(MsgWait, ObjectSignalledFromAnotherThreadWakesABlockedWait)
{
    drain();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread setter([&] {
        EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(event, 1, 10000));
        SetEvent(event);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(event);
}

// A message sent by another thread wakes the wait only with QS_SENDMESSAGE, and is
// handled by the PeekMessageW that follows, not by the wait.
TEST(MsgWait, SentMessageWakesWithSendMessageAndWaitsForThePump)
{
    std::atomic<int> handled { 0 };
    test::Handler handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_APP + 3)
            ++handled;
        return test::kDefault;
    };
    HWND hwnd = test::makeWindow(&handler);
    drain();
    std::thread sender([&] { SendMessageW(hwnd, WM_APP + 3, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0);
    EXPECT_EQ(handled.load(), 0);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(handled.load(), 1);
    sender.join();
    DestroyWindow(hwnd);
}

TEST(MsgWait, QuitCountsAsAPostedMessage)
{
    drain();
    PostQuitMessage(3);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_POSTMESSAGE), WAIT_OBJECT_0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST(MsgWait, TimesOutOnThePlatformClock)
{
    drain();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD before = GetTickCount();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 40, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(GetTickCount() - before, 40u);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}

struct BadCall {
    const char* what;
    DWORD count;
    bool nullHandles;
    BOOL waitAll;
    bool badHandle;
    DWORD error;
};

void PrintTo(const BadCall& c, std::ostream* os)
{
    *os << c.what;
}

class MsgWaitArguments : public ::testing::TestWithParam<BadCall> {};

TEST_P(MsgWaitArguments, FailWithTheirError)
{
    std::vector<HANDLE> handles(MAXIMUM_WAIT_OBJECTS, nullptr);
    for (auto& handle : handles)
        handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (GetParam().badHandle)
        handles[0] = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7fff0001));
    SetLastError(0);
    EXPECT_EQ(MsgWaitForMultipleObjects(GetParam().count, GetParam().nullHandles ? nullptr : handles.data(),
                                        GetParam().waitAll, 0, QS_ALLINPUT),
              WAIT_FAILED);
    EXPECT_EQ(GetLastError(), GetParam().error);
    for (size_t i = GetParam().badHandle ? 1 : 0; i < handles.size(); ++i)
        CloseHandle(handles[i]);
}

INSTANTIATE_TEST_SUITE_P(Table, MsgWaitArguments,
    ::testing::Values(BadCall { "WaitAll", 1, false, TRUE, false, ERROR_NOT_SUPPORTED },
                      BadCall { "TooManyObjects", MAXIMUM_WAIT_OBJECTS, false, FALSE, false, ERROR_INVALID_PARAMETER },
                      BadCall { "NullHandles", 2, true, FALSE, false, ERROR_INVALID_PARAMETER },
                      BadCall { "StaleHandle", 1, false, FALSE, true, ERROR_INVALID_HANDLE }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
