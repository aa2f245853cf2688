// Copying one window's visible state out of the window table.
#include "control_snapshot.h"

#include "window_geometry.h"

namespace wince::user {

namespace {

constexpr int kSmallImageList = 1; // LVSIL_SMALL

// The control's own part, by the state object its class keeps.
void snapshotControl(const Window& w, WindowSnapshot& shot)
{
    if (auto* button = w.state<ButtonState>()) {
        shot.kind = ControlKind::Button;
        shot.buttonKind = buttonKindOf(w.style);
        shot.check = button->check;
        shot.pushed = button->pushed;
    } else if (auto* label = w.state<StaticState>()) {
        shot.kind = ControlKind::Static;
        shot.icon = label->icon != nullptr;
    } else if (auto* edit = w.state<EditState>()) {
        shot.kind = ControlKind::Edit;
        shot.selStart = edit->selStart;
        shot.selEnd = edit->selEnd;
    } else if (auto* list = w.state<ListBoxState>()) {
        shot.kind = ControlKind::ListBox;
        shot.lines = list->lines.all();
        shot.current = list->lines.current();
        shot.top = list->lines.top();
    } else if (auto* combo = w.state<ComboBoxState>()) {
        shot.kind = ControlKind::ComboBox;
        shot.lines = combo->lines.all();
        shot.current = combo->lines.current();
        shot.top = combo->lines.top();
        shot.dropped = combo->dropped;
    } else if (auto* view = w.state<ListViewState>()) {
        shot.kind = ControlKind::ListView;
        for (const auto& column : view->columns)
            shot.columns.push_back({ column.text, column.width, column.fmt });
        for (const auto& item : view->items) {
            RowSnapshot row;
            row.data = item.param;
            row.selected = (item.state & LVIS_SELECTED) != 0;
            if (view->columns.empty()) {
                row.cells.push_back(item.texts.empty() ? std::u16string() : item.texts[0]);
            } else {
                for (const auto& column : view->columns) {
                    auto sub = static_cast<size_t>(column.subItem);
                    row.cells.push_back(sub < item.texts.size() ? item.texts[sub] : std::u16string());
                }
            }
            shot.rows.push_back(std::move(row));
        }
        shot.extendedStyle = view->extendedStyle;
        shot.smallImages = view->imageLists[kSmallImageList] != 0;
        shot.top = view->top;
    } else if (auto* bar = w.state<ProgressState>()) {
        shot.kind = ControlKind::Progress;
        shot.low = bar->low;
        shot.high = bar->high;
        shot.position = bar->position;
    }
}

} // namespace

RECT screenRect(WindowSystem& system, const Window& window)
{
    POINT base { 0, 0 };
    if (window.isChild())
        if (Window* parent = system.find(window.parent))
            base = clientOrigin(system, *parent);
    return RECT { window.rect.left + base.x, window.rect.top + base.y, window.rect.right + base.x,
                  window.rect.bottom + base.y };
}

WindowSnapshot snapshotWindow(WindowSystem& system, const Window& w)
{
    WindowSnapshot shot;
    shot.hwnd = w.hwnd;
    shot.id = w.id;
    shot.className = w.cls->name;
    shot.style = w.style;
    shot.exStyle = w.exStyle;
    shot.rect = screenRect(system, w);
    shot.text = w.text;
    shot.enabled = !(w.style & WS_DISABLED);
    shot.focused = w.queue && w.queue->focus == w.hwnd;
    snapshotControl(w, shot);
    return shot;
}

} // namespace wince::user
