// The key forwarder against player windows made here: each window records what reaches
// it. The forwarder runs on a thread of its own, as the library calls it.
#include <windows.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <kavren/KAVREN.h>

#include "KeyForwarder.h"

namespace {

struct Received {
    std::u16string window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

void PrintTo(const Received& r, std::ostream* os)
{
    *os << std::string(r.window.begin(), r.window.end()) << " msg=0x" << std::hex << r.message << " w=" << std::dec
        << r.wParam << " l=0x" << std::hex << r.lParam;
}

std::mutex g_lock;
std::vector<Received> g_received;

// Commands, clicks and registered messages (0xC000 and above) are what a player could get.
LRESULT RecordProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message >= 0xC000) {
        WCHAR title[64] = {};
        GetWindowTextW(hWnd, title, 64);
        std::lock_guard guard(g_lock);
        g_received.push_back({ title, message, wParam, lParam });
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

const WCHAR kRecorderClass[] = u"ForwarderTestRecorder";

struct Player {
    const char16_t* title;
    int width;
    int height;
};

// The windows of one case, on this thread; destroyed at the end.
class Windows {
public:
    explicit Windows(const std::vector<Player>& players)
    {
        static const ATOM registered = [] {
            WNDCLASSW wc {};
            wc.lpfnWndProc = RecordProc;
            wc.lpszClassName = kRecorderClass;
            return RegisterClassW(&wc);
        }();
        EXPECT_NE(registered, 0);
        // A window of no player, there to see broadcasts.
        make({ u"Bystander", 100, 100 });
        for (const Player& player : players)
            make(player);
        std::lock_guard guard(g_lock);
        g_received.clear();
    }
    ~Windows()
    {
        for (HWND hWnd : m_windows)
            DestroyWindow(hWnd);
    }

private:
    void make(const Player& player)
    {
        HWND hWnd = CreateWindowExW(0, kRecorderClass, player.title, WS_POPUP | WS_VISIBLE, 0, 0, player.width,
            player.height, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(hWnd, nullptr);
        m_windows.push_back(hWnd);
    }
    std::vector<HWND> m_windows;
};

// Calls the forwarder on another thread, then takes what it posted to this thread's windows.
std::vector<Received> forward(int operationId, int state, int* result)
{
    std::thread library([&] { *result = OnPassThroughCommand(operationId, state); });
    library.join();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    std::lock_guard guard(g_lock);
    return g_received;
}

LPARAM point(int x, int y)
{
    return static_cast<LPARAM>((static_cast<DWORD>(y) << 16) | (static_cast<DWORD>(x) & 0xFFFF));
}

std::vector<Received> click(const char16_t* window, int x, int y)
{
    return { { window, WM_LBUTTONDOWN, 0, point(x, y) }, { window, WM_LBUTTONUP, 0, point(x, y) } };
}

std::vector<Received> command(const char16_t* window, UINT id)
{
    return { { window, WM_COMMAND, id, 0 } };
}

struct Case {
    const char* what;
    std::vector<Player> players;
    int operationId;
    int state;
    std::vector<Received> expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

const Player kMediaPlayer { u"Media Player", 320, 200 };
const Player kTcpmp { u"TCPMP", 240, 180 };

class KeyForwarder : public ::testing::TestWithParam<Case> {};

TEST_P(KeyForwarder, ReachesTheFirstPlayerThatRuns)
{
    const Case& c = GetParam();
    Windows windows(c.players);
    int result = 0;
    EXPECT_EQ(forward(c.operationId, c.state, &result), c.expected);
    EXPECT_EQ(result, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyForwarder,
    ::testing::Values(
        Case { "MediaPlayerPlay", { kMediaPlayer }, AVRCP_OP_PLAY, 1, command(u"Media Player", 40021) },
        Case { "MediaPlayerPause", { kMediaPlayer }, AVRCP_OP_PAUSE, 1, command(u"Media Player", 40022) },
        Case { "MediaPlayerForward", { kMediaPlayer }, AVRCP_OP_FORWARD, 1, click(u"Media Player", 181, 188) },
        Case { "MediaPlayerBackward", { kMediaPlayer }, AVRCP_OP_BACKWARD, 1, click(u"Media Player", 115, 188) },
        Case { "MediaPlayerForwardWide", { { u"Media Player", 480, 272 } }, AVRCP_OP_FORWARD, 1,
            click(u"Media Player", 261, 260) },
        Case { "MediaPlayerBackwardWide", { { u"Media Player", 480, 272 } }, AVRCP_OP_BACKWARD, 1,
            click(u"Media Player", 195, 260) },
        // Narrower than the control bar: the point lies left of the window, and only the
        // low 16 bits of x travel.
        Case { "MediaPlayerBackwardNarrow", { { u"Media Player", 10, 40 } }, AVRCP_OP_BACKWARD, 1,
            click(u"Media Player", -40, 28) },
        Case { "MediaPlayerStopIsNotForwarded", { kMediaPlayer }, AVRCP_OP_STOP, 1, {} },
        Case { "MediaPlayerReleasedKey", { kMediaPlayer }, AVRCP_OP_PLAY, 0, {} },
        Case { "TcpmpPlay", { kTcpmp }, AVRCP_OP_PLAY, 1, command(u"TCPMP", 370) },
        Case { "TcpmpPause", { kTcpmp }, AVRCP_OP_PAUSE, 1, command(u"TCPMP", 582) },
        Case { "TcpmpForward", { kTcpmp }, AVRCP_OP_FORWARD, 1, command(u"TCPMP", 378) },
        Case { "TcpmpBackward", { kTcpmp }, AVRCP_OP_BACKWARD, 1, command(u"TCPMP", 379) },
        Case { "TcpmpStopIsNotForwarded", { kTcpmp }, AVRCP_OP_STOP, 1, {} },
        Case { "TcpmpReleasedKey", { kTcpmp }, AVRCP_OP_FORWARD, 0, {} },
        Case { "BothRunMediaPlayerTakesIt", { kTcpmp, kMediaPlayer }, AVRCP_OP_PLAY, 1,
            command(u"Media Player", 40021) },
        Case { "BothRunMediaPlayerTakesEvenStop", { kTcpmp, kMediaPlayer }, AVRCP_OP_STOP, 1, {} },
        Case { "NeitherRunsStopReachesNoWindow", {}, AVRCP_OP_STOP, 1, {} },
        Case { "NeitherRunsReleasedKey", {}, AVRCP_OP_PLAY, 0, {} }),
    [](const auto& info) { return std::string(info.param.what); });

struct Broadcast {
    const char* what;
    int operationId;
    const char16_t* message;
};

void PrintTo(const Broadcast& c, std::ostream* os)
{
    *os << c.what;
}

class KeyBroadcast : public ::testing::TestWithParam<Broadcast> {};

TEST_P(KeyBroadcast, WithNoPlayerEveryTopLevelWindowGetsTheRegisteredMessage)
{
    Windows windows({ { u"Other", 50, 50 } });
    int result = 0;
    std::vector<Received> got = forward(GetParam().operationId, 1, &result);
    UINT message = RegisterWindowMessageW(GetParam().message);
    ASSERT_GE(message, 0xC000u);
    std::vector<Received> expected = { { u"Bystander", message, 0, 0 }, { u"Other", message, 0, 0 } };
    std::sort(got.begin(), got.end(), [](const Received& a, const Received& b) { return a.window < b.window; });
    EXPECT_EQ(got, expected);
    EXPECT_EQ(result, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyBroadcast,
    ::testing::Values(Broadcast { "Play", AVRCP_OP_PLAY, u"WM_ZURINMSG_AVRCPPLAY" },
        Broadcast { "Pause", AVRCP_OP_PAUSE, u"WM_ZURINMSG_AVRCPPAUSE" },
        Broadcast { "Forward", AVRCP_OP_FORWARD, u"WM_ZURINMSG_AVRCPNEXT" },
        Broadcast { "Backward", AVRCP_OP_BACKWARD, u"WM_ZURINMSG_AVRCPPRE" }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
