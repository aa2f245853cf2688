#include "program_process.h"
#include "wait_until.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include <fcntl.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_program {

std::string binDir()
{
    if (const char* dir = std::getenv("WINCE_BIN_DIR"))
        return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

Process::Process(const test_root::DeviceRoot& root, const Launch& launch)
    : m_socket(launch.socket)
{
    // Everything the child needs is made before the fork: the test process has threads.
    std::map<std::string, std::string> variables;
    auto add = [&](const std::string& entry) {
        const size_t equals = entry.find('=');
        if (equals != std::string::npos)
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    };
    for (char** entry = environ; *entry; ++entry)
        add(*entry);
    add(root.environmentEntry());
    add("WINCE_AUTOMATION=" + m_socket);
    for (const auto& entry : launch.environment)
        add(entry);
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = binDir() + "/" + launch.binary;
    char* argv[] = { program.data(), nullptr };
    const int mask = launch.umask;
    const std::string errorFile = launch.stderrFile;
    m_pid = fork();
    if (m_pid == 0) {
        if (!errorFile.empty()) {
            int fd = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
                _exit(126);
        }
        if (mask >= 0)
            ::umask(static_cast<mode_t>(mask));
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
}

Process::~Process()
{
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool Process::reapNow()
{
    if (m_reaped)
        return true;
    int status = 0;
    if (m_pid <= 0 || waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    m_reaped = true;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return true;
}

int Process::waitExit(int timeoutMs)
{
    if (!waitUntil([&] { return reapNow(); }, timeoutMs))
        return -2000;
    return m_status;
}

bool Process::running()
{
    return !reapNow();
}

} // namespace test_program
