// The device root and its device.ini (the simulated hardware's facts).
#include <wince/device_root.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include <wince/debug.h>

#ifndef WINCE_DEFAULT_ROOT
#error "the build must name the sample device root"
#endif

namespace wince::root {

namespace {
struct Settings {
    std::mutex lock;
    bool loaded = false;
    std::map<std::string, std::string> values; // "section\nkey" (lower case) -> value
};
Settings& settings()
{
    static Settings* s = new Settings;
    return *s;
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
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

void load(Settings& s)
{
    s.values.clear();
    s.loaded = true;
    std::ifstream in(path() / "device.ini");
    if (!in) {
        debug::append(u"wince: device.ini not found in the device root; hardware defaults apply\r\n");
        return;
    }
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = lower(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        s.values[section + "\n" + lower(trim(line.substr(0, eq)))] = trim(line.substr(eq + 1));
    }
}
} // namespace

const std::filesystem::path& path()
{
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

std::string setting(const std::string& section, const std::string& key, const std::string& fallback)
{
    Settings& s = settings();
    std::lock_guard guard(s.lock);
    if (!s.loaded)
        load(s);
    auto it = s.values.find(lower(section) + "\n" + lower(key));
    return it == s.values.end() ? fallback : it->second;
}

long settingNumber(const std::string& section, const std::string& key, long fallback)
{
    std::string text = setting(section, key);
    if (text.empty())
        return fallback;
    char* end = nullptr;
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
