// Display backends: what shows the windows of the window layer. The window layer
// reports every change to the backend chosen at start; `headless` shows nothing (what
// tests use); `gui` shows the device screen, as the renderer paints it from the window
// layer, in a window on the desktop, and turns a person's taps and typing into the
// messages a device would post to the windows' own threads.
#pragma once

#include <wince/types.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The backend named by WINCE_DISPLAY, chosen once per process at the first change:
// "gui" (a window on the desktop), "headless"; unset, a program started on a desktop
// (DISPLAY or WAYLAND_DISPLAY set) opens the window, any other runs headless. A window
// that cannot be opened, or another name, leaves a debug line and runs headless.
Backend& backend();

// The backend's name for these settings (the environment's values, null when unset), and
// an explanation when the setting is not understood.
const char* chosenBackend(const char* wanted, const char* x11Display, const char* waylandDisplay, std::string& why);

// The device screen as the renderer paints it from the windows as they are now, in
// either display mode.
struct Screenshot {
    int width = 0; // device.ini's [display]
    int height = 0;
    std::vector<uint32_t> pixels; // 0xFFRRGGBB, row by row from the top
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};
Screenshot paintScreen();

// Writes a screenshot as a PNG file, which is replaced whole; false with the reason.
bool writePng(const Screenshot& screen, const std::string& path, std::string& error);

} // namespace wince::display
