// A program of the build running as a process of its own on a device root, with its
// automation channel on a socket the test names. The drivers of the consoles, the
// display programs, the probe and the automation sample are built on it.
#pragma once

#include <test_device_root.h>

#include <string>
#include <vector>

#include <sys/types.h>

namespace test_program {

// The build's bin folder: WINCE_BIN_DIR, else the test program's own folder.
std::string binDir();

// How the program starts.
struct Launch {
    std::string binary;                   // its file name in binDir()
    std::string socket;                   // the automation socket (WINCE_AUTOMATION)
    std::vector<std::string> environment; // more NAME=value entries, over the test's own
    int umask = -1;                       // the umask it starts with; -1: the test's own
    std::string stderrFile;               // where its stderr goes (appended); empty: the test's
};

class Process {
public:
    Process(const test_root::DeviceRoot& root, const Launch& launch);
    ~Process(); // kills a process still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return m_pid; }
    const std::string& socket() const { return m_socket; }
    // Its exit status: the exit code, or -1000 - the signal that ended it; -2000 when it
    // has not ended within `timeoutMs`.
    int waitExit(int timeoutMs);
    // True while the process has not ended.
    bool running();

private:
    bool reapNow();

    std::string m_socket;
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = -1;
};

} // namespace test_program
