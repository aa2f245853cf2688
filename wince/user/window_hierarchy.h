// Parents, owners and the top-level windows that hold the others.
#pragma once

#include "window.h"

namespace wince::user {

// The top-level window that holds `hwnd` (itself when it is top-level). Under the lock.
Window* topLevelOf(WindowSystem& system, HWND hwnd);

} // namespace wince::user
