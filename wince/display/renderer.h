// The one renderer of a process: paints a scene into a pixel buffer of the screen's size.
// Pango's font map and context are made once and used under one lock, whichever thread
// paints (the desktop window's, an automation connection's).
#pragma once

#include <wince/display.h>

#include <mutex>

#include "scene.h"

namespace wince::display {

class Renderer {
public:
    static Renderer& get();
    Screenshot paint(const Scene& scene);

private:
    Renderer();
    std::mutex m_lock;
    struct Fonts;
    Fonts* m_fonts; // lives as long as the process, as the font map does
};

// What paintScreen and writePng do, once the drawing library is loaded.
Screenshot paintWindowsNow();
bool savePng(const Screenshot& screen, const std::string& path, std::string& error);

} // namespace wince::display
