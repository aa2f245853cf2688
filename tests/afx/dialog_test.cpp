// CDialog with DDX, message maps, the owner rule for dialogs without parent, the
// application object, message boxes, the Pocket PC full-screen rule and the relayout of a
// dialog from a second template.
#include <afxwin.h>
#include <afxcmn.h>

#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace {

namespace res = wince::res;

// Controls of template 102. The relayout test follows 1000, which template 103 does not name, and
// 200, which both have; 1030 is the button that ends the dialog through the message map.
const res::DialogItem kMainItems[] = {
    res::PushButton(u"START", 1000, 14, 12, 59, 18),
    res::PushButton(u"QUIT", 1030, 13, 135, 81, 25),
    res::AutoRadioButton(u"140", 1046, 82, 109, 27, 14),
    res::AutoRadioButton(u"173", 1047, 119, 109, 27, 14),
    res::AutoRadioButton(u"Default", 1048, 156, 107, 38, 18),
    res::ListBox(1001, 218, 10, 132, 140, LBS_SORT | LBS_HASSTRINGS | LBS_NOTIFY | WS_BORDER | WS_VSCROLL),
    res::LText(u"(c) legal", 200, 256, 157, 85, 11),
};
const res::DialogItem kLandscapeItems[] = {
    res::LText(u"TODO: Place dialog controls here.", 200, 57, 49, 112, 23),
};
const res::DialogItem kHandFreeItems[] = {
    res::EditText(1008, 7, 7, 103, 20),
    res::ListBox(1010, 113, 7, 186, 19, LBS_HASSTRINGS | WS_BORDER),
    res::PushButton(u"1", 1011, 7, 32, 41, 24),
    res::PushButton(u"Quit", 1030, 160, 132, 83, 16),
};
// 102 and 103 are the portrait and landscape layouts OnSize chooses between; 130 serves the owner
// and data exchange tests.
const res::Dialog kDialogs[] = {
    { 102, u"Sorvane", 0, 0, 365, 176, WS_POPUP | WS_CAPTION | DS_SETFONT, WS_EX_CAPTIONOKBTN | WS_EX_APPWINDOW,
      u"MS Shell Dlg", 8, kMainItems, std::size(kMainItems) },
    { 103, u"Sorvane", 0, 0, 210, 129, WS_POPUP | WS_CAPTION | DS_SETFONT, WS_EX_CAPTIONOKBTN, u"MS Shell Dlg", 8,
      kLandscapeItems, std::size(kLandscapeItems) },
    { 130, u"HandFree", 0, 0, 370, 157, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, u"MS Shell Dlg", 8,
      kHandFreeItems, std::size(kHandFreeItems) },
};
const WORD kIcons[] = { 128 };
const res::Module kModule { kDialogs, std::size(kDialogs), kIcons, std::size(kIcons), true };
// Stands below kModule because objects of one file are initialised in the order they are declared.
const res::Registration g_resources(kModule);

class CTestApp : public CWinApp {
public:
    BOOL InitInstance() override { return FALSE; }
};
// The one application object, which MFC expects at file scope. The tests run their dialogs by
// DoModal, so InitInstance has nothing to start.
CTestApp theApp;

// A dialog whose steps run, one per posted WM_APP, inside its modal loop.
class CScriptedDialog : public CDialog {
public:
    explicit CScriptedDialog(UINT id, CWnd* parent = nullptr) : CDialog(id, parent) {}
    // Run in order, one for each WM_APP. Some step has to bring about the end of the dialog, or
    // DoModal would not return.
    std::vector<std::function<void(CScriptedDialog&)>> steps;
    std::vector<std::string> log;
    // Posting leaves the step to a message loop, the dialog's own or that of a message box opened
    // meanwhile.
    void next() { PostMessage(WM_APP, 0, 0); }

protected:
    BOOL OnInitDialog() override
    {
        // Runs the data exchange first, so the control members are attached before the first step.
        CDialog::OnInitDialog();
        log.push_back("init");
        next();
        return TRUE;
    }
    afx_msg LRESULT OnStep(WPARAM, LPARAM)
    {
        // m_step is raised before the step is entered, so a WM_APP handled in a nested loop inside
        // that step runs the next one, not the same again. Messages beyond the last step do
        // nothing.
        if (m_step < steps.size())
            steps[m_step++](*this);
        return 0;
    }
    // Logs the client size, then lays the controls out again from 102 in portrait or 103 in
    // landscape; the 480 x 272 test display takes the second path.
    afx_msg void OnSize(UINT, int cx, int cy)
    {
        log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
        if (AfxIsDRAEnabled())
            DRA::RelayoutDialog(AfxGetResourceHandle(), m_hWnd,
                                DRA::GetDisplayMode() == DRA::Portrait ? MAKEINTRESOURCE(102) : MAKEINTRESOURCE(103));
    }
    afx_msg void OnQuit() { EndDialog(IDCANCEL); }
    afx_msg void OnDestroy()
    {
        log.push_back("destroy");
        CDialog::OnDestroy();
    }
    size_t m_step = 0;
    DECLARE_MESSAGE_MAP()
};
// CMainDlg and CHandFree have no map of their own and get these handlers by inheritance.
BEGIN_MESSAGE_MAP(CScriptedDialog, CDialog)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_APP, OnStep)
    ON_BN_CLICKED(1030, OnQuit)
END_MESSAGE_MAP()

class CMainDlg : public CScriptedDialog {
public:
    CMainDlg() : CScriptedDialog(102) {}
    CListBox m_list;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CScriptedDialog::DoDataExchange(pDX);
        DDX_Control(pDX, 1001, m_list);
    }
};

class CHandFree : public CScriptedDialog {
public:
    CHandFree() : CScriptedDialog(130) {}
    CEdit m_number;
    CString m_text;
    int m_value = 0;
    bool m_asInteger = false;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CScriptedDialog::DoDataExchange(pDX);
        DDX_Control(pDX, 1008, m_number);
        // The integer form refuses text that is no number: it shows a message box and the exchange
        // fails, which keeps the OK handler from closing the dialog.
        if (m_asInteger)
            DDX_Text(pDX, 1008, m_value);
        else
            DDX_Text(pDX, 1008, m_text);
    }
};

// Clicks a button the way the device does.
void click(HWND button)
{
    // Posted, so the click is handled once a message loop runs again; down and up at the same
    // point make one BN_CLICKED.
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageW(button, WM_LBUTTONUP, 0, 0);
}

RECT placeOf(HWND dialog, int id)
{
    RECT r {};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    // A null source window means screen coordinates; the rectangle is converted as two points, its
    // corners.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::u16string textOf(HWND hwnd)
{
    // Holds 127 characters and the terminator; longer text would come back cut.
    WCHAR buffer[128];
    int n = GetWindowTextW(hwnd, buffer, 128);
    return std::u16string(buffer, static_cast<size_t>(n));
}

// One step fills the list, resizes the window and records the results, most of which are compared
// after the dialog has closed. The landscape template names static 200 alone, so that control
// moves and takes its text, while button 1000, the list rows and the selection must stay.
TEST(Dialog, FullScreenOnPocketPcAndRelayoutFromTheSecondTemplate)
{
    EXPECT_EQ(DRA::GetDisplayMode(), DRA::Landscape);
    CMainDlg dlg;
    RECT startBefore {}, startAfter {}, staticAfter {};
    std::u16string staticText;
    // -2 is neither an index nor LB_ERR (-1), so a step that did not run shows.
    int selection = -2, count = -1;
    dlg.steps.push_back([&](CScriptedDialog& d) {
        auto& main = static_cast<CMainDlg&>(d);
        EXPECT_EQ(main.m_list.m_hWnd, GetDlgItem(main.m_hWnd, 1001));
        main.m_list.AddString(u"b");
        main.m_list.AddString(u"a");
        // LBS_SORT puts a before b, so index 1 is the row b.
        main.m_list.SetCurSel(1);
        startBefore = placeOf(main.m_hWnd, 1000);
        main.MoveWindow(0, 0, 400, 200); // another size: OnSize lays the dialog out again
        startAfter = placeOf(main.m_hWnd, 1000);
        staticAfter = placeOf(main.m_hWnd, 200);
        staticText = textOf(GetDlgItem(main.m_hWnd, 200));
        selection = main.m_list.GetCurSel();
        count = main.m_list.GetCount();
        click(GetDlgItem(main.m_hWnd, 1030));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_list.m_hWnd, nullptr);
    // The Pocket PC rule sizes the dialog to the 480 x 272 work area during initialisation.
    ASSERT_GE(dlg.log.size(), 4u);
    EXPECT_NE(std::find(dlg.log.begin(), dlg.log.end(), "size 480x246"), dlg.log.end());
    EXPECT_EQ(dlg.log.back(), "destroy");
    // Landscape: the controls the second template does not name stay; static 200 moves.
    EXPECT_EQ(startAfter.left, startBefore.left);
    EXPECT_EQ(startAfter.top, startBefore.top);
    // 57 x 6 / 4 = 85.5 is rounded to 86, and below 49 x 13 / 8 = 79.6 to 80.
    EXPECT_EQ(staticAfter.left, 86);  // 57 dialog units of 6/4 pixels
    EXPECT_EQ(staticAfter.top, 80);   // 49 dialog units of 13/8 pixels
    EXPECT_EQ(staticText, u"TODO: Place dialog controls here.");
    EXPECT_EQ(selection, 1);
    EXPECT_EQ(count, 2);
}

// Three modal loops are nested: the main dialog's step opens the hands-free dialog, whose first
// step opens a message box, and its second step closes that box. The outer steps then go on and
// click their own quit buttons, so the windows close from the inside out. Owners and enabled flags
// are recorded while the windows exist.
TEST(Dialog, DialogsWithoutParentAreOwnedByTheMainWindowsLastActivePopup)
{
    CMainDlg main;
    theApp.m_pMainWnd = &main;
    CHandFree handFree;
    HWND handFreeOwner = nullptr, boxOwner = nullptr, mainHwnd = nullptr, handFreeHwnd = nullptr;
    // Both start as the opposite of what is expected, so a step that did not run fails the test.
    bool mainEnabledUnderHandFree = true, handFreeEnabledUnderBox = true;
    CWnd* seenFromOtherThread = nullptr;
    CWnd* mainWndOnOtherThread = &main;
    int boxResult = 0;
    std::u16string boxCaption;
    handFree.steps.push_back([&](CScriptedDialog& d) {
        handFreeOwner = GetWindow(d.m_hWnd, GW_OWNER);
        handFreeHwnd = d.m_hWnd;
        mainEnabledUnderHandFree = IsWindowEnabled(main.m_hWnd);
        d.next(); // runs inside the box's loop
        boxResult = AfxMessageBox(u"Trans Fail");
        click(GetDlgItem(d.m_hWnd, 1030));
    });
    handFree.steps.push_back([&](CScriptedDialog& d) {
        HWND box = GetLastActivePopup(main.m_hWnd);
        boxOwner = GetWindow(box, GW_OWNER);
        boxCaption = textOf(box);
        handFreeEnabledUnderBox = IsWindowEnabled(d.m_hWnd);
        click(GetDlgItem(box, IDOK));
    });
    main.steps.push_back([&](CScriptedDialog& d) {
        // The application's pointer reads the same on another thread, while AfxGetMainWnd gives
        // null there. Joining at once has both results written before the step goes on.
        std::thread([&] {
            seenFromOtherThread = theApp.m_pMainWnd;
            mainWndOnOtherThread = AfxGetMainWnd();
        }).join();
        EXPECT_EQ(AfxGetMainWnd(), &main);
        mainHwnd = d.m_hWnd;
        EXPECT_EQ(handFree.DoModal(), IDCANCEL);
        click(GetDlgItem(d.m_hWnd, 1030));
    });
    EXPECT_EQ(main.DoModal(), IDCANCEL);
    // theApp outlives main, and other tests count on a null main window.
    theApp.m_pMainWnd = nullptr;
    EXPECT_EQ(seenFromOtherThread, &main);
    EXPECT_EQ(mainWndOnOtherThread, nullptr);
    EXPECT_NE(mainHwnd, nullptr);
    EXPECT_EQ(handFreeOwner, mainHwnd);
    EXPECT_FALSE(mainEnabledUnderHandFree);
    EXPECT_FALSE(handFreeEnabledUnderBox);
    EXPECT_EQ(boxResult, IDOK);
    EXPECT_EQ(boxCaption, std::u16string(AfxGetAppName()));
    EXPECT_FALSE(boxCaption.empty());
    // The box was owned by the hands-free dialog, the main window's last active popup.
    EXPECT_EQ(boxOwner, handFreeHwnd);
}

// OK runs the exchange from control to member. In the first half 123 replaces 555; in the second
// x1 is refused with a message box, then -15 is accepted and closes the dialog.
TEST(Dialog, OkSavesTheDataAndABadIntegerKeepsTheDialogOpen)
{
    CHandFree text;
    text.m_text = u"555";
    text.steps.push_back([&](CScriptedDialog& d) {
        auto& hf = static_cast<CHandFree&>(d);
        EXPECT_EQ(textOf(hf.m_number.m_hWnd), u"555"); // loaded by UpdateData(FALSE)
        hf.m_number.SetWindowText(u"123");
        hf.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); // the caption's OK button
    });
    EXPECT_EQ(text.DoModal(), IDOK);
    EXPECT_EQ(text.m_text.str(), u"123");

    CHandFree number;
    number.m_asInteger = true;
    bool boxSeen = false;
    number.steps.push_back([&](CScriptedDialog& d) {
        SetWindowTextW(GetDlgItem(d.m_hWnd, 1008), u"x1");
        // Queued before the command, so the second step runs in the loop of the box; SendMessage
        // returns only when that box has closed.
        d.next();
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); // the box runs inside
        EXPECT_TRUE(IsWindow(d.m_hWnd)); // still open
        SetWindowTextW(GetDlgItem(d.m_hWnd, 1008), u"-15");
        d.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    number.steps.push_back([&](CScriptedDialog& d) {
        HWND box = FindWindowW(WC_DIALOGW, AfxGetAppName()); // no main window: the box has no owner
        HWND text = GetDlgItem(box, 0xFFFF);
        boxSeen = box != d.m_hWnd && textOf(text) == u"Please enter an integer.";
        click(GetDlgItem(box, IDOK));
    });
    EXPECT_EQ(number.DoModal(), IDOK);
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(number.m_value, -15);
}

// m_pMainWnd has to behave as a plain CWnd pointer in comparisons with NULL, conversions, both
// kinds of cast and member access. No dialog is run, so main has no window handle.
TEST(Application, MainWindowPointerReadsLikeAPointer)
{
    CMainDlg main;
    EXPECT_TRUE(theApp.m_pMainWnd == NULL);
    theApp.m_pMainWnd = &main;
    CWnd* plain = theApp.m_pMainWnd;
    auto* cast = (CMainDlg*)theApp.m_pMainWnd;
    auto* typed = static_cast<CMainDlg*>(theApp.m_pMainWnd);
    EXPECT_EQ(plain, &main);
    EXPECT_EQ(cast, &main);
    EXPECT_EQ(typed, &main);
    EXPECT_EQ(theApp.m_pMainWnd->GetSafeHwnd(), nullptr); // no window yet
    EXPECT_TRUE(theApp.m_pMainWnd != NULL);
    theApp.m_pMainWnd = NULL;
    EXPECT_EQ(static_cast<CWnd*>(theApp.m_pMainWnd), nullptr);
}

// 4242 is in none of the templates registered above.
TEST(Dialog, MissingTemplateFailsWithMinusOne)
{
    CDialog missing(4242);
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST(Application, NameIconAndRegistryKey)
{
    EXPECT_EQ(AfxGetApp(), &theApp);
    // Stops here on null, since the string below is built from the pointer.
    ASSERT_NE(AfxGetAppName(), nullptr);
    std::u16string name = AfxGetAppName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find(u'.'), std::u16string::npos); // no extension
    EXPECT_EQ(name.find(u'/'), std::u16string::npos);
    theApp.SetRegistryKey(u"Local AppWizard-Generated Applications");
    EXPECT_EQ(std::u16string(theApp.m_pszRegistryKey), u"Local AppWizard-Generated Applications");
    EXPECT_NE(theApp.LoadIcon(128), nullptr);
    EXPECT_EQ(theApp.LoadIcon(129), nullptr);
    EXPECT_TRUE(AfxIsDRAEnabled());
}

// The dialog is created straight from a template in memory and its controls are attached
// afterwards by SubclassDlgItem, without a dialog class or data exchange.
TEST(ListCtrl, ReportViewRowsThroughTheClass)
{
    static const res::DialogItem items[] = {
        res::Control(nullptr, 1031, WC_LISTVIEWW, WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER,
                     77, 7, 134, 111),
        res::Control(nullptr, 1059, PROGRESS_CLASSW, WS_VISIBLE, 7, 120, 100, 8),
    };
    static const res::Dialog tmpl { 1, u"PhoneBook", 0, 0, 289, 149, WS_POPUP | WS_CAPTION, 0, nullptr, 0, items, 2 };
    HWND dialog = CreateDialogIndirectParamW(nullptr, &tmpl, nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    CListCtrl list;
    ASSERT_TRUE(list.SubclassDlgItem(1031, CWnd::FromHandle(dialog)));
    EXPECT_EQ(list.InsertColumn(0, u"NAME", LVCFMT_LEFT), 0);
    list.SetColumnWidth(0, 80);
    EXPECT_EQ(list.InsertColumn(1, u"Number", LVCFMT_LEFT), 1);
    list.SetColumnWidth(1, 118);
    EXPECT_EQ(list.InsertItem(0, u"A(Cell)"), 0);
    EXPECT_TRUE(list.SetItemText(0, 1, u"111"));
    // Inserted at 0 again, B(Home) pushes A(Cell) down to row 1, which the later calls rely on.
    EXPECT_EQ(list.InsertItem(0, u"B(Home)"), 0);
    EXPECT_TRUE(list.SetItemText(0, 1, std::u16string(200, u'9').c_str()));
    EXPECT_EQ(list.GetItemText(1, 0).str(), u"A(Cell)");
    EXPECT_EQ(list.GetItemText(0, 1).GetLength(), 200);
    EXPECT_TRUE(list.SetItemData(1, 77));
    EXPECT_EQ(list.GetItemData(1), 77u);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    POSITION pos = list.GetFirstSelectedItemPosition();
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(list.GetNextSelectedItem(pos), 1);
    // GetNextSelectedItem moves pos on; with one row selected it ends as null.
    EXPECT_EQ(pos, nullptr);
    LVFINDINFOW find {};
    find.flags = LVFI_STRING | LVFI_PARTIAL;
    // The partial search compares the start of the text without regard to case, so b( finds
    // B(Home) in row 0.
    find.psz = u"b(";
    EXPECT_EQ(list.FindItem(&find), 0);
    CProgressCtrl bar;
    ASSERT_TRUE(bar.SubclassDlgItem(1059, CWnd::FromHandle(dialog)));
    int low = -1, high = -1;
    bar.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    bar.SetPos(50);
    EXPECT_EQ(bar.GetPos(), 50);
    DestroyWindow(dialog);
    // Destroying the dialog destroys the list as well, and its object lets go of the handle.
    EXPECT_EQ(list.m_hWnd, nullptr);
}

TEST(Font, CreatedFontIsSetOnAControlAndDeletedWithTheObject)
{
    static const res::DialogItem items[] = { res::ListBox(1001, 0, 0, 50, 50, LBS_HASSTRINGS) };
    static const res::Dialog tmpl { 1, u"F", 0, 0, 100, 100, WS_POPUP, 0, nullptr, 0, items, 1 };
    HWND dialog = CreateDialogIndirectParamW(nullptr, &tmpl, nullptr, nullptr, 0);
    HGDIOBJ handle;
    {
        CFont font;
        LOGFONTW description {};
        description.lfHeight = 16;
        description.lfFaceName[0] = 0x5B8B;
        description.lfFaceName[1] = 0x4F53;
        ASSERT_TRUE(font.CreateFontIndirect(&description));
        handle = font.m_hObject;
        // The list box is given the handle but does not own it; the CFont deletes it at the end of
        // the block.
        CWnd::FromHandle(GetDlgItem(dialog, 1001))->SetFont(&font);
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendDlgItemMessageW(dialog, 1001, WM_GETFONT, 0, 0)), handle);
    }
    EXPECT_FALSE(DeleteObject(handle)); // gone with the CFont
    DestroyWindow(dialog);
}

} // namespace
