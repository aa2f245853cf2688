// Sorvane's InitInstance seen from inside the process: the listener runs while the main
// page is open and is gone once InitInstance returns; closing the page unregisters the
// connection callback and stops the stack; nothing reaches the page after that.
#include <afxwin.h>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <wince/system.h>

#include "HelperThread.h"
#include "Sorvane.h"
#include "unit_support.h"

namespace {

std::vector<BYTE> record(DWORD first, DWORD second)
{
    std::vector<BYTE> bytes(8);
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<BYTE>(first >> (8 * i));
        bytes[static_cast<size_t>(4 + i)] = static_cast<BYTE>(second >> (8 * i));
    }
    return bytes;
}

LONG launchedThreads()
{
    HelperThreadLockEnter();
    LONG count = g_helperThreadCount;
    HelperThreadLockLeave();
    return count;
}

// InitInstance on a user-interface thread of its own, as WinMain would run it.
class AppRun {
public:
    AppRun()
    {
        m_thread = std::thread([this] {
            m_result = theApp.InitInstance();
            m_done = true;
        });
        vt::pumpUntil([this] { return (m_hWnd = FindWindowW(WC_DIALOGW, u"Sorvane")) != nullptr || m_done; });
        if (m_hWnd)
            SendMessageW(m_hWnd, WM_NULL, 0, 0);
    }
    ~AppRun()
    {
        if (!m_done && IsWindow(m_hWnd))
            PostMessageW(m_hWnd, WM_COMMAND, IDCANCEL, 0);
        m_thread.join();
    }
    HWND hwnd() const { return m_hWnd; }
    void click(int id) const
    {
        SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(m_hWnd, id)));
    }
    // Ends the page as its caption's OK button does; TRUE once InitInstance has returned.
    bool close()
    {
        PostMessageW(m_hWnd, WM_COMMAND, IDOK, 0);
        return vt::pumpUntil([this] { return m_done.load(); });
    }
    BOOL result() const { return m_result; }

private:
    std::thread m_thread;
    std::atomic<bool> m_done { false };
    BOOL m_result = TRUE;
    HWND m_hWnd = nullptr;
};

class SorvaneApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.valid());
        ASSERT_EQ(m_sim.command("reset").rfind("ok", 0), 0u);
    }
    std::vector<std::string> callsSince(unsigned long mark)
    {
        std::vector<std::string> texts;
        for (const auto& line : m_sim.client().journal(mark))
            if (!line.callback)
                texts.push_back(line.text.substr(0, line.text.find(" = ")));
        return texts;
    }
    unsigned long mark()
    {
        auto all = m_sim.client().journal();
        return all.empty() ? 0 : all.back().sequence;
    }
    vt::SimControl m_sim;
};

TEST_F(SorvaneApp, TheListenerRunsWhileThePageIsOpenAndIsGoneAfter)
{
    auto device = wince::system::createStreamDevice(u"QDX4:");
    ASSERT_NE(device, nullptr);
    {
        AppRun run;
        ASSERT_NE(run.hwnd(), nullptr);
        EXPECT_EQ(theApp.m_pMainWnd->GetSafeHwnd(), run.hwnd());
        EXPECT_EQ(device->openHandles(), 1u);
        device->feed(record(0, 7));
        ASSERT_TRUE(device->waitForReplies(1, 5000));
        EXPECT_EQ(device->takeReplies(), std::vector<std::vector<BYTE>> { record(2, 7) });
        ASSERT_TRUE(device->waitForBlockedReads(1, 5000));
        ASSERT_TRUE(run.close());
        EXPECT_EQ(run.result(), FALSE);
        // Before the exit handlers could run: the device is closed and the reader gone.
        EXPECT_EQ(device->openHandles(), 0u);
        EXPECT_EQ(launchedThreads(), 0);
        EXPECT_EQ(static_cast<CWnd*>(theApp.m_pMainWnd), nullptr);
        ASSERT_NE(theApp.m_pszRegistryKey, nullptr);
        EXPECT_EQ(std::u16string(theApp.m_pszRegistryKey), u"应用程序向导生成的本地应用程序");
    }
    device->remove();
}

TEST_F(SorvaneApp, WithoutTheDeviceThePageStillOpens)
{
    AppRun run;
    ASSERT_NE(run.hwnd(), nullptr);
    EXPECT_EQ(launchedThreads(), 0);
    ASSERT_TRUE(run.close());
    EXPECT_EQ(run.result(), FALSE);
}

struct Close {
    const char* what;
    bool started;
};

void PrintTo(const Close& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneAppClose : public SorvaneApp, public ::testing::WithParamInterface<Close> {};

TEST_P(SorvaneAppClose, UnregistersTheConnectionCallbackThenStopsTheStack)
{
    AppRun run;
    ASSERT_NE(run.hwnd(), nullptr);
    if (GetParam().started)
        run.click(1000);
    unsigned long before = mark();
    ASSERT_TRUE(run.close());
    EXPECT_EQ(callsSince(before),
        (std::vector<std::string> { "KAVREN_RegisterConnectCallback(callback=null)", "KAVREN_UnInit()" }));
    // The connection callback is gone; a pairing result, whose callback stays, finds no
    // page and shows nothing.
    EXPECT_EQ(m_sim.command("fire connect 1 06:05:04:03:02:01 1 wait").rfind("error", 0), 0u);
    if (GetParam().started) {
        unsigned long after = mark();
        EXPECT_EQ(m_sim.command("fire pair 0 06:05:04:03:02:01 wait"), "ok returned 1");
        EXPECT_EQ(vt::waitForBox(u"Sorvane", 100), nullptr);
        EXPECT_TRUE(callsSince(after).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SorvaneAppClose,
    ::testing::Values(Close { "AfterBlueInit", true }, Close { "NeverStarted", false }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
