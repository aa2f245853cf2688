// The probe program (probe/) running as a process of a device root, driven through its
// automation channel. Each probe has a socket of its own, so several run side by side.
#pragma once

#include <wince/automation.h>

#include <program_process.h>
#include <test_device_root.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace xproc {

using wince::automation::Json;
using wince::automation::Result;

// The CE path the probe runs as on the test roots (device.ini [programs]).
extern const char* const kProbePath;
// A copy of the sample device on which the probe runs as kProbePath.
test_root::DeviceRoot probeRoot(std::string_view tag);

class Probe {
public:
    // Starts the probe on `root`; `environment` adds NAME=VALUE entries (PROBE_DELAY_MS,
    // WINCE_TIME_SCALE).
    Probe(const test_root::DeviceRoot& root, const std::string& name,
          const std::vector<std::string>& environment = {});
    ~Probe(); // kills a probe still running
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    Result ctl(const std::vector<std::string>& args) const;
    Result peer(const std::string& name, const std::vector<std::string>& args) const;
    // The top-level window with that caption once it is shown and the probe is idle; an
    // empty Json when it does not come within `timeoutMs`.
    Json waitForWindow(const std::string& caption, int timeoutMs = 20000) const;
    Json window(const std::string& caption) const; // as it is now (empty Json: none)
    // The process's exit status (255 for WinMain's -1), -1000 - the signal that ended it;
    // -2000 when it has not ended in time.
    int reap(int timeoutMs = 20000);
    bool running();
    pid_t pid() const { return m_process->pid(); }
    const std::string& socket() const { return m_process->socket(); }

private:
    std::unique_ptr<test_program::Process> m_process;
};

// The answer's lines, or a failure message for test output.
std::string describe(const Result& result);

} // namespace xproc
