// Statuses posted from library threads to a dialog's window: only while it is published,
// never to a window that has closed or to another dialog's window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "PostTarget.h"
#include "unit_support.h"
#include "wait_until.h"

namespace {

constexpr UINT kStatus = WM_APP + 0x14D;

std::vector<WPARAM> g_seen;

LRESULT CALLBACK recordProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kStatus) {
        g_seen.push_back(wParam);
        return 1;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

// One target for every test, as a console keeps one per window: targets are never
// destroyed. Each test withdraws its windows when it ends.
CPostTarget& testTarget()
{
    static CPostTarget& target = CPostTarget::Create();
    return target;
}

class PostTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        WNDCLASSW wc {};
        wc.lpfnWndProc = recordProc;
        wc.lpszClassName = u"PostTargetTestWindow";
        RegisterClassW(&wc);
        m_first = CreateWindowExW(0, u"PostTargetTestWindow", u"first", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        m_second = CreateWindowExW(0, u"PostTargetTestWindow", u"second", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_first, nullptr);
        ASSERT_NE(m_second, nullptr);
    }
    void TearDown() override
    {
        m_target.Withdraw(m_first);
        m_target.Withdraw(m_second);
        if (IsWindow(m_first))
            DestroyWindow(m_first);
        if (IsWindow(m_second))
            DestroyWindow(m_second);
    }
    // Posts from another thread, as the library's callback does.
    BOOL postFromLibraryThread(WPARAM status)
    {
        BOOL posted = FALSE;
        std::thread([&] { posted = m_target.Post(kStatus, status, 0); }).join();
        return posted;
    }
    void pump() { vt::pumpUntil([] { return false; }, 30); }
    // Every message posted so far, however many: the posters have stopped.
    static void drainQueue()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    CPostTarget& m_target = testTarget();
    HWND m_first = nullptr;
    HWND m_second = nullptr;
};

TEST_F(PostTargetTest, PostToReachesOnlyTheNamedWindowWhileItIsPublished)
{
    BOOL posted = TRUE;
    auto postTo = [&](HWND hWnd, WPARAM status) {
        std::thread([&] { posted = m_target.PostTo(hWnd, kStatus, status, 0); }).join();
        return posted;
    };
    EXPECT_FALSE(postTo(m_first, 1)) << "nothing published yet";
    EXPECT_FALSE(postTo(nullptr, 2));
    m_target.Publish(m_first);
    EXPECT_TRUE(postTo(m_first, 3));
    EXPECT_FALSE(postTo(m_second, 4));
    EXPECT_FALSE(postTo(nullptr, 5));
    m_target.Publish(m_second);
    EXPECT_FALSE(postTo(m_first, 6)) << "a later window is not the one named";
    EXPECT_TRUE(postTo(m_second, 7));
    drainQueue();
    EXPECT_EQ(g_seen, (std::vector<WPARAM> { 3, 7 }));
}

TEST_F(PostTargetTest, PostsOnlyWhilePublished)
{
    EXPECT_FALSE(postFromLibraryThread(1)) << "nothing published yet";
    m_target.Publish(m_first);
    EXPECT_TRUE(postFromLibraryThread(2));
    m_target.Withdraw(m_first);
    EXPECT_FALSE(postFromLibraryThread(3));
    pump();
    EXPECT_EQ(g_seen, std::vector<WPARAM> { 2 });
}

TEST_F(PostTargetTest, AnOldWindowsWithdrawalLeavesTheNewOne)
{
    m_target.Publish(m_first);
    m_target.Publish(m_second);
    m_target.Withdraw(m_first);
    EXPECT_TRUE(postFromLibraryThread(5));
    m_target.Withdraw(m_second);
    EXPECT_FALSE(postFromLibraryThread(6));
    pump();
    EXPECT_EQ(g_seen, std::vector<WPARAM> { 5 });
}

TEST_F(PostTargetTest, AWindowDestroyedWhilePublishedGetsNothing)
{
    m_target.Publish(m_first);
    DestroyWindow(m_first);
    EXPECT_FALSE(postFromLibraryThread(7));
    pump();
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(PostTargetTest, WithdrawingWhileLibraryThreadsPostIsSafe)
{
    m_target.Publish(m_first);
    std::atomic<bool> stop { false };
    std::atomic<int> posted { 0 };
    std::atomic<int> calls[4] {}; // each poster's Post calls made
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            while (!stop) {
                if (m_target.Post(kStatus, 1, 0))
                    ++posted;
                ++calls[i];
            }
        });
    // Waited for without pumping: the posters outrun any drain, and the queue is read after.
    EXPECT_TRUE(waitUntil([&] { return posted.load() > 50; }));
    m_target.Withdraw(m_first);
    int atWithdrawal = posted.load();
    // Every poster makes two more calls: the second began after the withdrawal.
    int callsAtWithdrawal[4];
    for (int i = 0; i < 4; ++i)
        callsAtWithdrawal[i] = calls[i].load();
    auto allCalledAgain = [&] {
        for (int i = 0; i < 4; ++i)
            if (calls[i].load() < callsAtWithdrawal[i] + 2)
                return false;
        return true;
    };
    EXPECT_TRUE(waitUntil(allCalledAgain));
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_LE(posted.load(), atWithdrawal + 4) << "at most the posts already under way";
    drainQueue();
    EXPECT_EQ(static_cast<int>(g_seen.size()), posted.load());
}

} // namespace
