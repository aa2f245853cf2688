// The sample program's driver: see sample_program.h.
#include "sample_program.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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

} // namespace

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
    // Everything the child needs is made before the fork: after it, only system calls.
    const std::string tool = test_program::binDir() + "/wince-ctl";
    std::vector<std::string> words { tool, "--socket", socket() };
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
