// What a tap at a point of the screen reaches, read from the frame the person sees:
// a caption's buttons, a control, a list's line or scroll bar, a combo box's arrow or
// the line of its open list. A disabled window or control takes the tap and does
// nothing, as on the device.
#pragma once

#include <vector>

#include "scene.h"

namespace wince::display {

struct Reach {
    enum class What {
        Nothing,
        Control,    // pressed and released at `client`
        Item,       // line `index` of a list box or list view
        ScrollBar,  // line `index` scrolled to the top of a list
        ComboArrow, // the field of a combo box: its list opened or closed
        ComboItem,  // line `index` of a combo box's list
        CaptionOk,  // the OK button of a top-level window's caption
        Close,      // the close button of a top-level window's caption
    };
    What what = What::Nothing;
    HWND hwnd = nullptr;
    Kind kind = Kind::Window;
    RECT rect {};    // the control on the screen
    POINT client {}; // the point in the control's client area
    int index = -1;
    bool open = false; // ComboArrow: the list is open now
};

Reach reach(const Scene& scene, POINT point);

// The list under a point that a wheel scrolls: its handle, the first line now, the
// lines of a page and the last line that can come first. Null handle when there is none.
struct WheelTarget {
    HWND hwnd = nullptr;
    int top = 0;
    int page = 0;
    int last = 0;
};
WheelTarget wheelTarget(const Scene& scene, POINT point);

// The combo boxes whose lists are open.
std::vector<HWND> openCombos(const Scene& scene);

} // namespace wince::display
