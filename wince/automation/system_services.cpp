// The simulated system's own services behind `system power|mount|unmount|audio|stream|waits`.
#include "server_internal.h"

#include <cstdlib>

#include <wince/audio.h>
#include <wince/automation_json.h>
#include <wince/system.h>
#include <wince/wait_testing.h>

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

// `system waits`, for tests: the threads blocked now in the kernel's waits, those of them
// entering a critical section, and the threads the program started that have not ended.
Reply waits(const std::vector<std::string>& args)
{
    if (!args.empty())
        return Reply::failure("usage: system waits");
    JsonObject line;
    line.add("blocked", wince::wait_testing::blockedWaiters())
        .add("sections", wince::wait_testing::blockedInCriticalSections())
        .add("threads", wince::wait_testing::liveThreads());
    Reply reply;
    reply.lines.push_back(line.str());
    return reply;
}

Reply mount(bool mounting, const std::vector<std::string>& args)
{
    std::u16string name = args.empty() ? u"Storage Card" : widen(joined(args, 0));
    bool ok = mounting ? wince::system::mountVolume(name) : wince::system::unmountVolume(name);
    if (!ok)
        return Reply::failure(std::string(mounting ? "cannot mount " : "cannot unmount ") + joined(args, 0));
    return {};
}
// `system audio`: one line per message the wave driver received, oldest first;
// `system audio clear` forgets them.
Reply audio(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "clear" && args.size() == 1) {
        wince::system::clearAudioMessages();
        return {};
    }
    if (!args.empty())
        return Reply::failure("usage: system audio [clear]");
    Reply reply;
    for (const auto& m : wince::system::audioMessages()) {
        const char* name = m.message == WODM_BT_SCO_ON ? "WODM_BT_SCO_ON" : m.message == WODM_BT_SCO_OFF ? "WODM_BT_SCO_OFF" : nullptr;
        JsonObject line;
        line.add("message", m.message);
        if (name)
            line.add("name", name);
        else
            line.addNull("name");
        line.add("param1", m.param1).add("param2", m.param2).add("thread", m.thread).add("time", m.time).add("result", m.result);
        reply.lines.push_back(line.str());
    }
    return reply;
}
} // namespace

void registerBuiltinSystemServices()
{
    registerSystem("power", power);
    registerSystem("mount", [](const std::vector<std::string>& args) { return mount(true, args); });
    registerSystem("unmount", [](const std::vector<std::string>& args) { return mount(false, args); });
    registerSystem("audio", audio);
    registerSystem("stream", streamService);
    registerSystem("waits", waits);
}

} // namespace wince::automation
