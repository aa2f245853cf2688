// Activation, the foreground window and the keyboard focus.
#include "window_activation.h"
#include "window_changes.h"
#include "window_hierarchy.h"
#include "window_table.h"

namespace wince::user {

void activateLocked(WindowSystem& system, Window& window)
{
    window.activation = ++system.activationSerial;
    raiseLocked(system, window);
    system.foreground = window.hwnd;
    window.queue->active = window.hwnd;
    system.bump();
}

void activateNextLocked(WindowSystem& system, HWND leaving)
{
    if (system.foreground != leaving)
        return;
    system.foreground = nullptr;
    Window* gone = system.find(leaving);
    if (!gone)
        return;
    if (gone->queue->active == leaving)
        gone->queue->active = nullptr;
    auto takesInput = [&](const Window* w) {
        return w && w->hwnd != leaving && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
    };
    Window* next = system.find(gone->owner);
    if (!takesInput(next)) {
        next = nullptr;
        for (HWND top : system.topLevel) {
            Window* w = system.find(top);
            if (takesInput(w) && w->thread == gone->thread) {
                next = w;
                break;
            }
        }
    }
    if (next)
        activateLocked(system, *next);
}

} // namespace wince::user

using namespace wince::user;

// SetForegroundWindow: raises the window's top-level window, with the windows it owns
// above it, and makes it the foreground.
// A top-level window of another process is brought forward by its own process.
// Deviation: each process keeps its own foreground window.
BOOL SetForegroundWindow(HWND hWnd)
{
    if (isForeignHandle(hWnd))
        return foreignSetForegroundWindow(hWnd);
    auto& system = WindowSystem::get();
    {
        std::lock_guard guard(system.lock);
        Window* window = topLevelOf(system, hWnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        activateLocked(system, *window);
        hWnd = window->hwnd;
    }
    reportChange(hWnd, Change::Activation);
    return TRUE;
}

HWND GetForegroundWindow(void)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    return system.foreground;
}

HWND SetActiveWindow(HWND hWnd)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    HWND previous;
    {
        std::lock_guard guard(system.lock);
        Window* window = topLevelOf(system, hWnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        previous = system.find(queue->active) ? queue->active : nullptr;
        activateLocked(system, *window);
        hWnd = window->hwnd;
    }
    reportChange(hWnd, Change::Activation);
    return previous;
}

HWND GetActiveWindow(void)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    std::lock_guard guard(system.lock);
    return system.find(queue->active) ? queue->active : nullptr;
}

// GetLastActivePopup: of the visible windows that `hWnd` owns (directly or through
// others), the one activated last, when it was activated after `hWnd`; else `hWnd`. An
// owned window or a child answers itself. A top-level window of another process is
// answered by its own process.
HWND GetLastActivePopup(HWND hWnd)
{
    if (isForeignHandle(hWnd))
        return foreignGetLastActivePopup(hWnd);
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    if (!window)
        return nullptr;
    if (window->isChild() || window->owner)
        return hWnd;
    Window* best = window;
    for (HWND top : system.topLevel) {
        Window* candidate = system.find(top);
        if (!candidate || candidate == window || candidate->destroying || !(candidate->style & WS_VISIBLE))
            continue;
        if (isOwnedBy(system, *candidate, hWnd) && candidate->activation > best->activation)
            best = candidate;
    }
    return best->hwnd;
}

// SetFocus: the focus is the calling thread's; both windows are reported (a caret and a
// selection are drawn only while focused).
HWND SetFocus(HWND hWnd)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    HWND previous;
    {
        std::lock_guard guard(system.lock);
        if (hWnd && !system.lookup(hWnd))
            return nullptr;
        previous = system.find(queue->focus) ? queue->focus : nullptr;
        queue->focus = hWnd;
    }
    if (previous != hWnd) {
        if (previous)
            reportChange(previous, Change::State);
        if (hWnd)
            reportChange(hWnd, Change::State);
    }
    return previous;
}

HWND GetFocus(void)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    std::lock_guard guard(system.lock);
    return system.find(queue->focus) ? queue->focus : nullptr;
}
