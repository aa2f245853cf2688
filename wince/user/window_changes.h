// Change notifications: the one way the window layer tells the display backend what
// became different about a window (wince/display.h lists the kinds).
#pragma once

#include <wince/display.h>

namespace wince::user {

using wince::display::Change;

// Tells the backend about a change already made, on the thread that made it. Never
// called with the window lock held: the backend may read the window back through the
// Win32 calls.
void reportChange(HWND hwnd, Change change);

} // namespace wince::user
