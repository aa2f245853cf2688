// The texts the processes of one device exchange about their top-level windows: a
// process's record in the run folder's window table, and the requests a process sends
// to a window's owner. Both come from another process, so they are read as outside
// input. Internal to wince_user (and its fuzz target).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace wince::user {

// Window handles are unique on the device: the owning process's id is in the high 32
// bits, a number that grows within the process in the low 32 bits.
uint64_t handleValue(HWND hwnd);
DWORD processOfHandle(HWND hwnd);

struct TableEntry {
    HWND hwnd = nullptr;
    DWORD thread = 0;
};

// A record: one line "<handle in hex> <thread id in decimal>" per top-level window,
// topmost first.
std::string windowRecordText(const std::vector<TableEntry>& windows);
// The windows of a record that process `pid` published. A line that is not a window of
// that process ends the reading: the record counts as empty.
std::vector<TableEntry> parseWindowRecord(std::string_view text, DWORD pid);

// A request to the owner of a window, and its answer, each one line.
enum class Request { Foreground, LastActivePopup };
struct RequestLine {
    Request request = Request::Foreground;
    HWND hwnd = nullptr;
};
std::string requestText(const RequestLine& request);
std::optional<RequestLine> parseRequest(std::string_view line);
// "ok", a handle "0x..." or "error <code>".
struct Answer {
    bool ok = false;
    HWND hwnd = nullptr;
    DWORD error = 0;
};
std::string answerText(const Answer& answer);
std::optional<Answer> parseAnswer(std::string_view line);

} // namespace wince::user
