// Dialogs from templates: creation, the modal loop and the dialog manager's defaults
// (the item helpers are in dialog_items.cpp).
#include "dialog_internal.h"
#include "controls_internal.h"
#include "window_geometry.h"
#include "window_hierarchy.h"
#include "window_lifetime.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace wince::user {

int mulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    long long product = static_cast<long long>(number) * numerator;
    long long half = std::llabs(denominator) / 2;
    long long rounded = (product >= 0) == (denominator > 0) ? (product + (product >= 0 ? half : -half)) / denominator
                                                            : (product - (product >= 0 ? half : -half)) / denominator;
    return static_cast<int>(rounded);
}

namespace {

// Fixed base units in place of font measurement: those of an 8-point dialog font on a
// 96-dpi display (6 x 13 pixels), scaled with the point size.
void baseUnits(WORD pointSize, int& x, int& y)
{
    int points = pointSize ? pointSize : 8;
    x = (points * 6 + 4) / 8;
    y = (points * 13 + 4) / 8;
}

// One font per face and size, made once and kept: dialogs of the same template share it.
HFONT dialogFont(LPCWSTR face, WORD pointSize)
{
    static std::mutex lock;
    static auto* fonts = new std::map<std::pair<std::u16string, WORD>, HFONT>;
    std::lock_guard guard(lock);
    auto key = std::make_pair(std::u16string(face ? face : u"Tahoma"), pointSize ? pointSize : WORD(8));
    auto it = fonts->find(key);
    if (it != fonts->end())
        return it->second;
    LOGFONTW font {};
    font.lfHeight = -mulDiv(key.second, 96, 72);
    font.lfWeight = FW_NORMAL;
    std::copy_n(key.first.begin(), std::min<size_t>(key.first.size(), LF_FACESIZE - 1), font.lfFaceName);
    HFONT handle = CreateFontIndirectW(&font);
    fonts->emplace(key, handle);
    return handle;
}

bool isSpecialResult(UINT message)
{
    return message == WM_INITDIALOG || (message >= 0x0132 && message <= 0x0138) /* WM_CTLCOLOR* */;
}

bool running(HWND dialog)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.find(dialog);
    return window && window->dialog && !window->dialog->ended;
}

} // namespace

HWND createDialog(HINSTANCE instance, const wince::res::Dialog& tmpl, HWND owner, DLGPROC proc, LPARAM param,
                  bool show, std::unique_ptr<DialogState> state, const std::function<void(Window&)>& prepare)
{
    if (!state)
        state = std::make_unique<DialogState>();
    int bx, by;
    baseUnits(tmpl.font ? tmpl.pointSize : 8, bx, by);
    const bool caption = (tmpl.style & WS_CAPTION) == WS_CAPTION;
    const bool child = (tmpl.style & WS_CHILD) != 0;
    int width = mulDiv(tmpl.cx, bx, 4);
    int height = mulDiv(tmpl.cy, by, 8) + (caption && !child ? kCaptionHeight : 0);
    int x = mulDiv(tmpl.x, bx, 4);
    int y = mulDiv(tmpl.y, by, 8);
    if (tmpl.style & DS_CENTER) {
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    } else if (owner && !child) {
        POINT origin { 0, 0 };
        ClientToScreen(owner, &origin);
        x += origin.x;
        y += origin.y;
    }

    CreateParams params;
    params.exStyle = tmpl.exStyle;
    params.className = WC_DIALOGW;
    params.text = tmpl.caption;
    params.style = tmpl.style & ~static_cast<DWORD>(WS_VISIBLE);
    params.x = x;
    params.y = y;
    params.width = width;
    params.height = height;
    params.parent = owner;
    params.instance = instance;
    params.prepare = [&](Window& w) {
        state->templateId = tmpl.id;
        state->baseX = bx;
        state->baseY = by;
        w.dialog = std::move(state);
        if (prepare)
            prepare(w);
    };
    HWND hwnd = createWindow(params);
    if (!hwnd)
        return nullptr;
    {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        if (Window* w = system.find(hwnd))
            w->dialog->proc = proc;
    }
    HFONT font = dialogFont(tmpl.font, tmpl.pointSize);
    int defId = 0;
    HWND focus = nullptr;
    for (size_t i = 0; i < tmpl.itemCount; ++i) {
        const wince::res::DialogItem& item = tmpl.items[i];
        HWND control = CreateWindowExW(item.exStyle, item.className, item.text, item.style | WS_CHILD,
                                       mulDiv(item.x, bx, 4), mulDiv(item.y, by, 8), mulDiv(item.cx, bx, 4),
                                       mulDiv(item.cy, by, 8), hwnd,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
        if (!control) {
            std::u16string line = u"dialog: the control of class '";
            line += item.className ? item.className : u"(null)";
            line += u"' cannot be made\r\n";
            wince::debug::append(line);
            DestroyWindow(hwnd);
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (item.className && equalsNoCase(item.className, WC_BUTTONW)
            && (item.style & BS_TYPEMASK) == static_cast<DWORD>(BS_DEFPUSHBUTTON) && !defId)
            defId = item.id;
        if (!focus && (item.style & WS_TABSTOP) && (item.style & WS_VISIBLE) && !(item.style & WS_DISABLED))
            focus = control;
    }
    {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        if (Window* w = system.find(hwnd))
            w->dialog->defId = defId;
    }
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) && focus && IsWindow(focus))
        SetFocus(focus);
    if (IsWindow(hwnd) && (show || (tmpl.style & WS_VISIBLE)) && running(hwnd))
        ShowWindow(hwnd, SW_SHOWNORMAL);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

INT_PTR runModal(HINSTANCE instance, const wince::res::Dialog& tmpl, HWND owner, DLGPROC proc, LPARAM param,
                 std::unique_ptr<DialogState> state, const std::function<void(Window&)>& prepare)
{
    auto& system = WindowSystem::get();
    HWND disabled = nullptr;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabled = owner;
    }
    HWND dialog = createDialog(instance, tmpl, owner, proc, param, true, std::move(state), [&](Window& w) {
        w.dialog->disabledOwner = disabled;
        if (prepare)
            prepare(w);
    });
    if (!dialog) {
        if (disabled)
            EnableWindow(disabled, TRUE);
        return -1;
    }
    MSG msg;
    while (running(dialog)) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1)
            break;
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    INT_PTR result = 0;
    HWND stillDisabled = nullptr;
    {
        std::lock_guard guard(system.lock);
        if (Window* w = system.find(dialog)) {
            result = w->dialog->result;
            stillDisabled = std::exchange(w->dialog->disabledOwner, nullptr);
        }
    }
    if (stillDisabled)
        EnableWindow(stillDisabled, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

// The window procedure of the dialog class: the dialog's DLGPROC first, then the dialog
// manager's defaults.
LRESULT dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& system = WindowSystem::get();
    DLGPROC proc = nullptr;
    {
        std::lock_guard guard(system.lock);
        if (Window* w = system.find(hwnd); w && w->dialog) {
            proc = w->dialog->proc;
            w->dialog->msgResult = 0;
        }
    }
    if (proc) {
        INT_PTR handled = proc(hwnd, message, wParam, lParam);
        if (handled || !IsWindow(hwnd)) {
            if (isSpecialResult(message))
                return handled;
            std::lock_guard guard(system.lock);
            Window* w = system.find(hwnd);
            return w && w->dialog ? w->dialog->msgResult : 0;
        }
    }
    switch (message) {
    case WM_CLOSE:
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case DM_GETDEFID: {
        std::lock_guard guard(system.lock);
        Window* w = system.find(hwnd);
        return (w && w->dialog && w->dialog->defId) ? MAKELRESULT(w->dialog->defId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
        std::lock_guard guard(system.lock);
        if (Window* w = system.find(hwnd); w && w->dialog)
            w->dialog->defId = static_cast<int>(wParam);
        return TRUE;
    }
    case WM_SETFONT: {
        std::lock_guard guard(system.lock);
        if (Window* w = system.find(hwnd))
            w->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    }
    case WM_GETFONT: {
        std::lock_guard guard(system.lock);
        Window* w = system.find(hwnd);
        return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_INITDIALOG:
        return FALSE;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace wince::user

using namespace wince::user;

// DialogBoxIndirectParamW: a modal dialog owned by hWndParent's top-level window. The
// owner is disabled while the dialog runs (one that was disabled already stays so) and
// enabled again by EndDialog; the nested loop dispatches every message of the thread,
// through IsDialogMessageW for the dialog's own, until EndDialog. A WM_QUIT ends the loop
// and is posted again. Returns the EndDialog value; -1 when the dialog cannot be made (no
// template: ERROR_INVALID_PARAMETER; a parent that does not exist:
// ERROR_INVALID_WINDOW_HANDLE; a control whose class is unknown:
// ERROR_CANNOT_FIND_WND_CLASS with a debug line).
INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, const wince::res::Dialog* lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (!lpTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    HWND owner = nullptr;
    if (hWndParent) {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        Window* top = topLevelOf(system, hWndParent);
        if (!top) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        owner = top->hwnd;
    }
    return runModal(hInstance, *lpTemplate, owner, lpDialogFunc, dwInitParam);
}

// DialogBoxParamW: DialogBoxIndirectParamW with the template of that id in hInstance's
// resources (the program's when hInstance registered none). Templates are found by
// integer id (MAKEINTRESOURCE): a name fails with ERROR_RESOURCE_NAME_NOT_FOUND and a
// debug line, a missing id with ERROR_RESOURCE_NAME_NOT_FOUND, a program without
// resources with ERROR_RESOURCE_TYPE_NOT_FOUND; each returns -1.
INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam)
{
    const wince::res::Dialog* tmpl = wince::res::findDialog(hInstance, lpTemplateName);
    if (!tmpl)
        return -1;
    return DialogBoxIndirectParamW(hInstance, tmpl, hWndParent, lpDialogFunc, dwInitParam);
}

// CreateDialogIndirectParamW: a modeless dialog owned by hWndParent's top-level window,
// shown at once only when the template has WS_VISIBLE; WM_INITDIALOG has been handled on
// return. Its messages go through the caller's own loop. Null when it cannot be made, for
// the reasons of DialogBoxIndirectParamW.
HWND CreateDialogIndirectParamW(HINSTANCE hInstance, const wince::res::Dialog* lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (!lpTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return createDialog(hInstance, *lpTemplate, hWndParent, lpDialogFunc, dwInitParam, false);
}

// CreateDialogParamW: CreateDialogIndirectParamW with the template of that id, found as
// DialogBoxParamW finds it; null when it is missing.
HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam)
{
    const wince::res::Dialog* tmpl = wince::res::findDialog(hInstance, lpTemplateName);
    if (!tmpl)
        return nullptr;
    return CreateDialogIndirectParamW(hInstance, tmpl, hWndParent, lpDialogFunc, dwInitParam);
}

// EndDialog: ends the dialog's modal loop with nResult, enables the owner the loop
// disabled and hides the dialog; the loop destroys it. A WM_NULL posted to the dialog
// wakes its loop when EndDialog comes from another thread. A modeless dialog is only
// hidden. ERROR_INVALID_WINDOW_HANDLE for a window that is not a dialog.
BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    auto& system = WindowSystem::get();
    HWND owner;
    {
        std::lock_guard guard(system.lock);
        Window* w = system.find(hDlg);
        if (!w || !w->dialog) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        w->dialog->ended = true;
        w->dialog->result = nResult;
        owner = std::exchange(w->dialog->disabledOwner, nullptr);
        system.bump();
    }
    if (owner)
        EnableWindow(owner, TRUE);
    ShowWindow(hDlg, SW_HIDE);
    PostMessageW(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

// DefDlgProcW: the dialog class's window procedure. The dialog's DLGPROC sees each
// message first; when it handles one, DWLP_MSGRESULT is the answer (its own return value
// for WM_INITDIALOG and WM_CTLCOLOR*). Otherwise: WM_CLOSE posts WM_COMMAND IDCANCEL,
// DM_GETDEFID and DM_SETDEFID keep the default button, WM_SETFONT and WM_GETFONT the
// font, and the rest goes to DefWindowProcW.
LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return dialogProc(hDlg, Msg, wParam, lParam);
}

// IsDialogMessageW: FALSE for thread messages and for messages to windows other than the
// dialog and its descendants; the others are taken (TRUE). Return sends WM_COMMAND for
// the default button (IDOK when there is none) and Escape for IDCANCEL, unless that
// button is disabled or the control asks for the key through WM_GETDLGCODE; the rest is
// translated and dispatched. Deviation: Tab and the arrow keys move no focus (a Tab the
// control does not want is dropped).
BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg)
{
    if (!hDlg || !lpMsg || !lpMsg->hwnd)
        return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))
        return FALSE;
    if (lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_CHAR) {
        WPARAM key = lpMsg->wParam;
        if (key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB) {
            LRESULT code = SendMessageW(lpMsg->hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(lpMsg));
            bool wanted = (code & DLGC_WANTALLKEYS) || (key == VK_TAB && (code & DLGC_WANTTAB));
            if (!wanted) {
                if (lpMsg->message == WM_CHAR)
                    return TRUE; // the key's WM_KEYDOWN did the work
                if (key == VK_RETURN) {
                    LRESULT def = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
                    int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                    HWND button = GetDlgItem(hDlg, id);
                    if (!button || IsWindowEnabled(button))
                        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                } else if (key == VK_ESCAPE) {
                    HWND button = GetDlgItem(hDlg, IDCANCEL);
                    if (!button || IsWindowEnabled(button))
                        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                     reinterpret_cast<LPARAM>(button));
                }
                return TRUE;
            }
        }
    }
    TranslateMessage(lpMsg);
    DispatchMessageW(lpMsg);
    return TRUE;
}

// MapDialogRect: dialog units to pixels with the base units of the dialog's template
// font. ERROR_INVALID_PARAMETER for no rectangle, ERROR_INVALID_WINDOW_HANDLE for a
// window that is not a dialog.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect)
{
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* w = system.find(hDlg);
    if (!w || !w->dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    lpRect->left = mulDiv(lpRect->left, w->dialog->baseX, 4);
    lpRect->right = mulDiv(lpRect->right, w->dialog->baseX, 4);
    lpRect->top = mulDiv(lpRect->top, w->dialog->baseY, 8);
    lpRect->bottom = mulDiv(lpRect->bottom, w->dialog->baseY, 8);
    return TRUE;
}

// GetDialogBaseUnits: those of the 8-point system font, 6 x 13 pixels. Deviation: base
// units are fixed per point size, not measured from the font.
LONG GetDialogBaseUnits(void)
{
    int x, y;
    baseUnits(8, x, y);
    return MAKELONG(x, y);
}
