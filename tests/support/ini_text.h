// Edits of the device root's text files, which all share one shape: [section] headers
// and name=value lines (device.ini, device_library.ini, bluetooth.world, and registry.reg
// with its [key] headers and "name"=data lines). Comments and the order of lines are kept.
#pragma once

#include <string>
#include <string_view>

namespace test_root {

// `text` with the line of `name` in `section` replaced by `line`: the first line whose
// name (the text before '=', blanks trimmed) matches, ASCII case ignored. A missing line
// goes to the end of its section, a missing section to the end of the text.
std::string withLine(std::string_view text, std::string_view section, std::string_view name, std::string_view line);

// `text` with the lines of `section` replaced by `lines` (name=value lines, each ended),
// or the section added at the end.
std::string withSection(std::string_view text, std::string_view section, std::string_view lines);

} // namespace test_root
