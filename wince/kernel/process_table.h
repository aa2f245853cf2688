// The device's table of processes (run/processes): each process that others may look
// up records its program's CE path there. Internal to wince_kernel (and its fuzz target).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <wince/types.h>

namespace wince::kernel {

// A record's text: the CE path in UTF-8 and a newline.
std::string processRecordText(std::u16string_view cePath);
// The CE path a record names; nothing for a record that is not one (empty, no
// terminating newline, longer than MAX_PATH - 1 units, a NUL inside).
std::optional<std::u16string> parseProcessRecord(std::string_view text);

// The program path behind a process handle (OpenProcess, or GetCurrentProcess's
// pseudo-handle); false when `handle` names no process.
bool processPathOf(HANDLE handle, std::u16string& path);

} // namespace wince::kernel
