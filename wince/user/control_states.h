// The state of each built-in control, copied out under the window lock by the window
// snapshot (control_snapshot.h).
#pragma once

#include <string>
#include <vector>

#include "list_lines.h"
#include "window.h"

namespace wince::user {

struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
};

struct StaticState : ControlState {
    HICON icon = nullptr;
};

struct EditState : ControlState {
    size_t selStart = 0;
    size_t selEnd = 0;
    size_t limit = 0x7FFFFFFE;
    bool modified = false;
};

struct ListBoxState : ControlState {
    LineList lines;
};

struct ComboBoxState : ControlState {
    LineList lines; // its list's
    bool dropped = false;
    size_t limit = 0x7FFFFFFE;
};

struct ListViewColumn {
    int fmt = LVCFMT_LEFT;
    int width = 0;
    std::u16string text;
    int subItem = 0;
};

struct ListViewItem {
    std::vector<std::u16string> texts; // [0] the item, [n] subitem n
    LPARAM param = 0;
    UINT state = 0;
    int image = 0;
    int indent = 0;
};

struct ListViewState : ControlState {
    std::vector<ListViewColumn> columns;
    std::vector<ListViewItem> items;
    DWORD extendedStyle = 0;
    int selectionMark = -1;
    int top = 0; // the first row shown: an item, or a line of items in the icon views
    LPARAM imageLists[3] = {};
};

struct ProgressState : ControlState {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
};

} // namespace wince::user
