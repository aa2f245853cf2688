// The window's shown and enabled states.
#include "window.h"
#include "window_activation.h"
#include "window_changes.h"

using namespace wince::user;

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

BOOL IsWindowEnabled(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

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
