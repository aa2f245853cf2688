// Helpers shared by the built-in controls.
#include "control_common.h"

#include <algorithm>


namespace wince::user {

void installState(HWND hwnd, std::unique_ptr<ControlState> state)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    if (Window* window = system.find(hwnd))
        window->control = std::move(state);
}

DWORD styleOf(HWND hwnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.find(hwnd);
    return window ? window->style : 0;
}

LRESULT fontMessage(HWND hwnd, UINT message, WPARAM wParam)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.find(hwnd);
    if (!window)
        return 0;
    if (message == WM_SETFONT) {
        window->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    }
    return reinterpret_cast<LRESULT>(window->font);
}

LRESULT copyOut(const std::u16string& text, LPARAM buffer)
{
    auto* out = reinterpret_cast<LPWSTR>(buffer);
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return static_cast<LRESULT>(text.size());
}

void notifyParent(HWND control, UINT code)
{
    HWND parent = nullptr;
    int id = 0;
    {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        Window* window = system.find(control);
        if (!window || !window->isChild())
            return;
        parent = window->parent;
        id = window->id;
    }
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

} // namespace wince::user
