// Display backends: what shows the windows of the window layer. The window layer
// reports every change to the backend chosen at start; `headless` shows nothing (the
// default, and what tests use). A GUI backend lays windows out from their dialog-unit
// rectangles and turns clicks and typing into the messages a device would send
// (PostMessageW to the controls), through the public window API only.
#pragma once

#include <wince/types.h>

namespace wince::display {

enum class Change {
    Created,
    Destroyed,
    Text,       // caption or control text
    State,      // enabled, visible, checked, style
    Position,   // moved or resized
    Content,    // list lines, list-view rows, progress
    Activation, // the foreground window changed
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // Called after the change is made, on the thread that made it, with no lock of the
    // window layer held: the backend may read the window's state with the Win32 calls.
    virtual void windowChanged(HWND hwnd, Change change) = 0;
};

// The backend named by WINCE_DISPLAY, chosen once per process: "headless" (the default).
// A name that is not built falls back to headless and leaves a debug line.
Backend& backend();

} // namespace wince::display
