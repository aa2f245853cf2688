#include "probe_run.h"
#include "wait_until.h"

namespace xproc {

const char* const kProbePath = "\\My Flash Disk\\Probe\\Probe.exe";

test_root::DeviceRoot probeRoot(std::string_view tag)
{
    test_root::DeviceRoot root = test_root::DeviceRoot::sample(tag);
    root.setDeviceIniValue("programs", "platform_probe", kProbePath);
    return root;
}

Probe::Probe(const test_root::DeviceRoot& root, const std::string& name, const std::vector<std::string>& environment)
{
    test_program::Launch launch;
    launch.binary = "platform_probe";
    launch.socket = (root.path() / (name + ".sock")).string();
    launch.environment = environment;
    m_process = std::make_unique<test_program::Process>(root, launch);
}

Probe::~Probe() = default;

Result Probe::ctl(const std::vector<std::string>& args) const
{
    return wince::automation::Client(socket(), 10000).command(args);
}

Result Probe::peer(const std::string& name, const std::vector<std::string>& args) const
{
    return wince::automation::Client(socket(), 10000).peer(name, args);
}

Json Probe::window(const std::string& caption) const
{
    Result windows = ctl({ "windows" });
    for (const auto& w : windows.lines)
        if (w["caption"].asString() == caption)
            return w;
    return Json();
}

Json Probe::waitForWindow(const std::string& caption, int timeoutMs) const
{
    Json found;
    waitUntil(
        [&] {
            Json w = window(caption);
            if (!w.isObject() || !w["visible"].asBool() || !ctl({ "idle", "20000" }).ok)
                return false;
            found = window(caption);
            return true;
        },
        timeoutMs);
    return found;
}

int Probe::reap(int timeoutMs)
{
    return m_process->waitExit(timeoutMs);
}

bool Probe::running()
{
    return m_process->running();
}

std::string describe(const Result& result)
{
    std::string text = result.ok ? "ok" : "error: " + result.error;
    for (const auto& line : result.text)
        text += "\n  " + line;
    return text;
}

} // namespace xproc
