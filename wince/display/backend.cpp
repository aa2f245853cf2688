// Choice of the display backend.
#include <wince/display.h>
#include <wince/debug.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawing_library.h"
#include "headless_backend.h"

namespace wince::display {

namespace {
void report(const std::string& why)
{
    std::u16string line = u"display: ";
    for (char c : why)
        line += static_cast<char16_t>(static_cast<unsigned char>(c));
    line += u"; running headless\r\n";
    wince::debug::append(line);
    std::fprintf(stderr, "display: %s; running headless\n", why.c_str());
}
} // namespace

const char* chosenBackend(const char* wanted, const char* x11Display, const char* waylandDisplay, std::string& why)
{
    why.clear();
    if (wanted && *wanted) {
        if (std::strcmp(wanted, "gui") == 0 || std::strcmp(wanted, "headless") == 0)
            return std::strcmp(wanted, "gui") == 0 ? "gui" : "headless";
        why = std::string("WINCE_DISPLAY '") + wanted + "' is neither gui nor headless";
        return "headless";
    }
    // Started on a desktop: the person sees the device's screen.
    if ((x11Display && *x11Display) || (waylandDisplay && *waylandDisplay))
        return "gui";
    return "headless";
}

Backend& backend()
{
    static Backend* chosen = [] {
        std::string why;
        const char* name
            = chosenBackend(std::getenv("WINCE_DISPLAY"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), why);
        if (!why.empty())
            report(why);
        if (std::strcmp(name, "gui") == 0) {
            if (const DrawingLibrary* drawing = drawingLibrary(why)) {
                if (Backend* gui = drawing->openGuiBackend(why))
                    return gui;
            }
            report("the window cannot be opened: " + why);
        }
        return static_cast<Backend*>(new HeadlessBackend); // lives as long as the process
    }();
    return *chosen;
}

} // namespace wince::display
