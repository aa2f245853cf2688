// Event blocks on both sides of the post: a found device copied and posted, a block taken
// by its handler, and the blocks still queued when a window stops taking events.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "LibraryEvents.h"

namespace {

class EventBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool registered = [] {
            WNDCLASSW wc {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"ConsoleEventBlocks";
            return RegisterClassW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        m_hWnd = CreateWindowExW(0, u"ConsoleEventBlocks", u"target", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
            nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
    }
    void TearDown() override
    {
        MainWindowTarget().Withdraw(m_hWnd);
        DiscardEventBlocks(m_hWnd, WM_KAVREN_CONNECT, WM_KAVREN_FOUND);
        DestroyWindow(m_hWnd);
    }
    void postBlock(UINT message) { ASSERT_TRUE(PostMessageW(m_hWnd, message, 0, reinterpret_cast<LPARAM>(std::malloc(16)))); }
    bool queued(UINT message)
    {
        MSG msg;
        return PeekMessageW(&msg, m_hWnd, message, message, PM_NOREMOVE) != FALSE;
    }
    HWND m_hWnd = nullptr;
};

TEST_F(EventBlocks, FoundDeviceArrivesAsACopy)
{
    MainWindowTarget().Publish(m_hWnd);
    KAVREN_DEVICE_INFO info {};
    info.addr[0] = 0x42;
    std::u16string_view name = u"Speaker";
    name.copy(info.name, name.size());
    BOOL posted = FALSE;
    std::thread([&] { posted = PostDeviceFound(TRUE, info); }).join();
    EXPECT_TRUE(posted);
    info.addr[0] = 0;
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, m_hWnd, WM_KAVREN_FOUND, WM_KAVREN_FOUND, PM_REMOVE));
    auto event = TakeEventBlock<KAVREN_FOUND_EVENT>(msg.lParam);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->bFinished);
    EXPECT_EQ(event->info.addr[0], 0x42);
    EXPECT_EQ(std::u16string(event->info.name), u"Speaker");
}

TEST_F(EventBlocks, FoundDeviceWithoutWindowIsNotPosted)
{
    EXPECT_FALSE(PostDeviceFound(FALSE, KAVREN_DEVICE_INFO {}));
    EXPECT_FALSE(queued(WM_KAVREN_FOUND));
}

TEST_F(EventBlocks, DiscardTakesOnlyTheRangeAndFreesIt)
{
    postBlock(WM_KAVREN_CONNECT);
    postBlock(WM_KAVREN_PAIR);
    postBlock(WM_KAVREN_CONNECT);
    postBlock(WM_KAVREN_FOUND);
    DiscardEventBlocks(m_hWnd, WM_KAVREN_CONNECT, WM_KAVREN_PAIR);
    EXPECT_FALSE(queued(WM_KAVREN_CONNECT));
    EXPECT_FALSE(queued(WM_KAVREN_PAIR));
    EXPECT_TRUE(queued(WM_KAVREN_FOUND)) << "outside the range";
}

TEST_F(EventBlocks, DiscardFromZeroTakesNothing)
{
    // A registered message that could not be registered is 0; 0 to 0 would match every
    // message of the queue.
    postBlock(WM_KAVREN_FOUND);
    DiscardEventBlocks(m_hWnd, 0, 0);
    EXPECT_TRUE(queued(WM_KAVREN_FOUND));
}

} // namespace
