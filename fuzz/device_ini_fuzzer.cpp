// Fuzzes the reading of device.ini: the file is rewritten for every input and read again
// through wince::root::reload. Every "key = value" line that reads must be answered by
// wince::root::setting under its section, case-insensitively, the last line winning.
#include "fuzz_device_root.h"

#include <wince/device_root.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string trim(const std::string& text)
{
    const char* const space = " \t\r\n";
    size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

// What the file says: (section, key) in lower case -> the last value given.
std::map<std::pair<std::string, std::string>, std::string> expected(const std::string& text)
{
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = lower(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[{ section, lower(trim(line.substr(0, eq))) }] = trim(line.substr(eq + 1));
    }
    return values;
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_device::root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(fuzz_device::root() + "/device.ini", std::ios::binary | std::ios::trunc) << text;
    wince::root::reload();

    const char* const missing = "\x01missing";
    for (const auto& [where, value] : expected(text)) {
        check(wince::root::setting(where.first, where.second, missing) == value);
        check(wince::root::setting(upper(where.first), upper(where.second), missing) == value);
        wince::root::settingNumber(where.first, where.second, -1);
    }
    check(wince::root::setting("\x01none", "\x01none", missing) == missing);
    return 0;
}
