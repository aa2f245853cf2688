// The window's shown and enabled states.
#include "window.h"
#include "window_activation.h"
#include "window_changes.h"

using namespace wince::user;

// IsWindowVisible: TRUE when the window and each of its parents up to its top-level
// window have WS_VISIBLE (an owner's state does not count). No window answers FALSE and
// leaves the last error alone.
BOOL IsWindowVisible(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.find(hWnd);
    if (!window)
        return FALSE;
    for (; window; window = window->isChild() ? system.find(window->parent) : nullptr)
        if (!(window->style & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

// IsWindowEnabled: the window's own WS_DISABLED bit only, as on Windows (a disabled
// parent does not count); FALSE with ERROR_INVALID_WINDOW_HANDLE for no window.
BOOL IsWindowEnabled(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

// EnableWindow: returns TRUE when the window was disabled before. When the state changes
// WM_ENABLE is sent and the display told; a window that is disabled loses the focus of
// its thread (no focus messages).
BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    auto& system = WindowSystem::get();
    bool wasDisabled;
    {
        std::lock_guard guard(system.lock);
        Window* window = system.lookup(hWnd);
        if (!window)
            return FALSE;
        wasDisabled = (window->style & WS_DISABLED) != 0;
        if (bEnable)
            window->style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            window->style |= WS_DISABLED;
        if (!bEnable && window->queue->focus == hWnd)
            window->queue->focus = nullptr;
        system.bump();
    }
    if (wasDisabled == !bEnable)
        return wasDisabled ? TRUE : FALSE;
    SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    reportChange(hWnd, Change::State);
    return wasDisabled ? TRUE : FALSE;
}

// ShowWindow: returns TRUE when the window was visible before; WM_SHOWWINDOW is sent when
// that changes. Showing a top-level window activates it unless SW_SHOWNA or
// SW_SHOWNOACTIVATE. Hiding the foreground window passes activation to a window that
// takes input: its owner when enabled and visible, else the topmost enabled visible
// top-level window of its thread, else none. Deviation: every command but SW_HIDE only
// shows; nothing is minimized or maximized.
BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    auto& system = WindowSystem::get();
    const bool show = nCmdShow != SW_HIDE;
    bool wasVisible;
    {
        std::lock_guard guard(system.lock);
        Window* window = system.lookup(hWnd);
        if (!window)
            return FALSE;
        wasVisible = (window->style & WS_VISIBLE) != 0;
        if (show)
            window->style |= WS_VISIBLE;
        else
            window->style &= ~static_cast<DWORD>(WS_VISIBLE);
        if (!window->isChild()) {
            if (show && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE)
                activateLocked(system, *window);
            else if (!show)
                activateNextLocked(system, hWnd);
        }
        system.bump();
    }
    if (wasVisible != show) {
        SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        reportChange(hWnd, Change::State);
    }
    return wasVisible ? TRUE : FALSE;
}
