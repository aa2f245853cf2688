// The sample program's driver: see sample_program.h.
#include "sample_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sample_run {

namespace fs = std::filesystem;
using wince::automation::Json;

namespace {

std::string quote(const std::string& arg)
{
    std::string out = "'";
    for (char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Reads wince-ctl's standard output to its end: one JSON object a line.
void readOutput(FILE* from, CtlResult& result)
{
    char buffer[8192];
    std::string line;
    while (std::fgets(buffer, sizeof(buffer), from)) {
        result.output += buffer;
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            result.lines.push_back(Json::parse(line));
            line.clear();
        }
    }
}

} // namespace

std::string binDir()
{
    if (const char* dir = std::getenv("WINCE_BIN_DIR"))
        return dir;
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

SampleProgram::SampleProgram(const test_root::DeviceRoot& root, const std::string& socketName)
    : SampleProgram(root, Start { (root.path() / socketName).string() })
{
}

SampleProgram::SampleProgram(const test_root::DeviceRoot& root, const Start& start)
    : m_socket(start.socket.empty() ? (root.path() / "auto.sock").string() : start.socket)
{
    m_pid = fork();
    if (m_pid == 0) {
        root.useForThisProcess();
        setenv("WINCE_AUTOMATION", m_socket.c_str(), 1);
        if (start.umask >= 0)
            ::umask(static_cast<mode_t>(start.umask));
        std::string program = binDir() + "/automation_sample";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

SampleProgram::~SampleProgram()
{
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

CtlResult SampleProgram::ctl(const std::vector<std::string>& args) const
{
    std::string command = quote(binDir() + "/wince-ctl") + " --socket " + quote(m_socket);
    for (const auto& arg : args)
        command += " " + quote(arg);
    CtlResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    readOutput(pipe, result);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CtlResult SampleProgram::ctlAs(uid_t uid, const std::vector<std::string>& args) const
{
    // Everything the child needs is made before the fork: after it, only system calls.
    const std::string tool = binDir() + "/wince-ctl";
    std::vector<std::string> words { tool, "--socket", m_socket };
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    CtlResult result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    pid_t child = fork();
    if (child == 0) {
        ::close(out[0]);
        ::dup2(out[1], STDOUT_FILENO);
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0 || ::getuid() != uid)
            _exit(77);
        ::execv(tool.c_str(), argv.data());
        _exit(127);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return result;
    }
    FILE* from = fdopen(out[0], "r");
    readOutput(from, result);
    std::fclose(from);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

Json SampleProgram::waitForWindow(const std::string& caption) const
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        CtlResult windows = ctl({ "windows" });
        for (const auto& w : windows.lines)
            if (w["caption"].asString() == caption && w["visible"].asBool()) {
                EXPECT_EQ(ctl({ "idle", "20000" }).status, 0);
                return w;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Json();
}

int SampleProgram::reap(int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_reaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -2000;
}

bool SampleProgram::running()
{
    if (m_reaped)
        return false;
    siginfo_t info {};
    return waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

const Json* control(const CtlResult& controls, int id)
{
    for (const auto& c : controls.lines)
        if (c["id"].asInt() == id)
            return &c;
    return nullptr;
}

} // namespace sample_run
