#include "test_support.h"

#include "test_device.h"

#include <platform.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wince/cstream.h>

extern char** environ;

namespace tamrix_test {

namespace {
std::atomic<int> s_captures { 0 };
bool s_freshProcessChild = false;
} // namespace

bool isFreshProcessChild()
{
    return s_freshProcessChild;
}

void setFreshProcessChild(bool child)
{
    s_freshProcessChild = child;
}

LogCapture::LogCapture(int level)
    : m_savedLevel(g_logLevel)
    , m_savedMask(g_logModuleMask)
{
    const std::string name = "tamrix-log-" + std::to_string(getpid()) + "-" + std::to_string(s_captures++) + ".txt";
    m_hostFile = (TestDevice::process().root() / "fs" / name).string();
    if (g_logSettings.logFile)
        fclose(g_logSettings.logFile);
    g_logSettings = LogSettings {};
    g_logSettings.toFile = TRUE;
    g_logSettings.narrowText = TRUE;
    std::snprintf(g_logSettings.logFileName, sizeof(g_logSettings.logFileName), "\\%s", name.c_str());
    g_logLevel = level;
    g_logModuleMask = LOG_MODULE_MASK_ALL;
}

LogCapture::~LogCapture()
{
    stop();
    std::remove(m_hostFile.c_str());
}

void LogCapture::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    if (g_logSettings.logFile)
        fclose(g_logSettings.logFile);
    g_logSettings = LogSettings {};
    g_logLevel = m_savedLevel;
    g_logModuleMask = m_savedMask;
}

std::string LogCapture::text() const
{
    std::ifstream in(m_hostFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t LogCapture::count(std::string_view part) const
{
    const std::string all = text();
    size_t found = 0;
    for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size()))
        ++found;
    return found;
}

std::string narrow(const WCHAR* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

std::u16string wide(std::string_view text)
{
    std::u16string out;
    for (unsigned char c : text)
        out += static_cast<char16_t>(c);
    return out;
}

ChildResult runProgram(const std::string& program, const std::vector<std::string>& args,
    const std::map<std::string, std::string>& environment)
{
    ChildResult result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return result;

    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment)
        merged[name] = value;
    std::vector<std::string> environmentTexts;
    for (const auto& [name, value] : merged)
        environmentTexts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : environmentTexts)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argumentTexts { program };
    argumentTexts.insert(argumentTexts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        result.output = "cannot start " + program;
        return result;
    }
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        result.output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace tamrix_test
