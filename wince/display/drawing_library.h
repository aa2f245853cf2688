// The drawing half of the display (the renderer, PNG files and the desktop window), in a
// library of its own beside the window layer's: Cairo, Pango, fontconfig and X11 are
// loaded only by a process that shows or photographs its screen, never by one that
// merely posts a message (the generator, for instance).
#pragma once

#include <wince/display.h>

#include <string>

namespace wince::display {

struct DrawingLibrary {
    Screenshot (*paintScreen)();
    bool (*writePng)(const Screenshot& screen, const std::string& path, std::string& error);
    Backend* (*openGuiBackend)(std::string& why);
};

// Loaded on first use and kept for the life of the process; null, with the reason, when
// the library cannot be loaded.
const DrawingLibrary* drawingLibrary(std::string& why);

} // namespace wince::display

// The one symbol the drawing library exports for the window layer to look up.
extern "C" const wince::display::DrawingLibrary* wince_drawing_library();
