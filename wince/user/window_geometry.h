// Where windows are: rectangles, client areas and the caption bar.
#pragma once

#include "window.h"

namespace wince::user {

// The height of a caption bar: the part of a WS_CAPTION window outside its client area.
constexpr int kCaptionHeight = 26;

// The height of the client area (the window less its caption bar).
int clientHeightOf(const Window& window);

// The client area's origin in screen coordinates. Under the lock.
POINT clientOrigin(WindowSystem& system, const Window& window);

} // namespace wince::user
