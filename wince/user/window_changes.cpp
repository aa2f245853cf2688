// Change notifications to the display backend chosen at start.
#include "window_changes.h"

namespace wince::user {

void reportChange(HWND hwnd, Change change)
{
    wince::display::backend().windowChanged(hwnd, change);
}

} // namespace wince::user
