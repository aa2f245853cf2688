// Helpers of the device-facing platform tests: the device root they run on, a capture of
// every log line, registry values and a message window.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace devices_test {

// The host folder of the device root (made by main).
std::filesystem::path root();

// Every log line while it lives (the sink also writes a narrow file in the device root),
// at `level` with every module open; puts the log back as it was at load afterwards.
// Start it before and end it after any thread that logs.
class LogCapture {
public:
    explicit LogCapture(int level = 7);
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const;
    bool has(std::string_view part) const { return text().find(part) != std::string::npos; }
    size_t count(std::string_view part) const;

private:
    std::string m_hostFile;
};

// HKLM\Information\<name>: a string, or removed when text is null.
void setInformationString(const WCHAR* name, const WCHAR* text);

// A window of the calling thread that collects one message number's (wParam, lParam).
class MessageWindow {
public:
    explicit MessageWindow(UINT message);
    ~MessageWindow();

    HWND handle() const { return m_window; }
    UINT message() const { return m_message; }
    // Takes the messages waiting now (pumping the thread's queue).
    std::vector<std::pair<WPARAM, LPARAM>> take();
    // Pumps until `count` messages were taken in all (real-time limit); what was taken.
    std::vector<std::pair<WPARAM, LPARAM>> waitFor(size_t count, int timeoutMs = 10000);

private:
    HWND m_window;
    UINT m_message;
    std::vector<std::pair<WPARAM, LPARAM>> m_taken;
};

} // namespace devices_test
