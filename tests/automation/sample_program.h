// The sample dialog program (sample/) running headless on a device root, driven through
// wince-ctl as a person's script would, or as another user's would.
#pragma once

#include <wince/automation.h>

#include <program_process.h>
#include <test_device_root.h>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sample_run {

struct CtlResult {
    int status = -1;
    std::vector<wince::automation::Json> lines;
    std::string output;
    bool hung = false; // it did not end in the time it was given (CtlChild)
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
    // The same in a child that is killed when it has not ended within `timeoutMs`.
    CtlResult ctlWithin(const std::vector<std::string>& args, int timeoutMs) const;
    // Waits for the window with that caption, then for the program to be idle.
    wince::automation::Json waitForWindow(const std::string& caption) const;
    // Waits for the process itself to end; its exit status.
    int reap(int timeoutMs = 20000);
    // True while the process has not ended.
    bool running();

    const std::string& socket() const { return m_process->socket(); }
    pid_t pid() const { return m_process->pid(); }

private:
    std::unique_ptr<test_program::Process> m_process;
};

// wince-ctl running in a child of its own, for a client that might never answer: the
// test bounds it instead of hanging with it.
class CtlChild {
public:
    CtlChild(const SampleProgram& program, const std::vector<std::string>& args);
    ~CtlChild(); // kills and reaps a child still running
    CtlChild(const CtlChild&) = delete;
    CtlChild& operator=(const CtlChild&) = delete;

    // Waits up to `timeoutMs` for it to end, then its exit status and lines; one still
    // running then is killed: status -1 and `hung`.
    CtlResult finish(int timeoutMs);

private:
    pid_t m_pid = -1;
    int m_output = -1;
};

// The control with that id in the lines of `controls`, or null.
const wince::automation::Json* control(const CtlResult& controls, int id);

} // namespace sample_run
