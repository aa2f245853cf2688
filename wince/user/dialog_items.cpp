// The dialog item helpers: controls found by id, their text, numbers and check states,
// and the groups (WS_GROUP to WS_GROUP) that radio buttons and arrow keys move in.
#include "dialog_internal.h"

#include <algorithm>
#include <string>

namespace wince::user {

std::vector<HWND> groupOf(HWND control)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.find(control);
    if (!window || !window->isChild())
        return {};
    Window* parent = system.find(window->parent);
    if (!parent)
        return {};
    const auto& siblings = parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), control);
    if (at == siblings.end())
        return {};
    auto start = at;
    while (start != siblings.begin()) {
        Window* w = system.find(*start);
        if (w && (w->style & WS_GROUP))
            break;
        --start;
    }
    std::vector<HWND> group { *start };
    for (auto it = start + 1; it != siblings.end(); ++it) {
        Window* w = system.find(*it);
        if (w && (w->style & WS_GROUP))
            break;
        group.push_back(*it);
    }
    return group;
}

} // namespace wince::user

using namespace wince::user;

// GetDlgItem: the direct child with that control id (the first made, when ids repeat).
// ERROR_CONTROL_ID_NOT_FOUND when there is none, ERROR_INVALID_WINDOW_HANDLE for no
// window.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* w = system.find(hDlg);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (HWND child : w->children) {
        Window* c = system.find(child);
        if (c && c->id == nIDDlgItem)
            return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

// GetDlgCtrlID: a child window's control id; 0 for a top-level window, and 0 with
// ERROR_INVALID_WINDOW_HANDLE for no window.
int GetDlgCtrlID(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* w = system.find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return w->isChild() ? w->id : 0;
}

// SendDlgItemMessageW: SendMessageW to the control GetDlgItem finds; 0 when there is
// none.
LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

// SetDlgItemTextW: SetWindowTextW on the control; FALSE when there is none.
BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextW(item, lpString) : FALSE;
}

// GetDlgItemTextW: GetWindowTextW of the control. The buffer is emptied first, so a
// missing control leaves an empty text and answers 0.
UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax)
{
    if (lpString && cchMax > 0)
        lpString[0] = 0;
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? static_cast<UINT>(GetWindowTextW(item, lpString, cchMax)) : 0;
}

// SetDlgItemInt: the control's text becomes uValue in decimal, read as a signed int when
// bSigned.
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
    std::string digits = bSigned ? std::to_string(static_cast<int>(uValue)) : std::to_string(uValue);
    std::u16string text(digits.begin(), digits.end());
    return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

// GetDlgItemInt: leading blanks and a sign (when signed) are accepted; anything else
// after the digits, or overflow, fails.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
    if (lpTranslated)
        *lpTranslated = FALSE;
    WCHAR buffer[64];
    if (!GetDlgItemTextW(hDlg, nIDDlgItem, buffer, 64) && !GetDlgItem(hDlg, nIDDlgItem))
        return 0;
    const WCHAR* p = buffer;
    while (*p == u' ')
        ++p;
    bool negative = false;
    if (bSigned && (*p == u'-' || *p == u'+'))
        negative = *p++ == u'-';
    if (*p < u'0' || *p > u'9')
        return 0;
    long long value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (*p - u'0');
        if (value > 0xFFFFFFFFLL)
            return 0;
    }
    if (*p)
        return 0;
    if (negative)
        value = -value;
    if (bSigned && (value > 0x7FFFFFFFLL || value < -0x80000000LL))
        return 0;
    if (lpTranslated)
        *lpTranslated = TRUE;
    return static_cast<UINT>(value);
}

// CheckDlgButton: BM_SETCHECK to the control; FALSE only when the control is missing.
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item)
        return FALSE;
    SendMessageW(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

// IsDlgButtonChecked: the control's answer to BM_GETCHECK; 0 when it is missing.
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    HWND item = GetDlgItem(hDlg, nIDButton);
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

// CheckRadioButton: checks nIDCheckButton and clears every other direct child whose id
// lies in the range, through BM_SETCHECK. ERROR_INVALID_WINDOW_HANDLE for no dialog.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    std::vector<std::pair<HWND, int>> buttons;
    {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        Window* w = system.find(hDlg);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        for (HWND child : w->children)
            if (Window* c = system.find(child); c && c->id >= nIDFirstButton && c->id <= nIDLastButton)
                buttons.emplace_back(child, c->id);
    }
    for (auto [button, id] : buttons)
        SendMessageW(button, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

// GetNextDlgGroupItem: the next (bPrevious: the previous) visible and enabled control of
// hCtl's group, from a WS_GROUP control to the next one in creation order, wrapping
// around; hCtl itself when there is none. ERROR_INVALID_PARAMETER when hCtl is not a
// descendant of hDlg.
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    if (!IsChild(hDlg, hCtl)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<HWND> group = groupOf(hCtl);
    auto at = std::find(group.begin(), group.end(), hCtl);
    if (at == group.end())
        return hCtl;
    size_t index = static_cast<size_t>(at - group.begin());
    size_t n = group.size();
    for (size_t step = 1; step < n; ++step) {
        HWND candidate = group[bPrevious ? (index + n - step) % n : (index + step) % n];
        if (IsWindowVisible(candidate) && IsWindowEnabled(candidate))
            return candidate;
    }
    return hCtl;
}
