#include "program_run.h"
#include "wait_until.h"

#include <gtest/gtest.h>

namespace display_test {

const char* const kScriptedWorld = R"(
[adapter]
name = Test Adapter
address = 00:11:22:33:44:55
spp_port = 7

[library]
mode = scripted

[device 06:05:04:03:02:01]
name = Phone One
services = hf, dun, spp
paired = yes
)";

namespace {
test_root::DeviceRoot layOut(const Device& device)
{
    // Short: the automation socket's path must fit a Unix socket address.
    test_root::DeviceRoot root = test_root::DeviceRoot::sample("ds");
    root.makeFolder(u"\\My Flash Disk\\Vantorel")
        .setDeviceIniSection("display", "width=" + std::to_string(device.width) + "\nheight="
                                            + std::to_string(device.height) + "\n")
        .setWorld(kScriptedWorld);
    if (device.library)
        root.install(test_root::Installed::Kavren);
    return root;
}
} // namespace

Program::Program(const Device& device)
    : m_root(layOut(device)), m_client((m_root.path() / "automation.sock").string(), 20000)
{
    test_program::Launch launch;
    launch.binary = device.program;
    launch.socket = m_client.socketPath();
    launch.environment.push_back("WINCE_DISPLAY=headless");
    for (const auto& [name, value] : device.environment)
        launch.environment.push_back(name + "=" + value);
    m_process = std::make_unique<test_program::Process>(m_root, launch);
}

Program::~Program() = default;

std::vector<Json> Program::must(const std::vector<std::string>& args) const
{
    wince::automation::Result result = m_client.command(args);
    std::string command;
    for (const auto& arg : args)
        command += arg + " ";
    EXPECT_TRUE(result.ok) << command << ": " << result.error;
    return result.lines;
}

void Program::idle() const
{
    wince::automation::Result result = m_client.idle(20000);
    EXPECT_TRUE(result.ok) << "not idle: " << result.error;
}

std::string Program::waitForWindow(const std::string& caption, int timeoutMs) const
{
    std::string found;
    waitUntil(
        [&] {
            for (const auto& w : m_client.windows().lines)
                if (w["caption"].asString() == caption && w["visible"].asBool()) {
                    found = w["hwnd"].asString();
                    return true;
                }
            return false;
        },
        timeoutMs);
    if (!found.empty())
        idle();
    return found;
}

std::vector<Json> Program::windows() const
{
    return must({ "windows" });
}

std::optional<Json> Program::window(const std::string& hwnd) const
{
    for (const auto& w : windows())
        if (w["hwnd"].asString() == hwnd)
            return w;
    return std::nullopt;
}

std::map<int, Json> Program::controls(const std::string& window) const
{
    std::map<int, Json> byId;
    for (const auto& c : must({ "controls", window }))
        byId[static_cast<int>(c["id"].asInt())] = c;
    return byId;
}

RECT Program::rectOf(const Json& entry)
{
    const Json& r = entry["rect"];
    return RECT { static_cast<LONG>(r[0].asInt()), static_cast<LONG>(r[1].asInt()), static_cast<LONG>(r[2].asInt()),
                  static_cast<LONG>(r[3].asInt()) };
}

pixels::Screenshot Program::screenshot() const
{
    std::string file = (m_root.path() / ("shot" + std::to_string(m_shots++) + ".png")).string();
    wince::automation::Result result = m_client.screenshot(file);
    EXPECT_TRUE(result.ok) << result.error;
    auto shot = pixels::readPng(file);
    EXPECT_TRUE(shot.has_value()) << "no PNG at " << file;
    return shot.value_or(pixels::Screenshot {});
}

int Program::waitExit(int timeoutMs)
{
    return m_process->waitExit(timeoutMs);
}

} // namespace display_test
