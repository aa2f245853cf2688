#include "program_run.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace display_test {

namespace fs = std::filesystem;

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

std::string binDir()
{
    if (const char* dir = std::getenv("WINCE_BIN_DIR"))
        return dir;
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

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
    std::string program = binDir() + "/" + device.program;
    std::string socket = m_client.socketPath();
    m_pid = fork();
    if (m_pid == 0) {
        m_root.useForThisProcess();
        setenv("WINCE_AUTOMATION", socket.c_str(), 1);
        setenv("WINCE_DISPLAY", "headless", 1);
        for (const auto& [name, value] : device.environment)
            setenv(name.c_str(), value.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

Program::~Program()
{
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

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
    if (m_reaped)
        return m_status;
    int status = 0;
    if (!waitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs))
        return -2000;
    m_reaped = true;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return m_status;
}

} // namespace display_test
