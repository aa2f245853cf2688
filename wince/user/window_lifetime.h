// Window creation, shared by CreateWindowExW, dialogs and message boxes.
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

} // namespace wince::user
