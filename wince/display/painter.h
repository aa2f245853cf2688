// Painting a scene: the desktop, then each top-level window from the bottom up with
// its caption bar and controls. One function per kind of control, in the paint_*.cpp
// files.
#pragma once

#include "canvas.h"
#include "layout.h"
#include "scene.h"

namespace wince::display::paint {

void screen(Canvas& canvas, const Scene& scene);
void window(Canvas& canvas, const Scene& scene, const Node& window);
// The children of a window, the last one first so that the first lies on top.
void children(Canvas& canvas, const Node& parent);
void control(Canvas& canvas, const Node& control);

void button(Canvas& canvas, const Node& button);
void label(Canvas& canvas, const Node& label);
void edit(Canvas& canvas, const Node& edit);
void listBox(Canvas& canvas, const Node& list);
void comboBox(Canvas& canvas, const Node& combo);
// An open combo box's list, over whatever lies below the combo box.
void comboList(Canvas& canvas, const Node& combo);
void listView(Canvas& canvas, const Node& view);
void progress(Canvas& canvas, const Node& bar);

// Shared by the lists.
void lines(Canvas& canvas, const Node& list, const layout::ListGeometry& geometry);
void scrollBar(Canvas& canvas, const layout::ListGeometry& geometry, bool enabled);
void fieldBorder(Canvas& canvas, const Node& control);
Color textColor(const Node& control);

} // namespace wince::display::paint
