// What the device screen shows, read from the window layer for one frame: the visible
// top-level windows in z-order and, in each, its visible child windows with what a
// person would see of them. Read under the window lock and thrown away once painted;
// the window layer stays the only state.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "control_snapshot.h"

namespace wince::display {

using Kind = wince::user::ControlKind;
using Column = wince::user::ColumnSnapshot;
using Row = wince::user::RowSnapshot;

// A font as LOGFONT describes it: the face, the height (negative: the character height,
// positive: the cell height, 0: the default) and the weight.
struct FontSpec {
    std::u16string face = u"Tahoma";
    int height = -11;
    int weight = FW_NORMAL;
    bool italic = false;
    bool operator<(const FontSpec& other) const;
};

// A window as the window layer's snapshot shows it, with what only the screen needs.
struct Node : wince::user::WindowSnapshot {
    FontSpec font;

    // Top-level windows.
    bool foreground = false;
    bool messageBox = false;

    std::vector<Node> children; // in creation (tab) order: the first one is on top
};

struct Scene {
    int width = 0; // the screen, from device.ini
    int height = 0;
    std::vector<Node> windows; // bottom first
};

// Reads the screen as it is now.
Scene readScene();

} // namespace wince::display
