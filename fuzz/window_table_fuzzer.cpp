// Fuzzes what one process of a device reads from another: a record of the window table
// (for the process id in the first four bytes), a request to a window's owner, its
// answer, and a record of the process table. What reads is written back to the same text.
#include "process_table.h"
#include "window_table_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
void check(bool condition)
{
    if (!condition)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace wince::user;
    DWORD pid = 0;
    if (size >= 4) {
        pid = static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 | static_cast<DWORD>(data[2]) << 16
            | static_cast<DWORD>(data[3]) << 24;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view record = size >= 4 ? text.substr(4) : std::string_view();

    auto windows = parseWindowRecord(record, pid);
    for (const auto& entry : windows)
        check(processOfHandle(entry.hwnd) == pid && entry.hwnd);
    if (!windows.empty()) {
        auto again = parseWindowRecord(windowRecordText(windows), pid);
        check(again.size() == windows.size());
        for (size_t i = 0; i < windows.size(); ++i)
            check(again[i].hwnd == windows[i].hwnd && again[i].thread == windows[i].thread);
    }

    if (auto request = parseRequest(text)) {
        std::string written = requestText(*request);
        written.pop_back();
        auto again = parseRequest(written);
        check(again && again->request == request->request && again->hwnd == request->hwnd);
    }
    if (auto answer = parseAnswer(text)) {
        std::string written = answerText(*answer);
        written.pop_back();
        auto again = parseAnswer(written);
        check(again && again->ok == answer->ok && again->hwnd == answer->hwnd && again->error == answer->error);
    }

    if (auto path = wince::kernel::parseProcessRecord(text)) {
        check(!path->empty() && path->size() < MAX_PATH);
        auto again = wince::kernel::parseProcessRecord(wince::kernel::processRecordText(*path));
        check(again && *again == *path);
    }
    return 0;
}
