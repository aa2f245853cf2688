// Reading one frame of the screen from the window layer.
#include "scene.h"

#include <map>
#include <tuple>

#include "control_states.h"
#include "window_geometry.h"

namespace wince::display {

bool FontSpec::operator<(const FontSpec& other) const
{
    return std::tie(face, height, weight, italic) < std::tie(other.face, other.height, other.weight, other.italic);
}

namespace {

using wince::user::Window;
using wince::user::WindowSystem;

constexpr int kSmallImageList = 1; // LVSIL_SMALL

RECT screenRect(WindowSystem& system, const Window& window)
{
    POINT base { 0, 0 };
    if (window.isChild())
        if (Window* parent = system.find(window.parent))
            base = wince::user::clientOrigin(system, *parent);
    return RECT { window.rect.left + base.x, window.rect.top + base.y, window.rect.right + base.x,
                  window.rect.bottom + base.y };
}

void readControl(const Window& w, Node& node)
{
    using namespace wince::user;
    if (auto* button = w.state<ButtonState>()) {
        node.kind = Kind::Button;
        node.check = button->check;
        node.pushed = button->pushed;
    } else if (auto* label = w.state<StaticState>()) {
        node.kind = Kind::Static;
        node.icon = label->icon != nullptr;
    } else if (auto* edit = w.state<EditState>()) {
        node.kind = Kind::Edit;
        node.selStart = edit->selStart;
        node.selEnd = edit->selEnd;
    } else if (auto* list = w.state<ListBoxState>()) {
        node.kind = Kind::ListBox;
        for (const auto& line : list->lines)
            node.lines.push_back(line.text);
        node.current = list->current;
        node.top = list->top;
    } else if (auto* combo = w.state<ComboBoxState>()) {
        node.kind = Kind::ComboBox;
        for (const auto& line : combo->lines)
            node.lines.push_back(line.text);
        node.current = combo->current;
        node.dropped = combo->dropped;
    } else if (auto* view = w.state<ListViewState>()) {
        node.kind = Kind::ListView;
        for (const auto& column : view->columns)
            node.columns.push_back({ column.text, column.width, column.fmt });
        for (const auto& item : view->items) {
            Row row;
            row.selected = (item.state & LVIS_SELECTED) != 0;
            if (view->columns.empty()) {
                row.cells.push_back(item.texts.empty() ? std::u16string() : item.texts[0]);
            } else {
                for (const auto& column : view->columns) {
                    auto sub = static_cast<size_t>(column.subItem);
                    row.cells.push_back(sub < item.texts.size() ? item.texts[sub] : std::u16string());
                }
            }
            node.rows.push_back(std::move(row));
        }
        node.extendedStyle = view->extendedStyle;
        node.smallImages = view->imageLists[kSmallImageList] != 0;
        node.top = view->top;
    } else if (auto* bar = w.state<ProgressState>()) {
        node.kind = Kind::Progress;
        node.low = bar->low;
        node.high = bar->high;
        node.position = bar->position;
    }
}

// One window and its visible children; the fonts are filled in after the lock.
Node readWindow(WindowSystem& system, const Window& w)
{
    Node node;
    node.hwnd = w.hwnd;
    node.id = w.id;
    node.style = w.style;
    node.exStyle = w.exStyle;
    node.rect = screenRect(system, w);
    node.text = w.text;
    node.enabled = !(w.style & WS_DISABLED);
    node.focused = w.queue && w.queue->focus == w.hwnd;
    node.foreground = system.foreground == w.hwnd;
    node.messageBox = w.messageBox() != nullptr;
    readControl(w, node);
    for (HWND child : w.children) {
        Window* c = system.find(child);
        if (c && !c->destroying && (c->style & WS_VISIBLE))
            node.children.push_back(readWindow(system, *c));
    }
    return node;
}

void collectFonts(Node& node, std::vector<std::pair<Node*, HFONT>>& fonts, const std::map<HWND, HFONT>& handles)
{
    auto it = handles.find(node.hwnd);
    if (it != handles.end() && it->second)
        fonts.emplace_back(&node, it->second);
    for (Node& child : node.children)
        collectFonts(child, fonts, handles);
}

void recordFontHandles(WindowSystem& system, const Window& w, std::map<HWND, HFONT>& handles)
{
    handles[w.hwnd] = w.font;
    for (HWND child : w.children)
        if (Window* c = system.find(child))
            recordFontHandles(system, *c, handles);
}

} // namespace

Scene readScene()
{
    Scene scene;
    scene.width = GetSystemMetrics(SM_CXSCREEN);
    scene.height = GetSystemMetrics(SM_CYSCREEN);
    std::map<HWND, HFONT> handles;
    {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        for (auto it = system.topLevel.rbegin(); it != system.topLevel.rend(); ++it) {
            Window* w = system.find(*it);
            if (!w || w->destroying || !(w->style & WS_VISIBLE))
                continue;
            scene.windows.push_back(readWindow(system, *w));
            recordFontHandles(system, *w, handles);
        }
    }
    // Font descriptions live in the GDI table, which has a lock of its own.
    std::vector<std::pair<Node*, HFONT>> fonts;
    for (Node& window : scene.windows)
        collectFonts(window, fonts, handles);
    for (auto& [node, handle] : fonts) {
        LOGFONTW description {};
        if (GetObjectW(handle, sizeof(description), &description) != sizeof(description))
            continue;
        std::u16string face = description.lfFaceName;
        if (!face.empty())
            node->font.face = face;
        node->font.height = description.lfHeight;
        node->font.weight = description.lfWeight ? static_cast<int>(description.lfWeight) : FW_NORMAL;
        node->font.italic = description.lfItalic != 0;
    }
    return scene;
}

} // namespace wince::display
