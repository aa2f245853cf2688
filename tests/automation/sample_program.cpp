// The sample program's driver: see sample_program.h.
#include "sample_program.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <grp.h>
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

void readOutput(int fd, CtlResult& result)
{
    FILE* from = fdopen(fd, "r");
    if (!from) {
        ::close(fd);
        return;
    }
    readOutput(from, result);
    std::fclose(from);
}

// Starts wince-ctl on `socket` in a child whose standard output is read from `output`;
// as user and group `uid` when one is given (it exits with 77 when it cannot become
// them). The child's id, or -1.
pid_t spawnCtl(const std::string& socket, const std::vector<std::string>& args, std::optional<uid_t> uid, int& output)
{
    // Everything the child needs is made before the fork: after it, only system calls.
    const std::string tool = test_program::binDir() + "/wince-ctl";
    std::vector<std::string> words { tool, "--socket", socket };
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        if (uid && (::setgroups(0, nullptr) != 0 || ::setgid(*uid) != 0 || ::setuid(*uid) != 0 || ::getuid() != *uid))
            _exit(77);
        ::execv(tool.c_str(), argv.data());
        _exit(127);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return -1;
    }
    output = out[0];
    return child;
}

} // namespace

CtlChild::CtlChild(const SampleProgram& program, const std::vector<std::string>& args)
{
    m_pid = spawnCtl(program.socket(), args, std::nullopt, m_output);
}

CtlChild::~CtlChild()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_output >= 0)
        ::close(m_output);
}

CtlResult CtlChild::finish(int timeoutMs)
{
    CtlResult result;
    if (m_pid <= 0)
        return result;
    int status = 0;
    bool ended = waitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs);
    if (!ended) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        result.hung = true;
    }
    m_pid = -1;
    // Its end closed the pipe's only writer: what it wrote is read to the end.
    readOutput(m_output, result);
    m_output = -1;
    result.status = WIFEXITED(status) && !result.hung ? WEXITSTATUS(status) : -1;
    return result;
}

SampleProgram::SampleProgram(const test_root::DeviceRoot& root, const std::string& socketName)
    : SampleProgram(root, Start { (root.path() / socketName).string() })
{
}

SampleProgram::SampleProgram(const test_root::DeviceRoot& root, const Start& start)
{
    test_program::Launch launch;
    launch.binary = "automation_sample";
    launch.socket = start.socket.empty() ? (root.path() / "auto.sock").string() : start.socket;
    launch.umask = start.umask;
    m_process = std::make_unique<test_program::Process>(root, launch);
}

SampleProgram::~SampleProgram() = default;

CtlResult SampleProgram::ctl(const std::vector<std::string>& args) const
{
    std::string command = quote(test_program::binDir() + "/wince-ctl") + " --socket " + quote(socket());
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
    CtlResult result;
    int output = -1;
    pid_t child = spawnCtl(socket(), args, uid, output);
    if (child < 0)
        return result;
    readOutput(output, result);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CtlResult SampleProgram::ctlWithin(const std::vector<std::string>& args, int timeoutMs) const
{
    return CtlChild(*this, args).finish(timeoutMs);
}

Json SampleProgram::waitForWindow(const std::string& caption) const
{
    Json found;
    waitUntil(
        [&] {
            for (const auto& w : ctl({ "windows" }).lines)
                if (w["caption"].asString() == caption && w["visible"].asBool()) {
                    found = w;
                    return true;
                }
            return false;
        },
        20000);
    if (found.isObject()) {
        EXPECT_EQ(ctl({ "idle", "20000" }).status, 0);
    }
    return found;
}

int SampleProgram::reap(int timeoutMs)
{
    return m_process->waitExit(timeoutMs);
}

bool SampleProgram::running()
{
    return m_process->running();
}

const Json* control(const CtlResult& controls, int id)
{
    for (const auto& c : controls.lines)
        if (c["id"].asInt() == id)
            return &c;
    return nullptr;
}

} // namespace sample_run
