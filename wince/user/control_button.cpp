// Buttons: push buttons, check boxes, radio buttons and group boxes.
#include "button_kind.h"
#include "control_common.h"
#include "control_states.h"
#include "dialog_internal.h"

#include <utility>


namespace wince::user {
namespace {

DWORD typeOf(DWORD style)
{
    return style & BS_TYPEMASK;
}

void setCheck(HWND hwnd, UINT check)
{
    bool changed = false;
    withState<ButtonState>(hwnd, [&](Window& w, ButtonState& s) {
        const ButtonKind kind = buttonKindOf(w.style);
        if (!keepsCheck(kind))
            return;
        if (check == BST_INDETERMINATE && kind != ButtonKind::ThreeStateBox)
            check = BST_CHECKED;
        changed = s.check != check;
        s.check = check;
    });
    if (changed)
        reportChange(hwnd, Change::State);
}

// Sets the pushed look; returns the one it had. A change is reported: it is seen.
bool setPushed(HWND hwnd, bool pushed)
{
    bool was = false;
    withState<ButtonState>(hwnd, [&](Window&, ButtonState& s) { was = std::exchange(s.pushed, pushed); });
    if (was != pushed)
        reportChange(hwnd, Change::State);
    return was;
}

// What a click does before the parent hears of it.
void click(HWND hwnd)
{
    DWORD type = typeOf(styleOf(hwnd));
    UINT check = BST_UNCHECKED;
    withState<ButtonState>(hwnd, [&](Window&, ButtonState& s) { check = s.check; });
    switch (type) {
    case BS_AUTOCHECKBOX:
        setCheck(hwnd, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        break;
    case BS_AUTO3STATE:
        setCheck(hwnd, check == BST_UNCHECKED ? BST_CHECKED : check == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED);
        break;
    case BS_AUTORADIOBUTTON:
        setCheck(hwnd, BST_CHECKED);
        for (HWND other : groupOf(hwnd))
            if (other != hwnd && typeOf(styleOf(other)) == static_cast<DWORD>(BS_AUTORADIOBUTTON))
                SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
        break;
    default:
        break;
    }
    notifyParent(hwnd, BN_CLICKED);
}

} // namespace

LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        installState(hwnd, std::make_unique<ButtonState>());
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        if (IsWindowEnabled(hwnd)) {
            setPushed(hwnd, true);
            SetFocus(hwnd);
        }
        return 0;
    case WM_LBUTTONUP: {
        bool wasPushed = setPushed(hwnd, false);
        if (wasPushed && IsWindowEnabled(hwnd))
            click(hwnd);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && IsWindowEnabled(hwnd))
            click(hwnd);
        return 0;
    case BM_CLICK:
        if (IsWindowEnabled(hwnd))
            click(hwnd);
        return 0;
    case BM_GETCHECK: {
        UINT check = BST_UNCHECKED;
        withState<ButtonState>(hwnd, [&](Window& w, ButtonState& s) {
            if (keepsCheck(buttonKindOf(w.style)))
                check = s.check;
        });
        return check;
    }
    case BM_SETCHECK:
        setCheck(hwnd, static_cast<UINT>(wParam));
        return 0;
    case BM_GETSTATE: {
        LRESULT state = 0;
        withState<ButtonState>(hwnd, [&](Window& w, ButtonState& s) {
            state = (keepsCheck(buttonKindOf(w.style)) ? s.check : 0) | (s.pushed ? BST_PUSHED : 0);
        });
        return state;
    }
    case BM_SETSTATE:
        setPushed(hwnd, wParam != 0);
        return 0;
    case BM_SETSTYLE:
        withState<ButtonState>(hwnd, [&](Window& w, ButtonState&) {
            w.style = (w.style & ~static_cast<DWORD>(0xFFFF)) | (static_cast<DWORD>(wParam) & 0xFFFF);
        });
        reportChange(hwnd, Change::State);
        return 0;
    case WM_GETDLGCODE: {
        switch (buttonKindOf(styleOf(hwnd))) {
        case ButtonKind::RadioButton:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case ButtonKind::DefaultPushButton:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case ButtonKind::PushButton:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        default:
            return DLGC_BUTTON;
        }
    }
    case WM_SETFONT:
    case WM_GETFONT:
        return fontMessage(hwnd, message, wParam);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace wince::user
