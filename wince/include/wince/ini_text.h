// Text helpers for the device root's own INI-style files (device.ini, device_library.ini,
// the Bluetooth world file). For the platform and simulated peers; product code never
// includes this.
#pragma once

#include <string>
#include <string_view>

namespace wince::text {

// ASCII letters lowered; every other byte (UTF-8 included) kept.
std::string lower(std::string_view text);
// Without leading and trailing spaces, tabs, CRs and LFs.
std::string trim(std::string_view text);

// One line of an INI-style file.
struct IniLine {
    enum class Kind {
        Blank, // empty, or a comment (';' or '#' first)
        Section, // "[name]"
        Entry, // "key = value"
        Other, // anything else: no '=' outside a section header
    };
    Kind kind = Kind::Blank;
    std::string text; // the line trimmed, its comment removed
    std::string name; // the section's name or the entry's key, trimmed, as written
    std::string value; // the entry's value, trimmed
};

// Reads one line. A section header is a line that begins with '[' and ends with ']';
// any other line with an '=' is an entry (split at its first '='). With
// `inlineComments`, a ';' anywhere starts a comment that runs to the end of the line.
IniLine readIniLine(std::string_view line, bool inlineComments = false);

} // namespace wince::text
