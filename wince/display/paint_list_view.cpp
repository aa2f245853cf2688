// List views: the report view with its column header, and the icon views.
#include "painter.h"

#include <algorithm>

namespace wince::display::paint {

namespace {

Align alignOf(int format)
{
    switch (format & 0x3) { // the justification bits
    case LVCFMT_RIGHT:
        return Align::Right;
    case LVCFMT_CENTER:
        return Align::Center;
    }
    return Align::Left;
}

void smallTile(Canvas& canvas, const RECT& where)
{
    canvas.roundedFill(where, 3, theme::kIcon, theme::kCaptionBottom);
}

void header(Canvas& canvas, const Node& view, const layout::ListGeometry& g)
{
    if (layout::empty(g.header))
        return;
    canvas.gradient(g.header, theme::kButtonTop, theme::kHeader);
    TextStyle style;
    style.font = view.font;
    style.color = textColor(view);
    int x = g.header.left;
    for (const Column& column : view.columns) {
        RECT cell { x, g.header.top, x + std::max(column.width, 0), g.header.bottom };
        canvas.line(cell.right - 0.5, cell.top + 2, cell.right - 0.5, cell.bottom - 2, theme::kDisabledBorder);
        style.align = alignOf(column.format);
        canvas.text(RECT { cell.left + 4, cell.top, cell.right - 4, cell.bottom }, column.text, style);
        x = cell.right;
    }
    canvas.line(g.header.left, g.header.bottom - 0.5, g.header.right, g.header.bottom - 0.5, theme::kDisabledBorder);
}

void report(Canvas& canvas, const Node& view, const layout::ListGeometry& g)
{
    canvas.push(RECT { g.area.left, g.area.top, g.lines.right, g.area.bottom });
    header(canvas, view, g);
    canvas.pop();
    canvas.push(g.lines);
    const bool fullRow = (view.extendedStyle & LVS_EX_FULLROWSELECT) != 0;
    const bool grid = (view.extendedStyle & LVS_EX_GRIDLINES) != 0;
    int rowsWidth = 0;
    for (const Column& column : view.columns)
        rowsWidth += std::max(column.width, 0);
    TextStyle style;
    style.font = view.font;
    int last = std::min(g.count, g.top + g.visible + 1);
    for (int i = g.top; i < last; ++i) {
        const Row& row = view.rows[static_cast<size_t>(i)];
        int top = g.lines.top + (i - g.top) * g.lineHeight;
        int x = g.lines.left;
        if (row.selected && fullRow)
            canvas.fill(RECT { x, top, x + rowsWidth, top + g.lineHeight }, theme::kHighlight);
        for (size_t c = 0; c < view.columns.size() && c < row.cells.size(); ++c) {
            RECT cell { x, top, x + std::max(view.columns[c].width, 0), top + g.lineHeight };
            RECT text { cell.left + 4, cell.top, cell.right - 4, cell.bottom };
            const bool lit = row.selected && (fullRow || c == 0);
            if (c == 0 && view.smallImages) {
                smallTile(canvas, RECT { cell.left + 2, top + (g.lineHeight - 16) / 2, cell.left + 18,
                                         top + (g.lineHeight - 16) / 2 + 16 });
                text.left = cell.left + 22;
            }
            if (lit && !fullRow)
                canvas.fill(RECT { text.left - 2, cell.top, cell.right, cell.bottom }, theme::kHighlight);
            style.align = alignOf(view.columns[c].format);
            style.color = lit ? theme::kHighlightText : textColor(view);
            canvas.text(text, row.cells[c], style);
            x = cell.right;
            if (grid)
                canvas.line(cell.right - 0.5, top, cell.right - 0.5, top + g.lineHeight, theme::kGrid);
        }
        if (grid)
            canvas.line(g.lines.left, top + g.lineHeight - 0.5, g.lines.right, top + g.lineHeight - 0.5, theme::kGrid);
    }
    canvas.pop();
}

void icons(Canvas& canvas, const Node& view, const layout::ListGeometry& g)
{
    canvas.push(g.lines);
    const bool large = (view.style & LVS_TYPEMASK) == LVS_ICON;
    TextStyle style;
    style.font = view.font;
    const int items = static_cast<int>(view.rows.size());
    int first = g.top * g.perLine;
    int last = std::min(items, (g.top + g.visible + 1) * g.perLine);
    for (int i = first; i < last; ++i) {
        const Row& row = view.rows[static_cast<size_t>(i)];
        RECT cell = layout::iconCell(view, g, i);
        const std::u16string& text = row.cells.empty() ? std::u16string() : row.cells[0];
        RECT label;
        if (large) {
            int left = cell.left + (layout::width(cell) - layout::kLargeIcon) / 2;
            smallTile(canvas, RECT { left, cell.top + 2, left + layout::kLargeIcon, cell.top + 2 + layout::kLargeIcon });
            label = RECT { cell.left + 2, cell.top + layout::kLargeIcon + 6, cell.right - 2, cell.bottom - 2 };
            style.align = Align::Center;
            style.wrap = true;
            style.middle = false;
        } else {
            int iconTop = cell.top + (layout::height(cell) - layout::kSmallIcon) / 2;
            if (view.smallImages)
                smallTile(canvas, RECT { cell.left + 2, iconTop, cell.left + 18, iconTop + layout::kSmallIcon });
            label = RECT { cell.left + 22, cell.top, cell.right - 2, cell.bottom };
        }
        if (row.selected)
            canvas.fill(label, theme::kHighlight);
        style.color = row.selected ? theme::kHighlightText : textColor(view);
        canvas.text(RECT { label.left + 2, label.top, label.right - 2, label.bottom }, text, style);
    }
    canvas.pop();
}

} // namespace

void listView(Canvas& canvas, const Node& view)
{
    canvas.fill(view.rect, view.enabled ? theme::kField : theme::kReadOnlyField);
    fieldBorder(canvas, view);
    layout::ListGeometry g = layout::listGeometry(view);
    if ((view.style & LVS_TYPEMASK) == LVS_REPORT)
        report(canvas, view, g);
    else
        icons(canvas, view, g);
    scrollBar(canvas, g, view.enabled);
}

} // namespace wince::display::paint
