// What a person can see of one window, copied out of the window table under its lock:
// the automation channel's `controls` and the display's scene both read windows this
// way, so that a property of a control is read in one place.
#pragma once

#include <string>
#include <vector>

#include "button_kind.h"
#include "control_states.h"
#include "window_system.h"

namespace wince::user {

enum class ControlKind {
    Window, // dialogs, message boxes and windows of the programs' own classes
    Button,
    Static,
    Edit,
    ListBox,
    ComboBox,
    ListView,
    Progress,
};

struct ColumnSnapshot {
    std::u16string text;
    int width = 0;
    int format = LVCFMT_LEFT;
};

struct RowSnapshot {
    std::vector<std::u16string> cells; // one per column; the item's text without columns
    LPARAM data = 0;
    bool selected = false;
};

struct WindowSnapshot {
    HWND hwnd = nullptr;
    ControlKind kind = ControlKind::Window;
    int id = 0;
    std::u16string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect {}; // on the screen
    std::u16string text;
    bool enabled = true; // its own state; a disabled parent does not grey its children
    bool focused = false; // the keyboard focus of its thread

    // Buttons.
    ButtonKind buttonKind = ButtonKind::PushButton;
    UINT check = BST_UNCHECKED;
    bool pushed = false;

    // Edits: the selection (the caret at its end).
    size_t selStart = 0;
    size_t selEnd = 0;

    // List boxes, combo boxes and list views: the lines (rows), the selected one, the
    // first shown.
    std::vector<ListLine> lines;
    int current = -1;
    int top = 0;
    bool dropped = false;
    std::vector<ColumnSnapshot> columns;
    std::vector<RowSnapshot> rows;
    DWORD extendedStyle = 0;
    bool smallImages = false;

    // Progress bars.
    int low = 0;
    int high = 100;
    int position = 0;

    // Static icons.
    bool icon = false;
};

// Where a window lies on the device screen. Under the lock.
RECT screenRect(WindowSystem& system, const Window& window);

// One window as it is now, without its children. Under the lock.
WindowSnapshot snapshotWindow(WindowSystem& system, const Window& window);

} // namespace wince::user
