// What the device screen shows, read from the window layer for one frame: the visible
// top-level windows in z-order and, in each, its visible child windows with what a
// person would see of them. Read under the window lock and thrown away once painted;
// the window layer stays the only state.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace wince::display {

enum class Kind {
    Window, // dialogs, message boxes and windows of the programs' own classes
    Button,
    Static,
    Edit,
    ListBox,
    ComboBox,
    ListView,
    Progress,
};

// A font as LOGFONT describes it: the face, the height (negative: the character height,
// positive: the cell height, 0: the default) and the weight.
struct FontSpec {
    std::u16string face = u"Tahoma";
    int height = -11;
    int weight = FW_NORMAL;
    bool italic = false;
    bool operator<(const FontSpec& other) const;
};

struct Column {
    std::u16string text;
    int width = 0;
    int format = LVCFMT_LEFT;
};

struct Row {
    std::vector<std::u16string> cells; // one per column; the item's text without columns
    bool selected = false;
};

struct Node {
    HWND hwnd = nullptr;
    Kind kind = Kind::Window;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect {}; // on the screen
    std::u16string text;
    bool enabled = true; // its own state; a disabled parent does not grey its children
    bool focused = false; // the keyboard focus of its thread
    FontSpec font;

    // Top-level windows.
    bool foreground = false;
    bool messageBox = false;

    // Buttons.
    UINT check = BST_UNCHECKED;
    bool pushed = false;

    // Edits: the selection (the caret at its end).
    size_t selStart = 0;
    size_t selEnd = 0;

    // List boxes, combo boxes and list views: the lines (rows), the selected one, the
    // first shown.
    std::vector<std::u16string> lines;
    int current = -1;
    int top = 0;
    bool dropped = false;
    std::vector<Column> columns;
    std::vector<Row> rows;
    DWORD extendedStyle = 0;
    bool smallImages = false;

    // Progress bars.
    int low = 0;
    int high = 100;
    int position = 0;

    // Static icons.
    bool icon = false;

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
