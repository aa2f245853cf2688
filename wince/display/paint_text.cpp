// Static texts and icons, and edit fields with their selection and caret.
#include "painter.h"

namespace wince::display::paint {

namespace {

// An icon whose picture the device holds as a resource only: a tile in its place.
void iconTile(Canvas& canvas, const RECT& where)
{
    RECT tile { where.left + 2, where.top + 2, where.right - 2, where.bottom - 2 };
    canvas.roundedFill(tile, 4, theme::kIcon, theme::kCaptionBottom);
    canvas.roundedFrame(tile, 4, theme::kWindowFrame);
}

} // namespace

void label(Canvas& canvas, const Node& node)
{
    fieldBorder(canvas, node);
    DWORD type = node.style & SS_TYPEMASK;
    if (type == static_cast<DWORD>(SS_ICON)) {
        if (node.icon) {
            RECT where { node.rect.left, node.rect.top, node.rect.left + layout::kLargeIcon,
                         node.rect.top + layout::kLargeIcon };
            iconTile(canvas, where);
        }
        return;
    }
    if (type == static_cast<DWORD>(SS_BITMAP))
        return;
    TextStyle style;
    style.font = node.font;
    style.color = textColor(node);
    style.middle = (node.style & SS_CENTERIMAGE) != 0;
    style.wrap = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    style.align = type == SS_CENTER ? Align::Center : type == SS_RIGHT ? Align::Right : Align::Left;
    std::u16string text = (node.style & SS_NOPREFIX) ? node.text : withoutPrefix(node.text);
    canvas.text(layout::inside(node), text, style);
}

void edit(Canvas& canvas, const Node& node)
{
    const bool readOnly = (node.style & ES_READONLY) != 0;
    canvas.fill(node.rect, readOnly || !node.enabled ? theme::kReadOnlyField : theme::kField);
    fieldBorder(canvas, node);
    std::u16string shown = node.text;
    if (node.style & ES_PASSWORD)
        shown.assign(node.text.size(), u'*');
    EditText text;
    text.text = shown;
    text.selStart = node.selStart;
    text.selEnd = node.selEnd;
    text.focused = node.focused && node.enabled;
    text.multiline = (node.style & ES_MULTILINE) != 0;
    text.align = (node.style & ES_CENTER) ? Align::Center : (node.style & ES_RIGHT) ? Align::Right : Align::Left;
    canvas.edit(layout::inside(node), text, node.font, textColor(node));
}

} // namespace wince::display::paint
