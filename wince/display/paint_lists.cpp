// List boxes and combo boxes, their lines and their scroll bars.
#include "painter.h"

#include <algorithm>

namespace wince::display::paint {

void lines(Canvas& canvas, const Node& list, const layout::ListGeometry& g)
{
    canvas.push(g.lines);
    TextStyle style;
    style.font = list.font;
    int last = std::min(g.count, g.top + g.visible + 1);
    for (int i = g.top; i < last; ++i) {
        RECT line { g.lines.left, g.lines.top + (i - g.top) * g.lineHeight, g.lines.right,
                    g.lines.top + (i - g.top + 1) * g.lineHeight };
        const bool selected = i == list.current;
        if (selected)
            canvas.fill(line, list.enabled ? theme::kHighlight : theme::kGrayText);
        style.color = selected ? theme::kHighlightText : textColor(list);
        line.left += 2;
        canvas.text(line, list.lines[static_cast<size_t>(i)].text, style);
    }
    canvas.pop();
}

void scrollBar(Canvas& canvas, const layout::ListGeometry& g, bool enabled)
{
    if (!g.scrollBar)
        return;
    canvas.fill(g.bar, theme::kScrollTrack);
    Color ink = enabled ? theme::kText : theme::kGrayText;
    for (const RECT& button : { g.up, g.down }) {
        canvas.gradient(button, theme::kButtonTop, theme::kButtonBottom);
        canvas.frame(button, theme::kDisabledBorder);
    }
    canvas.arrow(g.up, true, ink);
    canvas.arrow(g.down, false, ink);
    if (!layout::empty(g.thumb)) {
        canvas.fill(g.thumb, theme::kScrollThumb);
        canvas.frame(g.thumb, theme::kFieldBorder);
    }
}

void listBox(Canvas& canvas, const Node& list)
{
    canvas.fill(list.rect, list.enabled ? theme::kField : theme::kReadOnlyField);
    fieldBorder(canvas, list);
    layout::ListGeometry g = layout::listGeometry(list);
    lines(canvas, list, g);
    scrollBar(canvas, g, list.enabled);
}

void comboBox(Canvas& canvas, const Node& combo)
{
    RECT field = layout::comboField(combo);
    canvas.fill(field, combo.enabled ? theme::kField : theme::kReadOnlyField);
    canvas.frame(field, combo.enabled ? theme::kFieldBorder : theme::kDisabledBorder);
    RECT button = layout::comboButton(combo);
    RECT text { field.left + 3, field.top + 1, layout::empty(button) ? field.right - 2 : button.left - 2,
                field.bottom - 1 };
    TextStyle style;
    style.font = combo.font;
    style.color = textColor(combo);
    canvas.text(text, combo.text, style);
    if (!layout::empty(button)) {
        if (combo.dropped)
            canvas.gradient(button, theme::kButtonBottom, theme::kButtonTop);
        else
            canvas.gradient(button, theme::kButtonTop, theme::kButtonBottom);
        canvas.frame(button, theme::kDisabledBorder);
        canvas.arrow(button, false, combo.enabled ? theme::kText : theme::kGrayText);
    }
    if ((combo.style & 0x3) == CBS_SIMPLE)
        comboList(canvas, combo);
}

void comboList(Canvas& canvas, const Node& combo)
{
    RECT box = layout::comboList(combo);
    canvas.fill(box, theme::kField);
    canvas.frame(box, theme::kWindowFrame);
    layout::ListGeometry g = layout::comboListGeometry(combo);
    lines(canvas, combo, g);
    scrollBar(canvas, g, combo.enabled);
}

} // namespace wince::display::paint
