// Message maps: dispatch, base-class chaining, registered messages read at dispatch
// time, run-time class names.
#include <afxwin.h>

#include <gtest/gtest.h>
#include <vector>

namespace {

UINT g_dialerState = 0; // registered later than the map is built

class CBaseWnd : public CWnd {
    DECLARE_DYNAMIC(CBaseWnd)
public:
    std::vector<std::string> log;

protected:
    afx_msg void OnBaseButton() { log.push_back("base 7"); }
    afx_msg void OnOverridden() { log.push_back("base 8"); }
    afx_msg void OnDestroy() { log.push_back("destroy"); CWnd::OnDestroy(); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNAMIC(CBaseWnd, CWnd)
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_BN_CLICKED(7, OnBaseButton)
    ON_BN_CLICKED(8, OnOverridden)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
    DECLARE_DYNAMIC(CDerivedWnd)
protected:
    afx_msg void OnDerived8() { log.push_back("derived 8"); }
    afx_msg LRESULT OnPrivate(WPARAM wParam, LPARAM lParam)
    {
        log.push_back("private " + std::to_string(wParam) + "," + std::to_string(lParam));
        return 42;
    }
    afx_msg LRESULT OnDialerState(WPARAM wParam, LPARAM)
    {
        log.push_back("dialer " + std::to_string(wParam));
        return 1;
    }
    afx_msg void OnSize(UINT, int cx, int cy) { log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNAMIC(CDerivedWnd, CBaseWnd)
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_BN_CLICKED(8, OnDerived8)
    ON_MESSAGE(WM_APP + 0x14D, OnPrivate)
    ON_REGISTERED_MESSAGE(g_dialerState, OnDialerState)
    ON_WM_SIZE()
END_MESSAGE_MAP()

HWND plainWindow()
{
    static bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"AfxPlain";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExW(0, u"AfxPlain", u"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(MessageMap, DerivedEntriesComeFirstAndBasesChain)
{
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(plainWindow()));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    SendMessageW(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), 0);
    SendMessageW(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(8, BN_CLICKED), 0);
    SendMessageW(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(8, BN_DOUBLECLICKED), 0); // another code: no entry
    EXPECT_EQ(SendMessageW(wnd.m_hWnd, WM_APP + 0x14D, 2, 0), 42);
    MoveWindow(wnd.m_hWnd, 0, 0, 30, 20, TRUE);
    EXPECT_EQ(wnd.log, (std::vector<std::string> { "base 7", "derived 8", "private 2,0", "size 30x20" }));
    wnd.log.clear();
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.log, std::vector<std::string> { "destroy" });
    EXPECT_EQ(wnd.m_hWnd, nullptr); // detached at WM_NCDESTROY
}

TEST(MessageMap, RegisteredMessageIsReadAtDispatchTime)
{
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(plainWindow()));
    UINT value = RegisterWindowMessageW(u"WM_ZUROUTMSG_DIALERSTATE");
    // Before the variable is set, the message reaches no handler.
    EXPECT_EQ(SendMessageW(wnd.m_hWnd, value, 5, 0), 0);
    g_dialerState = value;
    EXPECT_EQ(SendMessageW(wnd.m_hWnd, value, 6, 0), 1);
    EXPECT_EQ(wnd.log, std::vector<std::string> { "dialer 6" });
    g_dialerState = 0;
    wnd.DestroyWindow();
}

TEST(RuntimeClass, NamesAndKinds)
{
    CDerivedWnd wnd;
    EXPECT_STREQ(wnd.GetRuntimeClass()->m_lpszClassName, "CDerivedWnd");
    EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CBaseWnd)));
    EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_FALSE(wnd.IsKindOf(RUNTIME_CLASS(CDialog)));
    CBaseWnd base;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CDerivedWnd, &base), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CBaseWnd, &wnd), &wnd);
}

TEST(TemporaryObjects, FromHandleGivesAWrapperForForeignWindows)
{
    HWND hwnd = plainWindow();
    CWnd* first = CWnd::FromHandle(hwnd);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_hWnd, hwnd);
    EXPECT_EQ(CWnd::FromHandle(hwnd), first);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    DestroyWindow(hwnd);
}

} // namespace
