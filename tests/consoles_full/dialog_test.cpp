// The main dialog's ends, seen from inside the process: the stack stopped exactly once
// whoever started it, no event reaching a closed dialog, and the relayout that keeps the
// SPP button's state.
#include <afxwin.h>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "KavrenLoader.h"
#include "MainDlg.h"
#include "StackState.h"
#include "unit_support.h"

namespace {

// The main dialog, modal on a user-interface thread of its own.
class DialogRun {
public:
    DialogRun()
    {
        m_thread = std::thread([this] {
            CMainDlg dlg;
            m_result = dlg.DoModal();
            m_done = true;
        });
        vt::pumpUntil([this] { return (m_hWnd = FindWindowW(WC_DIALOGW, u"Sorvane")) != nullptr || m_done; });
        // Answered once the dialog's loop runs, that is after WM_INITDIALOG.
        if (m_hWnd)
            SendMessageW(m_hWnd, WM_NULL, 0, 0);
    }
    ~DialogRun()
    {
        if (!m_done && IsWindow(m_hWnd))
            PostMessageW(m_hWnd, WM_COMMAND, IDCANCEL, 0);
        m_thread.join();
    }
    HWND hwnd() const { return m_hWnd; }
    // A click, handled before this returns.
    void click(int id) const
    {
        SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(m_hWnd, id)));
    }
    bool waitDone() const { return vt::pumpUntil([this] { return m_done.load(); }); }
    INT_PTR result() const { return m_result; }

private:
    std::thread m_thread;
    std::atomic<bool> m_done { false };
    INT_PTR m_result = 0;
    HWND m_hWnd = nullptr;
};

std::u16string itemText(HWND dialog, int id)
{
    WCHAR text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

class MainDialogEnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.valid());
        ASSERT_EQ(m_sim.command("reset").rfind("ok", 0), 0u);
    }
    // The names of the calls since `mark`.
    std::vector<std::string> callsSince(unsigned long mark)
    {
        std::vector<std::string> names;
        for (const auto& line : m_sim.client().journal(mark))
            if (!line.callback)
                names.push_back(line.name);
        return names;
    }
    unsigned long mark()
    {
        auto all = m_sim.client().journal();
        return all.empty() ? 0 : all.back().sequence;
    }
    vt::SimControl m_sim;
};

TEST_F(MainDialogEnds, QuitBeforeStartCallsNothing)
{
    unsigned long before = mark();
    DialogRun run;
    ASSERT_NE(run.hwnd(), nullptr);
    run.click(IDC_QUIT);
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(run.result(), IDCANCEL);
    EXPECT_TRUE(callsSince(before).empty());
}

struct Ending {
    const char* what;
    UINT message;
    WPARAM wParam;
    INT_PTR result;
};

void PrintTo(const Ending& c, std::ostream* os)
{
    *os << c.what;
}

class MainDialogClose : public MainDialogEnds, public ::testing::WithParamInterface<Ending> {};

TEST_P(MainDialogClose, StopsAStartedStackExactlyOnce)
{
    DialogRun run;
    ASSERT_NE(run.hwnd(), nullptr);
    run.click(IDC_START);
    EXPECT_TRUE(CStackLock().IsRunning());
    unsigned long before = mark();
    PostMessageW(run.hwnd(), GetParam().message, GetParam().wParam, 0);
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(run.result(), GetParam().result);
    EXPECT_EQ(callsSince(before), std::vector<std::string> { "KAVREN_UnInit" });
    CStackLock stack;
    EXPECT_FALSE(stack.IsRunning());
    EXPECT_FALSE(stack.IsOpen()) << "nobody may start the stack once the dialog has closed";
}

INSTANTIATE_TEST_SUITE_P(Cases, MainDialogClose,
    ::testing::Values(Ending { "Quit", WM_COMMAND, MAKEWPARAM(IDC_QUIT, BN_CLICKED), IDCANCEL },
                      Ending { "CaptionOk", WM_COMMAND, IDOK, IDOK },
                      Ending { "Cancel", WM_COMMAND, IDCANCEL, IDCANCEL },
                      Ending { "CloseBox", WM_CLOSE, 0, IDCANCEL }),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MainDialogEnds, StopsAStackThatAnotherPartStarted)
{
    DialogRun run;
    ASSERT_NE(run.hwnd(), nullptr);
    {
        // As the power monitor does after a suspend, without the start button.
        CStackLock stack;
        ASSERT_TRUE(stack.IsOpen());
        ASSERT_EQ(theKavren.KAVREN_Init(), 0);
        stack.SetRunning(TRUE);
    }
    unsigned long before = mark();
    PostMessageW(run.hwnd(), WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(callsSince(before), std::vector<std::string> { "KAVREN_UnInit" });
}

TEST_F(MainDialogEnds, ClosingWithoutAStartStopsNothing)
{
    unsigned long before = mark();
    DialogRun run;
    ASSERT_NE(run.hwnd(), nullptr);
    PostMessageW(run.hwnd(), WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(run.waitDone());
    EXPECT_TRUE(callsSince(before).empty());
}

TEST_F(MainDialogEnds, EventsQueuedAtCloseAndFiredAfterItReachNothing)
{
    DialogRun run;
    ASSERT_NE(run.hwnd(), nullptr);
    run.click(IDC_START);
    run.click(IDC_SEARCHDEVICE);
    // Events in flight on the library's threads while the dialog closes.
    for (int i = 0; i < 30; ++i) {
        m_sim.command("fire connect 1 06:05:04:03:02:01 5");
        m_sim.command("fire hf 21 text \"late text\"");
        m_sim.command("fire discovery 0 06:05:04:03:02:01 Late");
    }
    PostMessageW(run.hwnd(), WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(run.waitDone());
    // And after it: each callback finds no window and returns.
    EXPECT_EQ(m_sim.command("fire connect 0 06:05:04:03:02:01 1 wait"), "ok returned 1");
    EXPECT_EQ(m_sim.command("fire pair 0 06:05:04:03:02:01 wait"), "ok returned 1");
    EXPECT_EQ(m_sim.command("fire discovery 1 wait"), "ok returned 0");
    EXPECT_EQ(m_sim.command("fire hf 17 byte 2 wait"), "ok returned 0");
    EXPECT_EQ(FindWindowW(WC_DIALOGW, nullptr), nullptr) << "no box, no window";
}

TEST_F(MainDialogEnds, RelayoutKeepsTheSerialPortCaption)
{
    DialogRun run;
    ASSERT_NE(run.hwnd(), nullptr);
    run.click(IDC_START);
    ASSERT_EQ(m_sim.command("fire connect 1 06:05:04:03:02:01 5 wait").rfind("ok", 0), 0u);
    ASSERT_TRUE(vt::pumpUntil([&] { return itemText(run.hwnd(), IDC_SPP) == u"SPP(7)"; }));
    SendMessageW(run.hwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(240, 300));
    EXPECT_EQ(itemText(run.hwnd(), IDC_SPP), u"SPP(7)");
    EXPECT_EQ(itemText(run.hwnd(), IDC_START), u"START") << "the portrait template's texts";
    EXPECT_EQ(itemText(run.hwnd(), IDC_STATIC_LEGAL), u"Copyright (C) 2009 Pellin");

    ASSERT_EQ(m_sim.command("fire connect 0 06:05:04:03:02:01 5 wait").rfind("ok", 0), 0u);
    ASSERT_TRUE(vt::pumpUntil([&] { return itemText(run.hwnd(), IDC_SPP) == u"SPP"; }));
    SendMessageW(run.hwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(240, 300));
    EXPECT_EQ(itemText(run.hwnd(), IDC_SPP), u"SPP");
    run.click(IDC_QUIT);
    EXPECT_TRUE(run.waitDone());
}

} // namespace
