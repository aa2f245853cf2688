// Activation and the foreground window, shared by windows, dialogs and boxes.
#pragma once

#include "window.h"

namespace wince::user {

// Stamps the window, raises it and makes it the foreground. Under the lock.
void activateLocked(WindowSystem& system, Window& window);

// After `leaving` stops being the foreground (hidden or destroyed): its owner, else the
// topmost other visible top-level window becomes the foreground. Under the lock.
void activateNextLocked(WindowSystem& system, HWND leaving);

} // namespace wince::user
