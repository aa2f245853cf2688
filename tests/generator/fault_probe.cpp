// The generator with one injected fault: ORTHELIN_TEST_FAULT="call:after:error" makes the
// platform call `call` fail once with `error` (hexadecimal) after `after` good calls
// counted from WinMain on, so that start-up before WinMain runs as usual.
#include <orthelin.h>

#include <wince/fault.h>

#include <cstdlib>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    if (const char* setting = std::getenv("ORTHELIN_TEST_FAULT")) {
        const std::string text = setting;
        const size_t first = text.find(':');
        const size_t second = text.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            return 99;
        const unsigned after = static_cast<unsigned>(std::stoul(text.substr(first + 1, second - first - 1)));
        const DWORD error = static_cast<DWORD>(std::stoul(text.substr(second + 1), nullptr, 16));
        wince::fault::set(text.substr(0, first), after, error, 1);
    }
    return writeAndSignDescription();
}
