// Window creation and the activation rules, shared by windows, dialogs and boxes.
#pragma once

#include <functional>

#include "window.h"

namespace wince::user {

struct CreateParams {
    DWORD exStyle = 0;
    LPCWSTR className = nullptr;
    LPCWSTR text = nullptr;
    DWORD style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr; // the parent of a child, the owner (or a window of it) otherwise
    int id = 0;
    HINSTANCE instance = nullptr;
    LPVOID param = nullptr;
    // Runs under the lock once the window exists, before its first message.
    std::function<void(Window&)> prepare;
};

HWND createWindow(const CreateParams& params);

// The top-level window that holds `hwnd` (itself when it is top-level). Under the lock.
Window* topLevelOf(WindowSystem& system, HWND hwnd);

// After `leaving` stops being the foreground (hidden or destroyed): its owner, else the
// topmost other visible top-level window becomes the foreground. Under the lock.
void activateNextLocked(WindowSystem& system, HWND leaving);

// The client area's origin in screen coordinates. Under the lock.
POINT clientOrigin(WindowSystem& system, const Window& window);

} // namespace wince::user
