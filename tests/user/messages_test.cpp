// Conformance of posting, sending and retrieving messages, on one thread and across threads.
#include "test_support.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(Post, MessagesArriveInOrderAndQuitComesLast)
{
    std::vector<UINT> seen;
    test::Handler handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg >= WM_APP)
            seen.push_back(msg);
        return test::kDefault;
    };
    HWND hwnd = test::makeWindow(&handler);
    ASSERT_NE(hwnd, nullptr);
    PostQuitMessage(7);
    EXPECT_TRUE(PostMessageW(hwnd, WM_APP + 1, 0, 0));
    EXPECT_TRUE(PostMessageW(hwnd, WM_APP + 2, 0, 0));
    EXPECT_TRUE(PostMessageW(nullptr, WM_APP + 3, 0, 0)); // a thread message
    MSG msg;
    std::vector<UINT> threadMessages;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        if (!msg.hwnd)
            threadMessages.push_back(msg.message);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(seen, (std::vector<UINT> { WM_APP + 1, WM_APP + 2 }));
    EXPECT_EQ(threadMessages, (std::vector<UINT> { WM_APP + 3 }));
    DestroyWindow(hwnd);
}

TEST(Post, FiltersByWindowAndRange)
{
    test::Handler none;
    HWND a = test::makeWindow(&none, u"a");
    HWND b = test::makeWindow(&none, u"b");
    PostMessageW(a, WM_APP + 1, 0, 0);
    PostMessageW(b, WM_APP + 2, 0, 0);
    PostMessageW(a, WM_USER + 5, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 2));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 10, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 1));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(Post, StaleHandlesFailAndAreNeverReused)
{
    test::Handler none;
    std::vector<HWND> seen;
    for (int i = 0; i < 20; ++i) {
        HWND hwnd = test::makeWindow(&none);
        for (HWND old : seen)
            ASSERT_NE(hwnd, old);
        seen.push_back(hwnd);
        DestroyWindow(hwnd);
    }
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(seen.front(), WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessageW(seen.back(), WM_APP, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(IsWindow(seen.back()));
}

TEST(Post, BroadcastReachesEveryTopLevelWindowButNoChild)
{
    int topHits = 0, childHits = 0;
    test::Handler top = [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        topHits += msg == WM_APP + 9;
        return test::kDefault;
    };
    test::Handler child = [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        childHits += msg == WM_APP + 9;
        return test::kDefault;
    };
    HWND first = test::makeWindow(&top, u"one");
    HWND hidden = test::makeWindow(&top, u"two", WS_POPUP | WS_DISABLED);
    HWND inner = test::makeWindow(&child, u"child", WS_CHILD, first, 5);
    ASSERT_TRUE(inner);
    EXPECT_TRUE(PostMessageW(HWND_BROADCAST, WM_APP + 9, 0, 0));
    test::pumpUntil([&] { return topHits == 2; }, 2000);
    test::pumpUntil([] { return false; }, 20);
    EXPECT_EQ(topHits, 2);
    EXPECT_EQ(childHits, 0);
    DestroyWindow(first);
    DestroyWindow(hidden);
    EXPECT_FALSE(IsWindow(inner));
}

TEST(RegisteredMessages, SameNameSameValueFromC000)
{
    UINT a = RegisterWindowMessageW(u"WM_ZUROUTMSG_DIALERSTATE");
    UINT b = RegisterWindowMessageW(u"wm_zuroutmsg_dialerstate");
    UINT c = RegisterWindowMessageW(u"WM_ZURINMSG_AVRCPPLAY");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    SetLastError(0);
    EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

// A window owned by a thread that pumps only when told to.
class OwnerThread {
public:
    OwnerThread()
    {
        m_pump = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::promise<HWND> made;
        auto future = made.get_future();
        m_thread = std::thread([this, &made] {
            m_handler = [this](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
                if (msg == WM_APP + 1) {
                    m_handledOn = GetCurrentThreadId();
                    return static_cast<LRESULT>(wp * 2);
                }
                if (msg == WM_APP + 2 && m_sendBack)
                    return SendMessageW(m_sendBack, WM_APP + 3, wp, 0) + 1;
                return test::kDefault;
            };
            m_id = GetCurrentThreadId();
            made.set_value(test::makeWindow(&m_handler));
            HANDLE events[2] = { m_pump, m_quit };
            for (;;) {
                DWORD which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
                if (which != WAIT_OBJECT_0)
                    break;
                test::pumpUntil([this] { return m_stopPumping.load(); }, 10000);
            }
        });
        m_hwnd = future.get();
    }
    ~OwnerThread()
    {
        m_stopPumping = true;
        SetEvent(m_quit);
        m_thread.join();
        CloseHandle(m_pump);
        CloseHandle(m_quit);
    }
    void startPumping()
    {
        m_stopPumping = false;
        SetEvent(m_pump);
    }
    HWND hwnd() const { return m_hwnd; }
    DWORD id() const { return m_id; }
    std::atomic<DWORD> m_handledOn { 0 };
    HWND m_sendBack = nullptr;
    std::atomic<bool> m_stopPumping { false };

private:
    test::Handler m_handler;
    HANDLE m_pump;
    HANDLE m_quit;
    HWND m_hwnd = nullptr;
    DWORD m_id = 0;
    std::thread m_thread;
};

TEST(Send, FromAnotherThreadWaitsUntilTheOwnerPumps)
{
    OwnerThread owner; // blocked in WaitForMultipleObjects: not pumping
    auto result = std::async(std::launch::async, [&] { return SendMessageW(owner.hwnd(), WM_APP + 1, 21, 0); });
    EXPECT_EQ(result.wait_for(150ms), std::future_status::timeout);
    EXPECT_EQ(owner.m_handledOn.load(), 0u);
    owner.startPumping();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), 42);
    EXPECT_EQ(owner.m_handledOn.load(), owner.id());
}

TEST(Send, OwnerSendingBackWhileHandlingDoesNotDeadlock)
{
    OwnerThread owner;
    int backCalls = 0;
    test::Handler mine = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_APP + 3) {
            ++backCalls;
            EXPECT_TRUE(InSendMessage());
            return static_cast<LRESULT>(wp + 100);
        }
        return test::kDefault;
    };
    HWND here = test::makeWindow(&mine);
    owner.m_sendBack = here;
    owner.startPumping();
    // The owner handles WM_APP+2 by sending WM_APP+3 back to this thread's window, which
    // this thread answers while it waits.
    EXPECT_EQ(SendMessageW(owner.hwnd(), WM_APP + 2, 5, 0), 106);
    EXPECT_EQ(backCalls, 1);
    EXPECT_FALSE(InSendMessage());
    DestroyWindow(here);
}

TEST(Send, SameThreadIsADirectCall)
{
    int calls = 0;
    test::Handler handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_APP) {
            ++calls;
            return 77;
        }
        return test::kDefault;
    };
    HWND hwnd = test::makeWindow(&handler);
    EXPECT_EQ(SendMessageW(hwnd, WM_APP, 0, 0), 77);
    EXPECT_EQ(calls, 1);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    DestroyWindow(hwnd);
}

TEST(Send, ReturnsZeroWhenTheOwnerThreadEnds)
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::promise<HWND> made;
    test::Handler handler;
    std::thread owner([&] {
        made.set_value(test::makeWindow(&handler));
        WaitForSingleObject(release, INFINITE); // ends without pumping
    });
    HWND hwnd = made.get_future().get();
    auto result = std::async(std::launch::async, [&] { return SendMessageW(hwnd, WM_APP, 1, 0); });
    EXPECT_EQ(result.wait_for(100ms), std::future_status::timeout);
    SetEvent(release);
    owner.join();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    CloseHandle(release);
}

TEST(Post, AcrossThreadsIsHandledByTheOwner)
{
    std::atomic<DWORD> handledOn { 0 };
    std::promise<std::pair<HWND, DWORD>> made;
    test::Handler handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_APP) {
            handledOn = GetCurrentThreadId();
            PostQuitMessage(3);
        }
        return test::kDefault;
    };
    std::thread owner([&] {
        made.set_value({ test::makeWindow(&handler), GetCurrentThreadId() });
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0))
            DispatchMessageW(&msg);
    });
    auto [hwnd, ownerId] = made.get_future().get();
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, &pid), ownerId);
    EXPECT_EQ(pid, GetCurrentProcessId());
    EXPECT_TRUE(PostMessageW(hwnd, WM_APP, 0, 0));
    owner.join();
    EXPECT_EQ(handledOn.load(), ownerId);
}

TEST(Threads, PostThreadMessageNeedsAQueue)
{
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0u, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // makes this thread's queue
    EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 4, 9, 0));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 9u);
}

} // namespace
