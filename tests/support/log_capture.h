// Every line the platform library logs while a test watches.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <windows.h>

// Every log line while it lives, whatever the ring holds: the log sink also writes a
// narrow file in the device root (WINCE_ROOT). Raises the log level (TRACE by default)
// and opens every module; puts the log switches back as they were at the end. Start it
// before and end it after any thread that logs.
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
