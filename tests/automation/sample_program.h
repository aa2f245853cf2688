// The sample dialog program (sample/) running headless on a device root, driven through
// wince-ctl as a person's script would, or as another user's would.
#pragma once

#include <wince/automation.h>

#include <test_device_root.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace sample_run {

// The build's bin folder: the tests, the sample program and wince-ctl are built there.
std::string binDir();

struct CtlResult {
    int status = -1;
    std::vector<wince::automation::Json> lines;
    std::string output;
};

// How the program starts.
struct Start {
    std::string socket; // the socket's path; empty: "auto.sock" in the root
    int umask = -1;     // the umask it starts with; -1: the test's own
};

class SampleProgram {
public:
    explicit SampleProgram(const test_root::DeviceRoot& root, const std::string& socketName = "auto.sock");
    SampleProgram(const test_root::DeviceRoot& root, const Start& start);
    ~SampleProgram();
    SampleProgram(const SampleProgram&) = delete;
    SampleProgram& operator=(const SampleProgram&) = delete;

    // wince-ctl with these arguments: its exit status and its lines.
    CtlResult ctl(const std::vector<std::string>& args) const;
    // The same run by another user (a child that takes `uid` as its user and group id
    // first); status 77 when this process cannot change its user.
    CtlResult ctlAs(uid_t uid, const std::vector<std::string>& args) const;
    // Waits for the window with that caption, then for the program to be idle.
    wince::automation::Json waitForWindow(const std::string& caption) const;
    // Waits for the process itself to end; its exit status.
    int reap(int timeoutMs = 20000);
    // True while the process has not ended.
    bool running();

    const std::string& socket() const { return m_socket; }
    pid_t pid() const { return m_pid; }

private:
    std::string m_socket;
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// The control with that id in the lines of `controls`, or null.
const wince::automation::Json* control(const CtlResult& controls, int id);

} // namespace sample_run
