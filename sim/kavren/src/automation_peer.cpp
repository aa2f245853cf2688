// `wince-ctl peer kavren ...` reaches the control channel's interpreter: each line of its
// reply comes back as {"line": "..."}; a reply that starts with "error" fails the command.
#include <sstream>

#include <wince/automation.h>

#include "control.h"

namespace kavren {

namespace {
wince::automation::Reply answer(const std::vector<std::string>& words)
{
    std::string reply = runCommand(words);
    if (reply.rfind("error", 0) == 0) {
        std::string message = reply.size() > 5 ? reply.substr(5) : reply;
        size_t start = message.find_first_not_of(" :");
        return wince::automation::Reply::failure(start == std::string::npos ? reply : message.substr(start));
    }
    wince::automation::Reply result;
    std::istringstream lines(reply);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result.lines.push_back("{\"line\":" + wince::automation::jsonString(line) + "}");
    }
    return result;
}

// Registered when the library is loaded, so the peer exists as soon as a console binds it.
const bool g_registered = (wince::automation::registerPeer("kavren", answer), true);
} // namespace

} // namespace kavren
