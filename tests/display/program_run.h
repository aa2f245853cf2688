// A program of the build running on a copy of the sample device with the display the
// test gives it, read and driven through its automation channel.
#pragma once

#include <wince/automation.h>

#include <program_process.h>
#include <test_device_root.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "pixels.h"

namespace display_test {

using wince::automation::Json;

// A world in scripted mode: the test fires every library event.
extern const char* const kScriptedWorld;

struct Device {
    std::string program = "vantorel"; // in the build's bin folder
    int width = 480;
    int height = 272;
    bool library = true; // \Windows\KAVREN.dll installed
    std::vector<std::pair<std::string, std::string>> environment; // WINCE_DISPLAY=headless unless given
};

class Program {
public:
    explicit Program(const Device& device);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const wince::automation::Client& ctl() const { return m_client; }
    pid_t pid() const { return m_process->pid(); }
    std::vector<Json> must(const std::vector<std::string>& args) const;
    void idle() const;

    // The first visible top-level window with this caption, waited for; empty when none came.
    std::string waitForWindow(const std::string& caption, int timeoutMs = 20000) const;
    std::vector<Json> windows() const;
    std::optional<Json> window(const std::string& hwnd) const;
    std::map<int, Json> controls(const std::string& window) const;
    static RECT rectOf(const Json& entry);

    // The screen as the program paints it now, through `wince-ctl screenshot`.
    pixels::Screenshot screenshot() const;

    int waitExit(int timeoutMs = 30000);
    const test_root::DeviceRoot& root() const { return m_root; }

private:
    test_root::DeviceRoot m_root;
    wince::automation::Client m_client;
    std::unique_ptr<test_program::Process> m_process;
    mutable int m_shots = 0;
};

} // namespace display_test
