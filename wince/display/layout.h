// Where the parts of windows and controls lie on the screen: caption bars and their
// buttons, borders, list lines, headers, scroll bars and drop-down lists. The painter
// draws there and a tap is read from there, so both use these functions alone. Sizes
// follow the font's LOGFONT height, not a measurement, so that they are the same
// whatever font the desktop supplies.
#pragma once

#include "scene.h"

namespace wince::display::layout {

constexpr int kCaptionHeight = 26; // the window layer's caption bar
constexpr int kScrollBarWidth = 13; // SM_CXVSCROLL
constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 32;

bool contains(const RECT& rect, POINT point);
RECT intersect(const RECT& a, const RECT& b);
bool empty(const RECT& rect);
int width(const RECT& rect);
int height(const RECT& rect);

// The font's character height in pixels (the em), and the height of one line of it
// (its cell, as a list box's item height).
int pixelSize(const FontSpec& font);
int lineHeight(const FontSpec& font);

// Top-level windows.
bool hasCaption(const Node& window);
RECT captionBar(const Node& window); // empty without a caption
RECT captionOkButton(const Node& window); // empty without WS_EX_CAPTIONOKBTN
RECT closeBox(const Node& window); // the close button of a window with WS_SYSMENU and no OK button
RECT clientArea(const Node& window);
// A window that does not cover the screen's width (a message box) gets a frame.
bool framed(const Node& window, const Scene& scene);

// The inside of a control's border.
int borderWidth(const Node& control);
RECT inside(const Node& control);

// The lines of a list box, a list view or an open combo box's list.
struct ListGeometry {
    RECT area {};      // inside the border
    RECT header {};    // report views: the column header
    RECT lines {};     // where lines are drawn
    int lineHeight = 0;
    int count = 0;     // lines (rows; in the icon views, lines of items)
    int visible = 0;   // whole lines that fit
    int top = 0;       // the first line shown, kept within range
    int perLine = 1;   // items on one line (icon views)
    int cellWidth = 0; // the width of an item (icon views)
    bool scrollBar = false;
    RECT bar {};
    RECT up {};
    RECT down {};
    RECT thumb {};
};
ListGeometry listGeometry(const Node& list);

// Combo boxes: the field, its arrow button, and the list below it while open.
RECT comboField(const Node& combo);
RECT comboButton(const Node& combo);
bool showsList(const Node& combo); // open, or a simple combo box
RECT comboList(const Node& combo);
ListGeometry comboListGeometry(const Node& combo);

// The item (line of a list box, row or item of a list view) at a screen point; -1 for
// none.
int itemAt(const Node& list, const ListGeometry& geometry, POINT point);
// Where item `index` of an icon view is drawn.
RECT iconCell(const Node& view, const ListGeometry& geometry, int index);

// A check box's or radio button's mark, and the text beside it.
RECT checkMark(const Node& button);
RECT checkText(const Node& button);

} // namespace wince::display::layout
