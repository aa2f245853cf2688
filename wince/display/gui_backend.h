// The desktop window: the device screen in one X11 window, repainted when the window
// layer changes, with a person's taps, keys and the window's close button turned into
// the device's input (user_input.h).
#pragma once

#include <wince/display.h>

#include <string>

namespace wince::display {

// The backend, its window shown by a thread of its own; null, with the reason, when no
// desktop can be reached.
Backend* openGuiBackend(std::string& why);

// WINCE_DISPLAY_SCALE: how many desktop pixels show one device pixel (1 to 8, 1 when
// unset); false for a value that is not such a number.
bool displayScale(const char* setting, double& scale);

} // namespace wince::display
