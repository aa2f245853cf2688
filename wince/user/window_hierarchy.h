// Parents, owners and the top-level windows that hold the others.
#pragma once

#include "window.h"

namespace wince::user {

// The top-level window that holds `hwnd` (itself when it is top-level). Under the lock.
Window* topLevelOf(WindowSystem& system, HWND hwnd);

// True when `owner` owns `window`, directly or through the windows that own it. Under the lock.
bool isOwnedBy(WindowSystem& system, const Window& window, HWND owner);

// Raises a top-level window to the top of the z-order with the windows it owns above it,
// in their order, as Windows keeps an owned window above its owner. Under the lock.
void raiseLocked(WindowSystem& system, const Window& window);

} // namespace wince::user
