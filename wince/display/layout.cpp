// Where the parts of windows and controls lie on the screen.
#include "layout.h"

#include <algorithm>

namespace wince::display::layout {

// Computes rectangles for captions, borders, lists, combo boxes and check marks from a node's own
// rectangle, style bits and font, and turns a point back into an item index. Nothing is stored:
// each call derives its answer from the node, so calls with the same node agree. List geometry is
// built in steps that need their order: the area inside the border, then the lines and their
// count, then the scroll bar, which narrows the lines, and last the clamped scroll position and
// thumb. Rectangles are half-open, with right and bottom outside.
bool contains(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

RECT intersect(const RECT& a, const RECT& b)
{
    RECT out { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom) };
    if (out.right < out.left)
        out.right = out.left;
    if (out.bottom < out.top)
        out.bottom = out.top;
    return out;
}

bool empty(const RECT& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

int width(const RECT& rect)
{
    return rect.right - rect.left;
}

int height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

// A positive LOGFONT height is the cell, of which the character takes about 86 parts in
// a hundred; a negative one is the character itself.
int pixelSize(const FontSpec& font)
{
    if (font.height < 0)
        return -font.height;
    // Rounded to the nearest pixel: a cell of 16 gives (1376 + 50) / 100 = 14.
    if (font.height > 0)
        return std::max((font.height * 86 + 50) / 100, 1);
    return 11;
}

int lineHeight(const FontSpec& font)
{
    if (font.height > 0)
        return font.height;
    // Six fifths of the character size, rounded: height -12 gives 74 / 5 = 14, and the default
    // size 11 gives 13.
    return (pixelSize(font) * 6 + 2) / 5;
}

bool hasCaption(const Node& window)
{
    // WS_CAPTION is two bits, one of them WS_BORDER, so the whole mask must match; a window with
    // only a border has no caption.
    return !(window.style & WS_CHILD) && (window.style & WS_CAPTION) == WS_CAPTION;
}

RECT captionBar(const Node& window)
{
    if (!hasCaption(window))
        return RECT {};
    return RECT { window.rect.left, window.rect.top, window.rect.right,
                  std::min(window.rect.top + kCaptionHeight, window.rect.bottom) };
}

RECT captionOkButton(const Node& window)
{
    if (!hasCaption(window) || !(window.exStyle & WS_EX_CAPTIONOKBTN))
        return RECT {};
    return RECT { window.rect.right - 38, window.rect.top + 4, window.rect.right - 4, window.rect.top + 22 };
}

RECT closeBox(const Node& window)
{
    // The OK button takes the same corner, so a window has one or the other.
    if (!hasCaption(window) || !(window.style & WS_SYSMENU) || (window.exStyle & WS_EX_CAPTIONOKBTN))
        return RECT {};
    return RECT { window.rect.right - 23, window.rect.top + 4, window.rect.right - 5, window.rect.top + 22 };
}

RECT clientArea(const Node& window)
{
    RECT client = window.rect;
    if (hasCaption(window))
        client.top = std::min(client.top + kCaptionHeight, client.bottom);
    return client;
}

bool framed(const Node& window, const Scene& scene)
{
    // Only the width decides: a top-level window spanning the screen from edge to edge has no
    // frame, however short it is.
    return !(window.style & WS_CHILD) && (window.rect.left > 0 || window.rect.right < scene.width);
}

int borderWidth(const Node& control)
{
    if (control.exStyle & WS_EX_CLIENTEDGE)
        return 2;
    if ((control.style & WS_BORDER) || (control.exStyle & WS_EX_STATICEDGE))
        return 1;
    return 0;
}

RECT inside(const Node& control)
{
    int b = borderWidth(control);
    RECT area { control.rect.left + b, control.rect.top + b, control.rect.right - b, control.rect.bottom - b };
    // A control thinner than its two borders ends up with an empty inside rather than an inverted
    // one: 3 pixels wide with a border of 2 gives left 2 and right 2.
    return intersect(area, control.rect);
}

namespace {

void placeScrollBar(ListGeometry& g)
{
    g.bar = RECT { std::max(g.area.right - kScrollBarWidth, g.area.left), g.lines.top, g.area.right, g.lines.bottom };
    // The items lose the bar's width, so anything worked out from the width of the lines
    // beforehand is stale after this.
    g.lines.right = g.bar.left;
    // A bar too short for two full arrows is split between them, leaving no track.
    int arrow = std::min(kScrollBarWidth, height(g.bar) / 2);
    g.up = RECT { g.bar.left, g.bar.top, g.bar.right, g.bar.top + arrow };
    g.down = RECT { g.bar.left, g.bar.bottom - arrow, g.bar.right, g.bar.bottom };
}

void placeThumb(ListGeometry& g)
{
    if (!g.scrollBar)
        return;
    int track = std::max(g.down.top - g.up.bottom, 0);
    // The thumb is to the track as the visible lines are to all lines, at least 10 pixels but
    // never longer than the track. With a track of 100, 5 of 20 lines visible give 25; at the last
    // position, top 15 of range 15, it starts 75 down and ends flush with the lower arrow.
    int length = std::min(std::max(track * std::max(g.visible, 1) / std::max(g.count, 1), 10), track);
    int range = std::max(g.count - g.visible, 1);
    int at = g.up.bottom + (track - length) * g.top / range;
    g.thumb = RECT { g.bar.left, at, g.bar.right, at + length };
}

// Must come last, once lines, lineHeight and count are settled. The requested top is clamped so
// that the last page stays full: 20 lines with 5 visible allow 0 to 15.
void finish(ListGeometry& g, int top)
{
    g.visible = g.lineHeight > 0 ? std::max(height(g.lines) / g.lineHeight, 0) : 0;
    g.top = std::clamp(top, 0, std::max(g.count - g.visible, 0));
    placeThumb(g);
}

// Lines of items in the icon views; the cell width follows the longest text.
void arrangeIcons(const Node& view, ListGeometry& g, int type)
{
    const int items = static_cast<int>(view.rows.size());
    const int available = std::max(width(g.lines), 1);
    if (type == LVS_ICON) {
        g.cellWidth = std::min(72, available);
    } else {
        size_t longest = 0;
        // Only the first cell counts, and its width is estimated from its length, not measured.
        for (const auto& row : view.rows)
            longest = std::max(longest, row.cells.empty() ? size_t(0) : row.cells[0].size());
        int averageChar = std::max(pixelSize(view.font) * 3 / 5, 1);
        g.cellWidth = std::min(kSmallIcon + 22 + static_cast<int>(longest) * averageChar, available);
    }
    g.perLine = std::max(available / std::max(g.cellWidth, 1), 1);
    // Here count means lines of icons, not items: 10 items at 3 per line make 4.
    g.count = (items + g.perLine - 1) / g.perLine;
}

} // namespace

ListGeometry listGeometry(const Node& list)
{
    ListGeometry g;
    g.area = inside(list);
    g.lines = g.area;
    const int text = lineHeight(list.font);
    if (list.kind != Kind::ListView) {
        g.lineHeight = text;
        g.count = static_cast<int>(list.lines.size());
        int visible = g.lineHeight > 0 ? height(g.lines) / g.lineHeight : 0;
        g.scrollBar = (list.style & WS_VSCROLL) && g.count > visible;
        if (g.scrollBar)
            placeScrollBar(g);
        finish(g, list.top);
        return g;
    }
    const int type = static_cast<int>(list.style & LVS_TYPEMASK);
    if (type == LVS_REPORT) {
        if (!(list.style & LVS_NOCOLUMNHEADER)) {
            g.header = RECT { g.area.left, g.area.top, g.area.right, std::min(g.area.top + text + 6, g.area.bottom) };
            // Done before the scroll bar is placed, so that the bar starts below the header and
            // the header keeps its full width.
            g.lines.top = g.header.bottom;
        }
        g.lineHeight = std::max(text + 2, list.smallImages ? kSmallIcon + 2 : 0);
        g.count = static_cast<int>(list.rows.size());
    } else if (type == LVS_ICON) {
        g.lineHeight = kLargeIcon + 8 + 2 * text;
        arrangeIcons(list, g, type);
    } else {
        g.lineHeight = std::max(text + 2, kSmallIcon + 2);
        arrangeIcons(list, g, type);
    }
    int visible = height(g.lines) / std::max(g.lineHeight, 1);
    g.scrollBar = !(list.style & LVS_NOSCROLL) && g.count > visible;
    if (g.scrollBar) {
        placeScrollBar(g);
        // Narrower lines may hold fewer icons each, so the count is taken again. It can only stay
        // or grow, so the bar is still needed.
        if (type != LVS_REPORT)
            arrangeIcons(list, g, type);
    }
    finish(g, list.top);
    return g;
}

RECT comboField(const Node& combo)
{
    int field = lineHeight(combo.font) + 8;
    return RECT { combo.rect.left, combo.rect.top, combo.rect.right, std::min(combo.rect.top + field, combo.rect.bottom) };
}

RECT comboButton(const Node& combo)
{
    RECT field = comboField(combo);
    // The mask keeps both type bits, because CBS_DROPDOWNLIST (3) contains the bit of CBS_SIMPLE
    // (1) and testing that bit alone would confuse them.
    if ((combo.style & 0x3) == CBS_SIMPLE)
        return RECT {};
    int side = std::min(height(field) - 2, width(field) / 2);
    return RECT { field.right - 1 - side, field.top + 1, field.right - 1, field.bottom - 1 };
}

bool showsList(const Node& combo)
{
    return combo.dropped || (combo.style & 0x3) == CBS_SIMPLE;
}

// Below the field, as tall as the template made the combo box (which a drop-down
// combo box takes as the height of its list), and no taller than its lines need.
RECT comboList(const Node& combo)
{
    RECT field = comboField(combo);
    const int line = lineHeight(combo.font);
    // An empty combo box still gets a list one line tall.
    const int lines = std::max(static_cast<int>(combo.lines.size()), 1);
    int available = combo.rect.bottom - field.bottom;
    // The template left no room for even one line, so the list takes up to 8 lines: 20 items at 13
    // pixels give 8 * 13 + 2 = 106. The 2 is the border that comboListGeometry takes off again.
    if (available < line + 2)
        available = std::min(lines, 8) * line + 2;
    if ((combo.style & 0x3) != CBS_SIMPLE)
        available = std::min(available, lines * line + 2);
    return RECT { field.left, field.bottom, field.right, field.bottom + available };
}

ListGeometry comboListGeometry(const Node& combo)
{
    ListGeometry g;
    RECT box = comboList(combo);
    g.area = RECT { box.left + 1, box.top + 1, box.right - 1, box.bottom - 1 };
    g.lines = g.area;
    g.lineHeight = lineHeight(combo.font);
    g.count = static_cast<int>(combo.lines.size());
    g.scrollBar = g.count > height(g.lines) / std::max(g.lineHeight, 1);
    if (g.scrollBar)
        placeScrollBar(g);
    finish(g, combo.top);
    return g;
}

int itemAt(const Node& list, const ListGeometry& g, POINT point)
{
    // The lines exclude the header and the scroll bar, so points on those give -1.
    if (!contains(g.lines, point) || g.lineHeight <= 0)
        return -1;
    int line = g.top + (point.y - g.lines.top) / g.lineHeight;
    const bool icons = list.kind == Kind::ListView && (list.style & LVS_TYPEMASK) != LVS_REPORT;
    int index = line;
    int count = list.kind == Kind::ListView ? static_cast<int>(list.rows.size()) : static_cast<int>(list.lines.size());
    if (icons) {
        int column = (point.x - g.lines.left) / std::max(g.cellWidth, 1);
        if (column >= g.perLine)
            return -1;
        index = line * g.perLine + column;
    }
    return index < count ? index : -1;
}

// The reverse of itemAt for the icon views. The result isn't clipped: an item scrolled out of view
// gets a cell above or below the lines.
RECT iconCell(const Node&, const ListGeometry& g, int index)
{
    int line = index / std::max(g.perLine, 1);
    int column = index % std::max(g.perLine, 1);
    int left = g.lines.left + column * g.cellWidth;
    int top = g.lines.top + (line - g.top) * g.lineHeight;
    return RECT { left, top, left + g.cellWidth, top + g.lineHeight };
}

RECT checkMark(const Node& button)
{
    const int side = 13;
    // Centred vertically: a button 20 tall puts the mark 3 below its top, while one shorter than
    // 13 lets it stick out.
    int top = button.rect.top + (height(button.rect) - side) / 2;
    if (button.style & BS_LEFTTEXT)
        return RECT { button.rect.right - side, top, button.rect.right, top + side };
    return RECT { button.rect.left, top, button.rect.left + side, top + side };
}

RECT checkText(const Node& button)
{
    RECT mark = checkMark(button);
    // Under 17 pixels of width, the mark and its gap leave a rectangle whose right is before its
    // left, which empty() reports as empty.
    if (button.style & BS_LEFTTEXT)
        return RECT { button.rect.left, button.rect.top, mark.left - 4, button.rect.bottom };
    return RECT { mark.right + 4, button.rect.top, button.rect.right, button.rect.bottom };
}

} // namespace wince::display::layout
