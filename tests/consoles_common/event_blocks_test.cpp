// Event blocks on both sides of the post: a found device copied and posted, a block taken
// by its handler and delivered to the main window's handlers, and the blocks still queued
// when a window stops taking events.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "LibraryEvents.h"
#include "MainWindowEvents.h"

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
    // The one message of that kind the callbacks posted; its lParam, 0 when none came.
    LPARAM takePosted(UINT message)
    {
        MSG msg;
        return PeekMessageW(&msg, m_hWnd, message, message, PM_REMOVE) ? msg.lParam : 0;
    }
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

// What the main window's handlers were called with.
struct RecordingMainWnd {
    std::vector<std::string> calls;
    static std::string addressOf(const BYTE* pAddr)
    {
        return pAddr ? std::to_string(pAddr[0]) + "-" + std::to_string(pAddr[5]) : "none";
    }
    void OnConnectEvent(BOOL bConnected, const BYTE* pAddr, short code)
    {
        calls.push_back("connect " + std::to_string(bConnected) + " " + addressOf(pAddr) + " " + std::to_string(code));
    }
    void OnPairResult(BOOL bSucceeded, const BYTE* pAddr)
    {
        calls.push_back("pair " + std::to_string(bSucceeded) + " " + addressOf(pAddr));
    }
    void OnDeviceFound(BOOL bFinished, const KAVREN_DEVICE_INFO& info)
    {
        calls.push_back("found " + std::to_string(bFinished) + " " + addressOf(info.addr));
    }
};

TEST_F(EventBlocks, PostedEventsReachTheHandlersAsTheLibraryReportedThem)
{
    MainWindowTarget().Publish(m_hWnd);
    BYTE addr[6] = { 7, 0, 0, 0, 0, 9 };
    KAVREN_DEVICE_INFO info {};
    info.addr[0] = 3;
    info.addr[5] = 4;
    std::thread([&] {
        ConnectEventCallback(TRUE, addr, KAVREN_SVC_SPP);
        ConnectEventCallback(FALSE, nullptr, -1);
        PairResultCallback(FALSE, addr);
        PairResultCallback(TRUE, nullptr);
        PostDeviceFound(FALSE, info);
        PostDeviceFound(TRUE, KAVREN_DEVICE_INFO {});
    }).join();
    // The library's buffer may change once its callback has returned.
    std::memset(addr, 0, sizeof addr);

    RecordingMainWnd wnd;
    DeliverConnectEvent(wnd, takePosted(WM_KAVREN_CONNECT));
    DeliverConnectEvent(wnd, takePosted(WM_KAVREN_CONNECT));
    DeliverPairResult(wnd, takePosted(WM_KAVREN_PAIR));
    DeliverPairResult(wnd, takePosted(WM_KAVREN_PAIR));
    EXPECT_FALSE(DeliverDeviceFound(wnd, takePosted(WM_KAVREN_FOUND))) << "a device, not the search's end";
    EXPECT_TRUE(DeliverDeviceFound(wnd, takePosted(WM_KAVREN_FOUND))) << "the search's end";
    EXPECT_EQ(wnd.calls, (std::vector<std::string> { "connect 1 7-9 5", "connect 0 none -1", "pair 0 7-9",
                                                      "pair 1 none", "found 0 3-4", "found 1 0-0" }));
}

TEST(MainWindowEvents, AMessageWithoutABlockCallsNoHandler)
{
    RecordingMainWnd wnd;
    DeliverConnectEvent(wnd, 0);
    DeliverPairResult(wnd, 0);
    EXPECT_FALSE(DeliverDeviceFound(wnd, 0));
    EXPECT_TRUE(wnd.calls.empty());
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
