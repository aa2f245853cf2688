// The default window procedure: what a window does with the messages its own procedure
// passes on (its text, closing, its icons).
#include "window.h"
#include "window_changes.h"

#include <algorithm>

using namespace wince::user;

// DefWindowProcW: keeps the window's text (the title of WM_NCCREATE, then WM_SETTEXT,
// WM_GETTEXT cut to the buffer and terminated, WM_GETTEXTLENGTH), destroys the window on
// WM_CLOSE, turns SC_CLOSE into WM_CLOSE and keeps the big and small icons of WM_SETICON
// and WM_GETICON. Every other message answers 0: there is no non-client area to paint,
// hit-test or size.
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto& system = WindowSystem::get();
    switch (Msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            std::lock_guard guard(system.lock);
            if (Window* window = system.find(hWnd))
                window->text = cs->lpszName;
        }
        return TRUE;
    }
    case WM_SETTEXT: {
        {
            std::lock_guard guard(system.lock);
            Window* window = system.find(hWnd);
            if (!window)
                return FALSE;
            window->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            system.bump();
        }
        reportChange(hWnd, Change::Text);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        int capacity = static_cast<int>(wParam);
        if (!buffer || capacity <= 0)
            return 0;
        std::lock_guard guard(system.lock);
        Window* window = system.find(hWnd);
        if (!window) {
            buffer[0] = 0;
            return 0;
        }
        int count = std::min(static_cast<int>(window->text.size()), capacity - 1);
        std::copy_n(window->text.data(), count, buffer);
        buffer[count] = 0;
        return count;
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard guard(system.lock);
        Window* window = system.find(hWnd);
        return window ? static_cast<LRESULT>(window->text.size()) : 0;
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETICON: {
        std::lock_guard guard(system.lock);
        Window* window = system.find(hWnd);
        if (!window)
            return 0;
        HICON& slot = wParam == ICON_BIG ? window->iconBig : window->iconSmall;
        HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON: {
        std::lock_guard guard(system.lock);
        Window* window = system.find(hWnd);
        if (!window)
            return 0;
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? window->iconBig : window->iconSmall);
    }
    default:
        return 0;
    }
}

// CallWindowProcW: calls lpPrevWndFunc directly (window procedures are plain function
// pointers here, never thunks or handles); a null one answers 0 with
// ERROR_INVALID_PARAMETER.
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!lpPrevWndFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}
