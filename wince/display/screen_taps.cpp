// What a tap at a point of the screen reaches.
#include "screen_taps.h"

#include "layout.h"

#include <algorithm>

namespace wince::display {

namespace {

using layout::contains;

// Turns a screen point into the window, control or list line it hits, using one Scene. reach takes
// the topmost window under the point and tests its caption, then the open combo lists, then its
// children. The helpers return true once the point is settled, and an empty Reach in out then
// means that the tap is swallowed. wheelTarget makes a similar walk that looks only for lists, and
// at fills in a result, with the client point measured from the node's top left corner.
Reach at(Reach::What what, const Node& node, POINT point, int index = -1)
{
    Reach r;
    r.what = what;
    r.hwnd = node.hwnd;
    r.kind = node.kind;
    r.rect = node.rect;
    r.client = POINT { point.x - node.rect.left, point.y - node.rect.top };
    r.index = index;
    r.open = node.dropped;
    return r;
}

// A tap on a scroll bar: its arrows move a line, the track beside the thumb a page.
bool onScrollBar(const Node& list, const layout::ListGeometry& g, POINT point, Reach& out)
{
    // False sends the caller on to test the list's lines; true ends the search even when nothing
    // scrolls.
    if (!g.scrollBar || !contains(g.bar, point))
        return false;
    // At least one line, so that a tap on the track still moves a list too low to show a whole
    // line.
    int page = std::max(g.visible, 1);
    int top = g.top;
    if (contains(g.up, point))
        top -= 1;
    else if (contains(g.down, point))
        top += 1;
    else if (point.y < g.thumb.top)
        top -= page;
    else if (point.y >= g.thumb.bottom)
        top += page;
    top = std::clamp(top, 0, std::max(g.count - g.visible, 0));
    // At either end, or on the thumb itself, top is unchanged: the result is empty, but the bar
    // still keeps the tap from the line under it.
    out = top == g.top ? Reach {} : at(Reach::What::ScrollBar, list, point, top);
    return true;
}

// The open combo lists lie over everything else in the window.
bool onOpenList(const Node& node, POINT point, Reach& out)
{
    // The recursion does not test the child's own rectangle, so an open list is found even where
    // it reaches outside its parent.
    for (const Node& child : node.children) {
        if (child.kind == Kind::ComboBox && child.dropped && contains(layout::comboList(child), point)) {
            layout::ListGeometry g = layout::comboListGeometry(child);
            if (onScrollBar(child, g, point, out))
                return true;
            int item = layout::itemAt(child, g, point);
            // A point in the list but on no item, or in a disabled combo box's list, is swallowed,
            // so that a control underneath does not get it.
            out = item >= 0 && child.enabled ? at(Reach::What::ComboItem, child, point, item) : Reach {};
            return true;
        }
        if (onOpenList(child, point, out))
            return true;
    }
    return false;
}

// A closed drop-down combo box is its field: the rest of its template's height is the
// list it shows when open.
RECT tapArea(const Node& child)
{
    // Without this, the unused height below a closed combo box would take taps meant for the
    // controls there.
    if (child.kind == Kind::ComboBox && !layout::showsList(child))
        return layout::comboField(child);
    return child.rect;
}

bool onChildren(const Node& parent, POINT point, Reach& out)
{
    // The first child under the point wins, which matches the order of children: the first one is
    // on top.
    for (const Node& child : parent.children) {
        if (!contains(tapArea(child), point))
            continue;
        // Cleared first, so that each return below that sets nothing means a swallowed tap.
        out = Reach {};
        if (!child.enabled)
            return true;
        switch (child.kind) {
        case Kind::Window:
            // The answer is ignored on purpose: the child window covers its later siblings even
            // where the point hits none of its own children.
            onChildren(child, point, out);
            return true;
        case Kind::ListBox:
        case Kind::ListView: {
            layout::ListGeometry g = layout::listGeometry(child);
            if (onScrollBar(child, g, point, out))
                return true;
            int item = layout::itemAt(child, g, point);
            out = item >= 0 ? at(Reach::What::Item, child, point, item) : at(Reach::What::Control, child, point);
            return true;
        }
        case Kind::ComboBox: {
            if (contains(layout::comboField(child), point)) {
                // The two low style bits hold the combo box's type. A simple one has no list to
                // open or close, so its field counts as a plain control.
                out = (child.style & 0x3) == CBS_SIMPLE ? at(Reach::What::Control, child, point)
                                                        : at(Reach::What::ComboArrow, child, point);
                return true;
            }
            layout::ListGeometry g = layout::comboListGeometry(child);
            if (onScrollBar(child, g, point, out))
                return true;
            int item = layout::itemAt(child, g, point);
            if (item >= 0)
                out = at(Reach::What::ComboItem, child, point, item);
            return true;
        }
        default:
            out = at(Reach::What::Control, child, point);
            return true;
        }
    }
    return false;
}

void collectOpen(const Node& node, std::vector<HWND>& out)
{
    for (const Node& child : node.children) {
        if (child.kind == Kind::ComboBox && child.dropped)
            out.push_back(child.hwnd);
        collectOpen(child, out);
    }
}

const Node* listUnder(const Node& parent, POINT point)
{
    for (const Node& child : parent.children) {
        if (!contains(child.rect, point))
            continue;
        if (child.kind == Kind::ListBox || child.kind == Kind::ListView)
            return &child;
        // Only a child window is searched further; another control on top of a list hides it from
        // the wheel.
        return child.kind == Kind::Window ? listUnder(child, point) : nullptr;
    }
    return nullptr;
}

} // namespace

Reach reach(const Scene& scene, POINT point)
{
    for (auto it = scene.windows.rbegin(); it != scene.windows.rend(); ++it) {
        const Node& window = *it;
        if (!contains(window.rect, point))
            continue;
        // A window under a modal dialog or a box is disabled: the tap ends there.
        if (!window.enabled)
            return Reach {};
        // Both buttons are tested before the bar, which would otherwise swallow their taps.
        if (contains(layout::captionOkButton(window), point))
            return at(Reach::What::CaptionOk, window, point);
        if (contains(layout::closeBox(window), point))
            return at(Reach::What::Close, window, point);
        if (contains(layout::captionBar(window), point))
            return Reach {};
        Reach out;
        // Open lists go first because they cover the controls; the short circuit keeps onChildren
        // from overwriting their result.
        if (onOpenList(window, point, out) || onChildren(window, point, out))
            return out;
        return Reach {};
    }
    return Reach {};
}

WheelTarget wheelTarget(const Scene& scene, POINT point)
{
    for (auto it = scene.windows.rbegin(); it != scene.windows.rend(); ++it) {
        if (!contains(it->rect, point))
            continue;
        const Node* list = it->enabled ? listUnder(*it, point) : nullptr;
        if (!list || !list->enabled)
            return WheelTarget {};
        layout::ListGeometry g = layout::listGeometry(*list);
        // With 20 lines and 8 visible the last possible top line is 12; a list that fits whole
        // gives 0.
        return WheelTarget { list->hwnd, g.top, std::max(g.visible, 1), std::max(g.count - g.visible, 0) };
    }
    return WheelTarget {};
}

std::vector<HWND> openCombos(const Scene& scene)
{
    std::vector<HWND> out;
    for (const Node& window : scene.windows)
        collectOpen(window, out);
    return out;
}

} // namespace wince::display
