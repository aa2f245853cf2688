// A process's record in the device's process table: its program's CE path in UTF-8.
#include "process_table.h"

#include <wince/codepage.h>

namespace wince::kernel {

std::string processRecordText(std::u16string_view cePath)
{
    std::string text;
    codepage::toMultiByte(CP_UTF8, cePath, text);
    return text + "\n";
}

std::optional<std::u16string> parseProcessRecord(std::string_view text)
{
    if (text.empty() || text.back() != '\n')
        return std::nullopt;
    text.remove_suffix(1);
    if (text.empty() || text.find('\0') != std::string_view::npos || text.find('\n') != std::string_view::npos)
        return std::nullopt;
    std::u16string path;
    bool replaced = false;
    if (!codepage::toWide(CP_UTF8, text, path, &replaced) || replaced || path.size() >= MAX_PATH)
        return std::nullopt;
    return path;
}

} // namespace wince::kernel
