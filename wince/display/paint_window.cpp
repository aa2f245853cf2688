// The desktop, top-level windows with their caption bars, and the order of painting.
#include "painter.h"

namespace wince::display::paint {

namespace {

const FontSpec kCaptionFont { u"Tahoma", -12, FW_BOLD, false };

void captionBar(Canvas& canvas, const Node& window)
{
    RECT bar = layout::captionBar(window);
    if (layout::empty(bar))
        return;
    canvas.gradient(bar, theme::kCaptionTop, theme::kCaptionBottom);
    RECT ok = layout::captionOkButton(window);
    RECT close = layout::closeBox(window);
    RECT title = bar;
    title.left += 6;
    if (!layout::empty(ok))
        title.right = ok.left - 4;
    else if (!layout::empty(close))
        title.right = close.left - 4;
    TextStyle style;
    style.font = kCaptionFont;
    style.color = theme::kCaptionText;
    canvas.text(title, window.text, style);
    if (!layout::empty(ok)) {
        canvas.roundedFrame(ok, 8, theme::kCaptionText, 1.5);
        style.align = Align::Center;
        style.font.height = -11;
        canvas.text(ok, u"ok", style);
    }
    if (!layout::empty(close)) {
        canvas.roundedFrame(close, 3, theme::kCaptionText, 1.2);
        canvas.line(close.left + 5, close.top + 5, close.right - 5, close.bottom - 5, theme::kCaptionText, 1.6);
        canvas.line(close.right - 5, close.top + 5, close.left + 5, close.bottom - 5, theme::kCaptionText, 1.6);
    }
}

// Open combo boxes anywhere in the window, painted last: their lists lie over the
// controls below them.
void openLists(Canvas& canvas, const Node& node)
{
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
        if (it->kind == Kind::ComboBox && it->dropped)
            comboList(canvas, *it);
        openLists(canvas, *it);
    }
}

} // namespace

void screen(Canvas& canvas, const Scene& scene)
{
    canvas.fill(RECT { 0, 0, scene.width, scene.height }, theme::kDesktop);
    for (const Node& top : scene.windows)
        window(canvas, scene, top);
}

void window(Canvas& canvas, const Scene& scene, const Node& top)
{
    const bool framed = layout::framed(top, scene);
    if (framed)
        canvas.shadow(top.rect, 3);
    RECT client = layout::clientArea(top);
    canvas.fill(client, theme::kFace);
    captionBar(canvas, top);
    canvas.push(client);
    children(canvas, top);
    canvas.pop();
    canvas.push(top.rect);
    openLists(canvas, top);
    canvas.pop();
    if (framed)
        canvas.frame(top.rect, theme::kWindowFrame);
}

void children(Canvas& canvas, const Node& parent)
{
    for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it) {
        canvas.push(it->rect);
        control(canvas, *it);
        canvas.pop();
    }
}

void control(Canvas& canvas, const Node& node)
{
    switch (node.kind) {
    case Kind::Button:
        button(canvas, node);
        break;
    case Kind::Static:
        label(canvas, node);
        break;
    case Kind::Edit:
        edit(canvas, node);
        break;
    case Kind::ListBox:
        listBox(canvas, node);
        break;
    case Kind::ComboBox:
        comboBox(canvas, node);
        break;
    case Kind::ListView:
        listView(canvas, node);
        break;
    case Kind::Progress:
        progress(canvas, node);
        break;
    case Kind::Window:
        // A child dialog (a page) or a window of the program's own class: its face, its
        // border and its own children.
        canvas.fill(node.rect, theme::kFace);
        if (layout::borderWidth(node))
            fieldBorder(canvas, node);
        canvas.push(layout::inside(node));
        children(canvas, node);
        canvas.pop();
        break;
    }
}

Color textColor(const Node& control)
{
    return control.enabled ? theme::kText : theme::kGrayText;
}

void fieldBorder(Canvas& canvas, const Node& control)
{
    int border = layout::borderWidth(control);
    if (border)
        canvas.frame(control.rect, theme::kFieldBorder, border);
}

} // namespace wince::display::paint
