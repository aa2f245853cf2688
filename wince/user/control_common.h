// Helpers shared by the built-in controls.
#pragma once

#include "controls_internal.h"
#include "window_changes.h"

namespace wince::user {

// Runs `f` on the control's state under the window lock; false when the window is gone
// or has no state of that kind.
template <typename State, typename F> bool withState(HWND hwnd, F&& f)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.find(hwnd);
    if (!window)
        return false;
    auto* state = window->state<State>();
    if (!state)
        return false;
    f(*window, *state);
    system.bump();
    return true;
}

// Installs a fresh state object (WM_NCCREATE).
void installState(HWND hwnd, std::unique_ptr<ControlState> state);

// The window's style, 0 for a window that is gone.
DWORD styleOf(HWND hwnd);

// Records WM_SETFONT / answers WM_GETFONT for a control.
LRESULT fontMessage(HWND hwnd, UINT message, WPARAM wParam);

// Copies text and a terminator into a caller's buffer without a size (LB_GETTEXT).
LRESULT copyOut(const std::u16string& text, LPARAM buffer);

// The text a caller hands in (LB_ADDSTRING, CB_FINDSTRING ...); null is an empty text.
inline std::u16string textOf(LPARAM lParam)
{
    return lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
}

} // namespace wince::user
