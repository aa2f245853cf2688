// Conformance of dialogs from templates, modal loops, message boxes and window ownership.
#include "test_support.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace res = wince::res;

const res::DialogItem kItems[] = {
    res::PushButton(u"START", 1000, 14, 12, 59, 18),
    res::DefPushButton(u"OK", IDOK, 100, 100, 40, 14),
    res::PushButton(u"Cancel", IDCANCEL, 150, 100, 40, 14),
    res::EditText(1008, 7, 7, 103, 20),
    res::ListBox(1001, 218, 10, 132, 140, LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS | WS_BORDER | WS_VSCROLL),
    res::LText(u"legal", 200, 256, 157, 85, 11),
};
const res::Dialog kDialog { 102,     u"Sorvane", 0, 0, 365, 176, WS_POPUP | WS_CAPTION | DS_SETFONT, WS_EX_CAPTIONOKBTN,
                            u"MS Shell Dlg", 8, kItems, std::size(kItems) };

// A DLGPROC that forwards to a std::function given as the init parameter.
using DlgHandler = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;
INT_PTR CALLBACK forwardingDlgProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    auto* handler = reinterpret_cast<DlgHandler*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    return handler ? (*handler)(hwnd, msg, wp, lp) : FALSE;
}

TEST(DialogTemplate, ControlsAreMadeInOrderInDialogUnits)
{
    std::vector<UINT> messages;
    LPARAM initParam = 0;
    DlgHandler handler = [&](HWND, UINT msg, WPARAM, LPARAM lp) -> INT_PTR {
        messages.push_back(msg);
        if (msg == WM_INITDIALOG)
            initParam = lp;
        return FALSE;
    };
    // The DLGPROC of a modeless dialog sees WM_SETFONT only once DWLP_USER is set, so
    // look at the messages from WM_INITDIALOG on.
    HWND dlg = CreateDialogIndirectParamW(nullptr, &kDialog, nullptr, forwardingDlgProc,
                                          reinterpret_cast<LPARAM>(&handler));
    ASSERT_NE(dlg, nullptr);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), static_cast<UINT>(WM_INITDIALOG));
    EXPECT_EQ(initParam, reinterpret_cast<LPARAM>(&handler));
    EXPECT_EQ(test::windowText(dlg), u"Sorvane");
    EXPECT_FALSE(IsWindowVisible(dlg)); // the template has no WS_VISIBLE

    std::vector<int> ids;
    for (HWND child = GetWindow(dlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ids.push_back(GetDlgCtrlID(child));
    EXPECT_EQ(ids, (std::vector<int> { 1000, IDOK, IDCANCEL, 1008, 1001, 200 }));

    struct Expected {
        int id;
        const char16_t* cls;
        const char16_t* text;
        RECT rect; // client coordinates of the dialog: 6 x 13 base units
    };
    const Expected expected[] = {
        { 1000, u"BUTTON", u"START", { 21, 20, 21 + 89, 20 + 29 } },
        { 1001, u"LISTBOX", u"", { 327, 16, 327 + 198, 16 + 228 } },
        { 200, u"STATIC", u"legal", { 384, 255, 384 + 128, 255 + 18 } },
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        HWND item = GetDlgItem(dlg, e.id);
        ASSERT_NE(item, nullptr);
        WCHAR cls[32];
        GetClassNameW(item, cls, 32);
        EXPECT_EQ(std::u16string(cls), e.cls);
        EXPECT_EQ(test::windowText(item), e.text);
        RECT r;
        GetWindowRect(item, &r);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, e.rect.left);
        EXPECT_EQ(r.top, e.rect.top);
        EXPECT_EQ(r.right, e.rect.right);
        EXPECT_EQ(r.bottom, e.rect.bottom);
    }
    RECT client;
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, 548);
    EXPECT_EQ(client.bottom, 286);
    RECT unit { 4, 8, 8, 16 };
    EXPECT_TRUE(MapDialogRect(dlg, &unit));
    EXPECT_EQ(unit.left, 6);
    EXPECT_EQ(unit.top, 13);
    EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    EXPECT_NE(SendMessageW(GetDlgItem(dlg, 1000), WM_GETFONT, 0, 0), 0);
    EXPECT_EQ(GetDlgItem(dlg, 4242), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    DestroyWindow(dlg);
    EXPECT_FALSE(IsWindow(dlg));
}

TEST(DialogTemplate, UnknownIdsAndNamesFail)
{
    static const res::Module module { &kDialog, 1, nullptr, 0, false };
    res::registerModule(nullptr, module);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), nullptr, forwardingDlgProc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(CreateDialogParamW(nullptr, u"NAMED", nullptr, forwardingDlgProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    DlgHandler handler = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            EndDialog(hwnd, 12);
        return FALSE;
    };
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(102), nullptr, forwardingDlgProc,
                              reinterpret_cast<LPARAM>(&handler)),
              12);
}

struct EndCase {
    const char* name;
    std::function<void(HWND dlg)> act; // runs inside the modal loop
    INT_PTR expected;
};

class ModalEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ModalEnd, EndsWithTheCommandTheDeviceSends)
{
    test::Handler none;
    HWND owner = test::makeWindow(&none, u"owner", WS_POPUP | WS_VISIBLE);
    bool ownerDisabledInside = false;
    DlgHandler handler = [&](HWND hwnd, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            PostMessageW(hwnd, WM_APP, 0, 0);
            return TRUE;
        }
        if (msg == WM_APP) {
            ownerDisabledInside = !IsWindowEnabled(owner);
            GetParam().act(hwnd);
            return TRUE;
        }
        if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
            EndDialog(hwnd, LOWORD(wp));
            return TRUE;
        }
        return FALSE;
    };
    INT_PTR result = DialogBoxIndirectParamW(nullptr, &kDialog, owner, forwardingDlgProc,
                                             reinterpret_cast<LPARAM>(&handler));
    EXPECT_EQ(result, GetParam().expected);
    EXPECT_TRUE(ownerDisabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetForegroundWindow(), owner);
    DestroyWindow(owner);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ModalEnd,
    ::testing::Values(
        EndCase { "EnterInAnEdit", [](HWND dlg) { PostMessageW(GetDlgItem(dlg, 1008), WM_KEYDOWN, VK_RETURN, 0); }, IDOK },
        EndCase { "Escape", [](HWND dlg) { PostMessageW(GetDlgItem(dlg, 1008), WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL },
        EndCase { "Close", [](HWND dlg) { PostMessageW(dlg, WM_CLOSE, 0, 0); }, IDCANCEL },
        EndCase { "SystemClose", [](HWND dlg) { PostMessageW(dlg, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL },
        EndCase { "ClickOk",
                  [](HWND dlg) {
                      HWND ok = GetDlgItem(dlg, IDOK);
                      PostMessageW(ok, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                      PostMessageW(ok, WM_LBUTTONUP, 0, 0);
                  },
                  IDOK },
        EndCase { "EndDialogValue", [](HWND dlg) { EndDialog(dlg, 4321); }, 4321 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Modal, QuitEndsTheLoopAndIsPostedAgain)
{
    DlgHandler handler = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            PostQuitMessage(9);
        return FALSE;
    };
    DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, forwardingDlgProc, reinterpret_cast<LPARAM>(&handler));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_EQ(FindWindowW(nullptr, u"Sorvane"), nullptr); // the dialog is gone
}

TEST(Modal, NestedLoopsDispatchPostsToOtherWindowsOfTheThread)
{
    std::vector<std::string> log;
    HWND outer = nullptr;
    int round = 0;
    test::Handler mainWindow = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_APP + 7) {
            log.push_back("main got " + std::to_string(wp));
            PostMessageW(outer, WM_APP + 8, 0, 0);
        }
        return test::kDefault;
    };
    HWND main = test::makeWindow(&mainWindow, u"main", WS_POPUP | WS_VISIBLE);
    DlgHandler inner = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            log.push_back("inner open; outer enabled=" + std::to_string(IsWindowEnabled(outer)));
            EXPECT_EQ(GetParent(hwnd), outer);
            PostMessageW(main, WM_APP + 7, 2, 0);
            return TRUE;
        }
        if (msg == WM_APP + 9) {
            EndDialog(hwnd, 2);
            return TRUE;
        }
        return FALSE;
    };
    DlgHandler outerHandler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            outer = hwnd;
            PostMessageW(main, WM_APP + 7, 1, 0);
            return TRUE;
        }
        if (msg == WM_APP + 8) {
            if (++round == 1) {
                INT_PTR r = DialogBoxIndirectParamW(nullptr, &kDialog, hwnd, forwardingDlgProc,
                                                    reinterpret_cast<LPARAM>(&inner));
                log.push_back("inner ended " + std::to_string(r) + "; outer enabled="
                              + std::to_string(IsWindowEnabled(hwnd)));
                EndDialog(hwnd, 1);
            } else {
                // Reached while the inner dialog's loop runs: end the inner dialog.
                HWND innerDialog = GetLastActivePopup(main);
                log.push_back(std::string("outer saw round 2; inner is last popup=")
                              + (innerDialog != outer && innerDialog != main ? "yes" : "no"));
                PostMessageW(innerDialog, WM_APP + 9, 0, 0);
            }
            return TRUE;
        }
        return FALSE;
    };
    INT_PTR r = DialogBoxIndirectParamW(nullptr, &kDialog, main, forwardingDlgProc,
                                        reinterpret_cast<LPARAM>(&outerHandler));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(log, (std::vector<std::string> { "main got 1", "inner open; outer enabled=0", "main got 2",
                                               "outer saw round 2; inner is last popup=yes",
                                               "inner ended 2; outer enabled=1" }));
    EXPECT_TRUE(IsWindowEnabled(main));
    DestroyWindow(main);
}

TEST(Ownership, LastActivePopupFollowsActivation)
{
    test::Handler none;
    HWND a = test::makeWindow(&none, u"A", WS_POPUP | WS_VISIBLE);
    HWND b = test::makeWindow(&none, u"B", WS_POPUP, a);
    EXPECT_EQ(GetLastActivePopup(a), a);
    ShowWindow(b, SW_SHOW);
    EXPECT_EQ(GetParent(b), a);
    EXPECT_EQ(GetWindow(b, GW_OWNER), a);
    EXPECT_EQ(GetLastActivePopup(a), b);
    EXPECT_EQ(GetLastActivePopup(b), b); // an owned window answers itself
    EXPECT_EQ(GetForegroundWindow(), b);
    SetForegroundWindow(a);
    EXPECT_EQ(GetLastActivePopup(a), a);
    SetForegroundWindow(b);
    DestroyWindow(b);
    EXPECT_EQ(GetLastActivePopup(a), a);
    EXPECT_EQ(GetForegroundWindow(), a); // the owner takes over
    // Destroying an owner destroys what it owns.
    HWND c = test::makeWindow(&none, u"C", WS_POPUP | WS_VISIBLE, a);
    DestroyWindow(a);
    EXPECT_FALSE(IsWindow(c));
}

TEST(Registry, FindWindowAndEnumWindowsSeeTopLevelWindowsTopmostFirst)
{
    test::Handler none;
    HWND player = test::makeWindow(&none, u"Media Player", WS_POPUP | WS_VISIBLE);
    HWND tcpmp = test::makeWindow(&none, u"TCPMP", WS_POPUP | WS_VISIBLE);
    HWND child = test::makeWindow(&none, u"Inner", WS_CHILD | WS_VISIBLE, tcpmp, 3);
    EXPECT_EQ(FindWindowW(nullptr, u"media player"), player);
    EXPECT_EQ(FindWindowW(u"TestWindow", u"TCPMP"), tcpmp);
    EXPECT_EQ(FindWindowW(u"Dialog", u"TCPMP"), nullptr);
    EXPECT_EQ(FindWindowW(nullptr, u"Inner"), nullptr);
    std::vector<HWND> order;
    EnumWindows([](HWND h, LPARAM out) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&order));
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], tcpmp);
    EXPECT_EQ(order[1], player);
    SetForegroundWindow(player);
    order.clear();
    EnumWindows([](HWND h, LPARAM out) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
        return FALSE; // stops at once
    }, reinterpret_cast<LPARAM>(&order));
    EXPECT_EQ(order, std::vector<HWND> { player });
    EXPECT_TRUE(IsChild(tcpmp, child));
    DestroyWindow(player);
    DestroyWindow(tcpmp);
}

TEST(Destruction, ParentsHearFirstAndOnlyTheOwnerThreadMayDestroy)
{
    std::vector<std::string> log;
    test::Handler parentHandler = [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_DESTROY)
            log.push_back("parent destroy");
        if (msg == WM_NCDESTROY)
            log.push_back("parent ncdestroy");
        return test::kDefault;
    };
    test::Handler childHandler = [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_DESTROY)
            log.push_back("child destroy");
        if (msg == WM_NCDESTROY)
            log.push_back("child ncdestroy");
        return test::kDefault;
    };
    HWND parent = test::makeWindow(&parentHandler);
    test::makeWindow(&childHandler, u"c", WS_CHILD, parent, 1);
    std::thread other([&] {
        SetLastError(0);
        EXPECT_FALSE(DestroyWindow(parent));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    });
    other.join();
    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_EQ(log, (std::vector<std::string> { "parent destroy", "child destroy", "child ncdestroy", "parent ncdestroy" }));
}

// Runs MessageBoxW on a worker thread and returns its result.
struct BoxRun {
    std::future<int> result;
    std::atomic<DWORD> thread { 0 };
};

HWND waitForBox(const char16_t* caption)
{
    HWND box = nullptr;
    test::pumpUntil([&] { return (box = FindWindowW(WC_DIALOGW, caption)) != nullptr && IsWindowVisible(box); });
    return box;
}

void click(HWND button)
{
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageW(button, WM_LBUTTONUP, 0, 0);
}

TEST(MessageBox, OnAWorkerThreadDisablesItsOwnerAndReturnsTheButton)
{
    test::Handler none;
    HWND owner = test::makeWindow(&none, u"Vantorel main", WS_POPUP | WS_VISIBLE);
    std::atomic<DWORD> boxThread { 0 };
    auto result = std::async(std::launch::async, [&] {
        boxThread = GetCurrentThreadId();
        return MessageBoxW(owner, u"Pair Error!", u"Vantorel", MB_OK);
    });
    HWND box = waitForBox(u"Vantorel"); // this thread pumps, so the owner can be disabled
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_EQ(GetWindowThreadProcessId(box, nullptr), boxThread.load());
    EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
    EXPECT_EQ(test::windowText(GetDlgItem(box, 0xFFFF)), u"Pair Error!");
    EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout);
    click(GetDlgItem(box, IDOK));
    ASSERT_TRUE(test::pumpUntil([&] { return result.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_EQ(result.get(), IDOK);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(box));
    DestroyWindow(owner);
}

struct BoxCase {
    const char* name;
    UINT style;
    std::function<void(HWND box)> act;
    int expected;
};

class MessageBoxButtons : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxButtons, ReturnTheButtonPressed)
{
    const BoxCase& c = GetParam();
    auto result = std::async(std::launch::async, [&] { return MessageBoxW(nullptr, u"text", u"Hint", c.style); });
    HWND box = waitForBox(u"Hint");
    ASSERT_NE(box, nullptr);
    c.act(box);
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxButtons,
    ::testing::Values(
        BoxCase { "OkClosed", MB_OK, [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); }, IDOK },
        BoxCase { "OkCancelClosed", MB_OKCANCEL, [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); }, IDCANCEL },
        BoxCase { "YesNoIgnoresClose",
                  MB_YESNO,
                  [](HWND box) {
                      // Sent: whatever the close queues is queued when the call returns,
                      // and handled before the default id posted after it is seen.
                      SendMessageW(box, WM_CLOSE, 0, 0);
                      PostMessageW(box, DM_SETDEFID, IDNO, 0);
                      EXPECT_TRUE(test::pumpUntil([&] {
                          return !IsWindow(box) || LOWORD(SendMessageW(box, DM_GETDEFID, 0, 0)) == IDNO;
                      }));
                      EXPECT_TRUE(IsWindow(box));
                      click(GetDlgItem(box, IDYES));
                  },
                  IDYES },
        BoxCase { "YesNoCancelNo", MB_YESNOCANCEL, [](HWND box) { click(GetDlgItem(box, IDNO)); }, IDNO },
        BoxCase { "RetryCancelRetry", MB_RETRYCANCEL, [](HWND box) { click(GetDlgItem(box, IDRETRY)); }, IDRETRY },
        BoxCase { "EnterPressesTheDefault", MB_YESNO | MB_DEFBUTTON2,
                  [](HWND box) { PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0); }, IDNO },
        BoxCase { "AbortRetryIgnore", MB_ABORTRETRYIGNORE, [](HWND box) { click(GetDlgItem(box, IDIGNORE)); },
                  IDIGNORE }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBox, NullCaptionIsErrorAndBadOwnerFails)
{
    auto result = std::async(std::launch::async, [] { return MessageBoxW(nullptr, nullptr, nullptr, MB_OK); });
    HWND box = waitForBox(u"Error");
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), IDOK);
    test::Handler none;
    HWND gone = test::makeWindow(&none);
    DestroyWindow(gone);
    EXPECT_EQ(MessageBoxW(gone, u"x", u"y", MB_OK), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", 0x7), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
