// Choice of the display backend at start.
#include <wince/display.h>
#include <wince/debug.h>

#include <cstdlib>
#include <string>

#include "headless_backend.h"

namespace wince::display {

Backend& backend()
{
    static Backend* chosen = [] {
        const char* name = std::getenv("WINCE_DISPLAY");
        std::string wanted = name ? name : "headless";
        if (wanted != "headless" && !wanted.empty()) {
            std::u16string line = u"display: backend '";
            for (char c : wanted)
                line += static_cast<char16_t>(static_cast<unsigned char>(c));
            line += u"' is not available; using headless\r\n";
            wince::debug::append(line);
        }
        return static_cast<Backend*>(new HeadlessBackend); // lives as long as the process
    }();
    return *chosen;
}

} // namespace wince::display
