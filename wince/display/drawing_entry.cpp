// What the drawing library offers the window layer.
#include "drawing_library.h"
#include "gui_backend.h"
#include "renderer.h"

extern "C" const wince::display::DrawingLibrary* wince_drawing_library()
{
    static const wince::display::DrawingLibrary library {
        &wince::display::paintWindowsNow,
        &wince::display::savePng,
        &wince::display::openGuiBackend,
    };
    return &library;
}
