// Change notifications to the display backend chosen at start, and to the device's table
// of top-level windows when the set or order of this process's top-level windows may
// have changed.
#include "window_changes.h"
#include "window_table.h"

namespace wince::user {

void reportChange(HWND hwnd, Change change)
{
    switch (change) {
    case Change::Created:
    case Change::Destroyed:
    case Change::Activation:
    case Change::Position:
        publishTopLevelWindows();
        break;
    default:
        break;
    }
    wince::display::backend().windowChanged(hwnd, change);
}

} // namespace wince::user
