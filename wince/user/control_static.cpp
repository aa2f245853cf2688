// Static text (and icons, which are recorded).
#include "control_common.h"
#include "control_states.h"

namespace wince::user {
LRESULT staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        installState(hwnd, std::make_unique<StaticState>());
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_LBUTTONUP:
        if ((styleOf(hwnd) & SS_NOTIFY) && IsWindowEnabled(hwnd))
            notifyParent(hwnd, STN_CLICKED);
        return 0;
    case STM_SETICON: {
        HICON previous = nullptr;
        withState<StaticState>(hwnd, [&](Window&, StaticState& s) {
            previous = s.icon;
            s.icon = reinterpret_cast<HICON>(wParam);
        });
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETICON: {
        HICON icon = nullptr;
        withState<StaticState>(hwnd, [&](Window&, StaticState& s) { icon = s.icon; });
        return reinterpret_cast<LRESULT>(icon);
    }
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETFONT:
    case WM_GETFONT:
        return fontMessage(hwnd, message, wParam);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace wince::user
