// The simulated system's own services behind `system power|mount|unmount|stream`.
#include "server_internal.h"

#include <cstdlib>

#include <wince/system.h>

namespace wince::automation {

namespace {
std::u16string widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end()); // volume and state names are ASCII
}

std::string joined(const std::vector<std::string>& args, size_t from)
{
    std::string text;
    for (size_t i = from; i < args.size(); ++i)
        text += (i > from ? " " : "") + args[i];
    return text;
}

// `system power FLAGS [STATE]`: a power transition with those flags (0x00200000 is
// suspend) and state name, or `system power resume`.
Reply power(const std::vector<std::string>& args)
{
    if (args.empty())
        return Reply::failure("usage: system power FLAGS [STATE] | resume");
    if (args[0] == "resume") {
        wince::system::powerResume();
        return {};
    }
    char* end = nullptr;
    unsigned long flags = std::strtoul(args[0].c_str(), &end, 0);
    if (!end || *end != '\0')
        return Reply::failure("power flags must be a number: " + args[0]);
    std::string state = args.size() > 1 ? joined(args, 1) : (flags & 0x00200000u ? "suspend" : "on");
    wince::system::powerTransition(static_cast<DWORD>(flags), widen(state));
    return {};
}

Reply mount(bool mounting, const std::vector<std::string>& args)
{
    std::u16string name = args.empty() ? u"Storage Card" : widen(joined(args, 0));
    bool ok = mounting ? wince::system::mountVolume(name) : wince::system::unmountVolume(name);
    if (!ok)
        return Reply::failure(std::string(mounting ? "cannot mount " : "cannot unmount ") + joined(args, 0));
    return {};
}
} // namespace

void registerBuiltinSystemServices()
{
    registerSystem("power", power);
    registerSystem("mount", [](const std::vector<std::string>& args) { return mount(true, args); });
    registerSystem("unmount", [](const std::vector<std::string>& args) { return mount(false, args); });
    registerSystem("stream", streamService);
}

} // namespace wince::automation
