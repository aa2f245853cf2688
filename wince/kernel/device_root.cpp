// The device root and its device.ini (the simulated hardware's facts).
#include <wince/device_root.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include <wince/codepage.h>
#include <wince/debug.h>
#include <wince/device_file.h>
#include <wince/ini_text.h>

#ifndef WINCE_DEFAULT_ROOT
#error "the build must name the sample device root"
#endif

namespace wince::root {

namespace {
// The lock guards both other fields; values means nothing until loaded is true.
struct Settings {
    std::mutex lock;
    bool loaded = false;
    std::map<std::string, std::string> values; // "section\nkey" (lower case) -> value
};
Settings& settings()
{
    // Never deleted, so settings can still be read while static objects are being destroyed at
    // exit.
    static Settings* s = new Settings;
    return *s;
}

// The caller holds s.lock, which is not recursive, so nothing called from here may go through
// setting() or reload().
void load(Settings& s)
{
    s.values.clear();
    // Set before the read, so a missing or unreadable file is reported once and not tried again
    // until reload().
    s.loaded = true;
    DeviceFileText file = readDeviceFile(path() / "device.ini");
    if (file.state == FileState::Missing) {
        debug::append(u"wince: device.ini not found in the device root; hardware defaults apply\r\n");
        return;
    }
    if (file.state == FileState::Unreadable) {
        std::u16string problem;
        codepage::toWide(CP_UTF8, file.problem, problem);
        debug::append(u"wince: device.ini cannot be read (" + problem + u"); hardware defaults apply\r\n");
        return;
    }
    std::istringstream in(file.text);
    std::string raw, section;
    while (std::getline(in, raw)) {
        text::IniLine line = text::readIniLine(raw);
        if (line.kind == text::IniLine::Kind::Section)
            section = text::lower(line.name);
        else if (line.kind == text::IniLine::Kind::Entry)
            s.values[section + "\n" + text::lower(line.name)] = std::move(line.value);
    }
}
} // namespace

const std::filesystem::path& path()
{
    // Resolved on first use and then fixed: later changes to WINCE_ROOT have no effect, and an
    // empty one counts as unset.
    static const std::filesystem::path root = [] {
        const char* env = std::getenv("WINCE_ROOT");
        return std::filesystem::path(env && *env ? env : WINCE_DEFAULT_ROOT);
    }();
    return root;
}

std::filesystem::path fsPath()
{
    return path() / "fs";
}

std::filesystem::path runPath()
{
    return path() / "run";
}

// The first call loads the file. The fallback covers only an absent key; an entry stored with an
// empty value returns that empty value.
std::string setting(const std::string& section, const std::string& key, const std::string& fallback)
{
    Settings& s = settings();
    std::lock_guard guard(s.lock);
    if (!s.loaded)
        load(s);
    auto it = s.values.find(text::lower(section) + "\n" + text::lower(key));
    return it == s.values.end() ? fallback : it->second;
}

long settingNumber(const std::string& section, const std::string& key, long fallback)
{
    std::string text = setting(section, key);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    // Base 0 reads the prefix: "0x10" gives 16 and "010" gives 8. Trailing characters, as in
    // "64k", give the fallback.
    long value = std::strtol(text.c_str(), &end, 0);
    return (end && *end == '\0') ? value : fallback;
}

void reload()
{
    Settings& s = settings();
    std::lock_guard guard(s.lock);
    load(s);
}

} // namespace wince::root
