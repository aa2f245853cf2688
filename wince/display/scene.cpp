// Reading one frame of the screen from the window layer.
#include "scene.h"

#include <map>
#include <tuple>

namespace wince::display {

// Builds a copy of the visible windows in two passes. Under the window lock, readScene walks the
// top-level windows, readWindow copies each with its visible children, and recordFontHandles notes
// every font handle by window. Once the lock is released, collectFonts pairs the copied nodes with
// those handles, and each font's description is fetched into its node. FontSpec is ordered by
// face, then height, weight and italic.
bool FontSpec::operator<(const FontSpec& other) const
{
    return std::tie(face, height, weight, italic) < std::tie(other.face, other.height, other.weight, other.italic);
}

namespace {

using wince::user::Window;
using wince::user::WindowSystem;

// One window and its visible children; the fonts are filled in after the lock.
Node readWindow(WindowSystem& system, const Window& w)
{
    Node node;
    // Assigns only the base part of the node; the members Node adds keep their defaults until they
    // are set.
    static_cast<wince::user::WindowSnapshot&>(node) = wince::user::snapshotWindow(system, w);
    node.foreground = system.foreground == w.hwnd;
    node.messageBox = w.messageBox() != nullptr;
    for (HWND child : w.children) {
        Window* c = system.find(child);
        // A child skipped here takes its whole subtree with it, since the recursion never enters
        // it.
        if (c && !c->destroying && (c->style & WS_VISIBLE))
            node.children.push_back(readWindow(system, *c));
    }
    return node;
}

// Keeps raw pointers into the tree, so no children vector may grow between this call and the last
// use of fonts.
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
        // Walked in reverse because Scene lists the bottom window first.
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
        // On any other byte count the node keeps FontSpec's defaults.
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
