#include "probe_run.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xproc {

const char* const kProbePath = "\\My Flash Disk\\Probe\\Probe.exe";

namespace {
std::string binDir()
{
    if (const char* dir = std::getenv("WINCE_BIN_DIR"))
        return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}
} // namespace

test_root::DeviceRoot probeRoot(std::string_view tag)
{
    test_root::DeviceRoot root = test_root::DeviceRoot::sample(tag);
    root.setDeviceIniValue("programs", "platform_probe", kProbePath);
    return root;
}

Probe::Probe(const test_root::DeviceRoot& root, const std::string& name, const std::vector<std::string>& environment)
    : m_socket((root.path() / (name + ".sock")).string())
{
    // Everything the child needs is made before fork: the test process has threads.
    std::vector<std::string> entries { root.environmentEntry(), "WINCE_AUTOMATION=" + m_socket };
    entries.insert(entries.end(), environment.begin(), environment.end());
    auto overridden = [&](const char* entry) {
        std::string_view text(entry);
        for (const auto& own : entries)
            if (text.substr(0, text.find('=') + 1) == std::string_view(own).substr(0, own.find('=') + 1))
                return true;
        return false;
    };
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (!overridden(*e))
            envp.push_back(*e);
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = binDir() + "/platform_probe";
    char* argv[] = { program.data(), nullptr };
    m_pid = fork();
    if (m_pid == 0) {
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
}

Probe::~Probe()
{
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

Result Probe::ctl(const std::vector<std::string>& args) const
{
    return wince::automation::Client(m_socket, 10000).command(args);
}

Result Probe::peer(const std::string& name, const std::vector<std::string>& args) const
{
    return wince::automation::Client(m_socket, 10000).peer(name, args);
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
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        Json w = window(caption);
        if (w.isObject() && w["visible"].asBool() && ctl({ "idle", "20000" }).ok)
            return window(caption);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Json();
}

int Probe::reap(int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_reaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -2000;
}

bool Probe::running()
{
    if (m_reaped)
        return false;
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
        m_reaped = true;
    return !m_reaped;
}

std::string describe(const Result& result)
{
    std::string text = result.ok ? "ok" : "error: " + result.error;
    for (const auto& line : result.text)
        text += "\n  " + line;
    return text;
}

} // namespace xproc
