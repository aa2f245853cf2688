// Activation and the foreground window, shared by windows, dialogs and boxes.
#pragma once

#include "window.h"

namespace wince::user {

// Stamps the window, raises it with the windows it owns above it and makes it the
// foreground. Under the lock.
void activateLocked(WindowSystem& system, Window& window);

// After `leaving` stops being the foreground (hidden or destroyed), activation goes only
// to a window that takes input, as in Windows: its owner when enabled and visible, else
// the topmost enabled visible top-level window of its thread, else none. Under the lock.
void activateNextLocked(WindowSystem& system, HWND leaving);

} // namespace wince::user
