// Helpers of the device-facing platform tests: the device root they run on, registry
// values and a message window.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace devices_test {

// The host folder of the device root (made by main).
std::filesystem::path root();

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
