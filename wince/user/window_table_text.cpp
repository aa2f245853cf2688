// Writing and reading the window table's records and the owners' requests.
#include "window_table_text.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

namespace wince::user {

namespace {

// A record may hold this many windows; one more line makes parseWindowRecord reject it whole.
constexpr size_t kMostWindows = 4096;

std::string hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIx64, value);
    return text;
}

// "0x" and 1 to 16 hex digits, the whole text.
std::optional<uint64_t> readHex(std::string_view text)
{
    // The bounds are the prefix plus 1 to 16 digits: 3 to 18 characters. from_chars does not
    // accept "0x" itself, so parsing starts after it.
    if (text.size() < 3 || text.size() > 18 || text[0] != '0' || text[1] != 'x')
        return std::nullopt;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<uint32_t> readDecimal(std::string_view text)
{
    // Ten digits are enough for 4294967295, the largest value; 4294967296 passes this test but
    // from_chars reports it as out of range.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

HWND toHandle(uint64_t value)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

} // namespace

uint64_t handleValue(HWND hwnd)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hwnd));
}

DWORD processOfHandle(HWND hwnd)
{
    // For example, handle 0x4d200010000 gives 0x4d2, process 1234.
    return static_cast<DWORD>(handleValue(hwnd) >> 32);
}

std::string windowRecordText(const std::vector<TableEntry>& windows)
{
    std::string text;
    for (const auto& entry : windows)
        text += hex(handleValue(entry.hwnd)) + " " + std::to_string(entry.thread) + "\n";
    return text;
}

std::vector<TableEntry> parseWindowRecord(std::string_view text, DWORD pid)
{
    std::vector<TableEntry> windows;
    while (!text.empty()) {
        size_t end = text.find('\n');
        // Every line must end in a newline, so a record cut off in its last line counts as empty
        // instead of yielding a partial list.
        if (end == std::string_view::npos || windows.size() == kMostWindows)
            return {};
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return {};
        auto handle = readHex(line.substr(0, space));
        auto thread = readDecimal(line.substr(space + 1));
        // The handle's high half must equal the publisher's id, so a process can only list windows
        // of its own: 0x4d200010000 is accepted from process 1234 and refused from 1235. A zero
        // low half names no window.
        if (!handle || !thread || pid == 0 || (*handle >> 32) != pid || (*handle & 0xFFFFFFFFu) == 0)
            return {};
        windows.push_back(TableEntry { toHandle(*handle), *thread });
    }
    return windows;
}

std::string requestText(const RequestLine& request)
{
    const char* verb = request.request == Request::Foreground ? "foreground " : "popup ";
    // The newline ends the request for readLine on the owner's side, which strips it; parseRequest
    // therefore expects the line without it.
    return verb + hex(handleValue(request.hwnd)) + "\n";
}

std::optional<RequestLine> parseRequest(std::string_view line)
{
    RequestLine request;
    std::string_view rest;
    // rfind with position 0 tests only the start of the line. The verb's trailing space is part of
    // the match, hence the 11 and 6 characters skipped.
    if (line.rfind("foreground ", 0) == 0) {
        request.request = Request::Foreground;
        rest = line.substr(11);
    } else if (line.rfind("popup ", 0) == 0) {
        request.request = Request::LastActivePopup;
        rest = line.substr(6);
    } else {
        return std::nullopt;
    }
    // Only the form is checked here; whether the handle names a window of this process is decided
    // by answer().
    auto handle = readHex(rest);
    if (!handle)
        return std::nullopt;
    request.hwnd = toHandle(*handle);
    return request;
}

std::string answerText(const Answer& answer)
{
    if (!answer.ok)
        return "error " + std::to_string(answer.error) + "\n";
    // A popup request is answered with the handle found, a foreground request, which sets no
    // handle, with "ok".
    return (answer.hwnd ? hex(handleValue(answer.hwnd)) : std::string("ok")) + "\n";
}

std::optional<Answer> parseAnswer(std::string_view line)
{
    Answer answer;
    if (line == "ok") {
        answer.ok = true;
        return answer;
    }
    if (line.rfind("error ", 0) == 0) {
        auto code = readDecimal(line.substr(6));
        if (!code)
            return std::nullopt;
        answer.error = *code;
        return answer;
    }
    // An empty line, which readLine returns when the owner closes or times out, fails here and
    // gives no answer. Zero is refused because success with a handle must name a window.
    auto handle = readHex(line);
    if (!handle || *handle == 0)
        return std::nullopt;
    answer.ok = true;
    answer.hwnd = toHandle(*handle);
    return answer;
}

} // namespace wince::user
