// CWnd: the permanent and temporary window maps, subclassing and message routing.
#include <afxwin.h>

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CWnd, CObject)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// Window objects of every thread: library callbacks use the main dialog's members from
// their own threads.
struct PermanentMap {
    std::mutex lock;
    std::unordered_map<HWND, CWnd*> windows;
};
PermanentMap& permanent()
{
    static PermanentMap* map = new PermanentMap; // used until the last window goes
    return *map;
}

// Temporary objects for windows without a permanent one, per thread. A window handle is
// never reused, so an entry stays right until its window goes; dead ones are dropped.
struct TemporaryMap {
    std::map<HWND, std::unique_ptr<CWnd>> windows;
};
thread_local TemporaryMap t_temporary;

struct CurrentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
thread_local CurrentMessage t_current;

} // namespace

// A window object that goes while its window lives destroys the window when it is on the
// window's thread, else only lets go of it.
CWnd::~CWnd()
{
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        HWND hwnd = m_hWnd;
        if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId())
            ::DestroyWindow(hwnd);
        if (m_hWnd)
            Detach();
    }
}

// FromHandlePermanent: any thread may ask: library callbacks reach the main dialog's
// object from their own threads.
CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    auto& map = permanent();
    std::lock_guard guard(map.lock);
    auto it = map.windows.find(hWnd);
    return it == map.windows.end() ? nullptr : it->second;
}

// FromHandle: a temporary object is the calling thread's; it stays until its window is
// gone and many temporaries have gathered. Null for a null handle.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* window = FromHandlePermanent(hWnd))
        return window;
    auto& temps = t_temporary.windows;
    auto it = temps.find(hWnd);
    if (it != temps.end())
        return it->second.get();
    if (temps.size() >= 64)
        std::erase_if(temps, [](const auto& entry) { return !::IsWindow(entry.first); });
    auto window = std::make_unique<CWnd>();
    window->m_hWnd = hWnd; // not in the permanent map: the object does not route messages
    CWnd* raw = window.get();
    temps.emplace(hWnd, std::move(window));
    return raw;
}

// Attach: makes this the window's permanent object; FALSE for a null handle, an object
// that already has a window, or a window that has an object.
BOOL CWnd::Attach(HWND hWnd)
{
    if (!hWnd || m_hWnd)
        return FALSE;
    auto& map = permanent();
    std::lock_guard guard(map.lock);
    if (map.windows.count(hWnd))
        return FALSE;
    map.windows[hWnd] = this;
    m_hWnd = hWnd;
    return TRUE;
}

// Detach: lets go of the window without destroying it and returns its handle.
HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    if (hwnd) {
        auto& map = permanent();
        std::lock_guard guard(map.lock);
        auto it = map.windows.find(hwnd);
        if (it != map.windows.end() && it->second == this)
            map.windows.erase(it);
    }
    m_hWnd = nullptr;
    return hwnd;
}

// SubclassWindow: FALSE, with nothing attached, when the window or this object is
// attached already or the window's procedure is AfxWndProc already.
BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
    if (!old || old == &CWnd::AfxWndProc) {
        Detach();
        return FALSE;
    }
    m_pfnSuper = old;
    return TRUE;
}

// SubclassDlgItem: SubclassWindow on the parent's control of that id; FALSE when there is
// none.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND item = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return item ? SubclassWindow(item) : FALSE;
}

// UnsubclassWindow: puts the original procedure back and detaches; returns the handle.
HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper && m_hWnd)
        SetWindowLongPtrW(m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// AfxWndProc: routes the message to the window's permanent object (DefWindowProcW when it
// has none) and keeps it as the thread's current message for Default. At WM_NCDESTROY the
// object lets go of the window, restoring the original procedure, and PostNcDestroy runs.
LRESULT CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* window = FromHandlePermanent(hWnd);
    if (!window)
        return ::DefWindowProcW(hWnd, message, wParam, lParam);
    CurrentMessage saved = t_current;
    t_current = { hWnd, message, wParam, lParam };
    LRESULT result;
    if (message == WM_NCDESTROY) {
        result = window->DefWindowProc(message, wParam, lParam);
        if (window->m_pfnSuper)
            SetWindowLongPtrW(hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(window->m_pfnSuper));
        window->m_pfnSuper = nullptr;
        window->Detach();
        window->PostNcDestroy();
    } else {
        result = window->WindowProc(message, wParam, lParam);
    }
    t_current = saved;
    return result;
}

// WindowProc: the message map first (OnWndMsg), then DefWindowProc.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// OnWndMsg: WM_COMMAND goes to OnCommand (a handled command answers 1); any other message
// to the first message-map entry that takes it, whose answer it returns. FALSE when
// nothing handled it.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0);
    if (!entry)
        return FALSE;
    *pResult = entry->pfn(this, wParam, lParam);
    return TRUE;
}

// OnCommand: routes the control id and notification code through the message maps
// (OnCmdMsg).
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

// DefWindowProc: the procedure that was in place before subclassing, else DefWindowProcW.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Default: DefWindowProc with the message this thread is handling.
LRESULT CWnd::Default()
{
    return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

// OnSize: the default handling (Default), for derived handlers to call.
void CWnd::OnSize(UINT, int, int)
{
    Default();
}

// OnDestroy: the default handling (Default), for derived handlers to call.
void CWnd::OnDestroy()
{
    Default();
}

// OnClose: the default handling (Default): a plain window is destroyed, a dialog is sent
// IDCANCEL.
void CWnd::OnClose()
{
    Default();
}

// PostNcDestroy: nothing; a class whose objects live on the heap overrides it to delete
// itself.
void CWnd::PostNcDestroy() {}

// DoDataExchange: no controls to exchange; dialogs override it.
void CWnd::DoDataExchange(CDataExchange*) {}

// UpdateData: runs DoDataExchange; FALSE when an exchange failed (CDataExchange::Fail).
BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange exchange(this, bSaveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (const wince::afx::DataExchangeFailed&) {
        return FALSE;
    }
    return TRUE;
}

// DestroyWindow: ::DestroyWindow on the window; FALSE without one.
BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

// SendMessage: SendMessageW to the window: a direct call on its own thread, else a wait
// until that thread takes the message.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

// PostMessage: PostMessageW to the window's thread; FALSE when the window is gone.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

// SetWindowText: the window's text through WM_SETTEXT.
void CWnd::SetWindowText(LPCWSTR lpszString)
{
    ::SetWindowTextW(m_hWnd, lpszString);
}

// GetWindowText: at most nMaxCount - 1 units and a terminator; the length copied.
int CWnd::GetWindowText(LPWSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
}

// GetWindowText: the whole text, sized with GetWindowTextLengthW.
void CWnd::GetWindowText(CString& rString) const
{
    int length = ::GetWindowTextLengthW(m_hWnd);
    LPWSTR buffer = rString.GetBufferSetLength(length);
    ::GetWindowTextW(m_hWnd, buffer, length + 1);
    rString.ReleaseBuffer();
}

// GetWindowTextLength: the text's length in units (WM_GETTEXTLENGTH).
int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLengthW(m_hWnd);
}

// GetDlgItem: the control's object (FromHandle: temporary unless one is attached); null
// when there is no such control.
CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

// SetDlgItemText: the text of the control of that id; nothing when there is none.
void CWnd::SetDlgItemText(int nID, LPCWSTR lpszString)
{
    ::SetDlgItemTextW(m_hWnd, nID, lpszString);
}

// GetDlgItemText: the control's whole text and its length; empty when there is no such
// control.
int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    rString.Empty();
    if (CWnd* item = GetDlgItem(nID))
        item->GetWindowText(rString);
    return rString.GetLength();
}

// CheckDlgButton: BM_SETCHECK to the control of that id; nothing when there is none.
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

// IsDlgButtonChecked: the check state (BM_GETCHECK) of the control of that id; 0 when
// there is none.
UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

// CheckRadioButton: checks nIDCheckButton and clears the other controls of the id range.
void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

// GetCheckedRadioButton: the first id of the range whose button is checked, 0 when none
// is.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED)
            return id;
    return 0;
}

// GetDlgCtrlID: the window's control id; 0 for a top-level window.
int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

// EnableWindow: enables or disables the window; TRUE when it was disabled before.
BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

// IsWindowEnabled: TRUE unless the window itself is disabled.
BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

// ShowWindow: shows or hides the window (::ShowWindow); TRUE when it was visible before.
BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

// IsWindowVisible: TRUE when the window and its parents have WS_VISIBLE.
BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

// MoveWindow: moves and sizes the window (WM_SIZE when the size changes) without a change
// of z-order or activation.
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

// MoveWindow: to the rectangle's position and size.
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                 bRepaint);
}

// GetClientRect: 0,0 and the client area's size.
void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

// GetWindowRect: the window's rectangle in screen coordinates.
void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

// GetStyle: the window's GWL_STYLE.
DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
}

// GetExStyle: the window's GWL_EXSTYLE.
DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE));
}

// ModifyStyle: removes, then adds style bits; FALSE when the style stays the same. nFlags
// is not used: the display follows every change.
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT)
{
    DWORD style = GetStyle();
    DWORD changed = (style & ~dwRemove) | dwAdd;
    if (changed == style)
        return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    return TRUE;
}

// GetParent: the object of ::GetParent's window (a temporary one unless attached), or
// null.
CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

// SetFocus: focuses the window; the object of the window that had the focus, or null.
CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

// SetForegroundWindow: raises the window's top-level window and makes it the foreground.
BOOL CWnd::SetForegroundWindow()
{
    return ::SetForegroundWindow(m_hWnd);
}

// SetFont: WM_SETFONT with the font's handle (null without a font); the CFont keeps
// owning it, so it must outlive the window's use of it.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

// SetIcon: WM_SETICON for the big or small icon; the icon it replaces.
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

// Invalidate: asks the display to repaint the whole window; bErase is not used.
void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

// UpdateWindow: nothing waits to be painted (the display repaints after each change), so
// this only checks the window.
void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

// MessageBox: MessageBoxW owned by this window, captioned with the application's name
// when lpszCaption is null.
int CWnd::MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType)
{
    return ::MessageBoxW(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

// GetSafeOwner_: hParent, or the main window when it is null, climbed to the first window
// that is not a child; for a null hParent, that window's last active popup. Null when
// there is neither.
HWND CWnd::GetSafeOwner_(HWND hParent)
{
    HWND hwnd = hParent;
    if (!hwnd) {
        CWnd* main = AfxGetMainWnd();
        hwnd = main ? main->m_hWnd : nullptr;
    }
    // A popup cannot be owned by a child window.
    while (hwnd && (::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD))
        hwnd = ::GetParent(hwnd);
    if (!hParent && hwnd)
        hwnd = ::GetLastActivePopup(hwnd);
    return hwnd;
}
