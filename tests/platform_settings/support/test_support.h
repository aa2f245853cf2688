// Log capture, fresh processes and child programs for the tests of the platform
// library's settings and the framework's view of the device.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <fresh_process.h>

namespace tamrix_test {

// Every log line while it lives, whatever the ring holds: the log sink also writes a
// narrow file in the device root. Raises the log level (TRACE by default) and opens
// every module; puts the log switches back at the end.
class LogCapture {
public:
    explicit LogCapture(int level = 7);
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // What was logged so far, line ends as written (CR LF).
    std::string text() const;
    bool has(std::string_view part) const { return text().find(part) != std::string::npos; }
    size_t count(std::string_view part) const;
    // Ends the capture early (the file is closed), so that the text no longer grows.
    void stop();

private:
    std::string m_hostFile;
    int m_savedLevel;
    DWORD m_savedMask;
    bool m_stopped = false;
};

// ASCII texts between UTF-16 and narrow.
std::string narrow(const WCHAR* text);
std::u16string wide(std::string_view text);

// True in the child that a fresh-process check runs in (set by main).
bool isFreshProcessChild();
void setFreshProcessChild(bool child);

struct ChildResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};
// Starts a program with extra environment variables and waits for it.
ChildResult runProgram(const std::string& program, const std::vector<std::string>& args,
    const std::map<std::string, std::string>& environment);

} // namespace tamrix_test
