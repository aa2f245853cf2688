// Text helpers for the device root's INI-style files.
#include <wince/ini_text.h>

namespace wince::text {

namespace {
constexpr std::string_view kSpace = " \t\r\n";
} // namespace

std::string lower(std::string_view text)
{
    std::string out(text);
    // Changes ASCII letters only, whatever the locale; other bytes, such as those of UTF-8
    // sequences, pass through.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string trim(std::string_view text)
{
    size_t begin = text.find_first_not_of(kSpace);
    // An empty or blank text must leave here, since substr throws when given npos as its start.
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(kSpace);
    return std::string(text.substr(begin, end - begin + 1));
}

IniLine readIniLine(std::string_view line, bool inlineComments)
{
    IniLine result;
    // Without a semicolon find gives npos and the whole line stays; with one, "a=1;x" yields the
    // value "1".
    if (inlineComments)
        line = line.substr(0, line.find(';'));
    result.text = trim(line);
    const std::string& text = result.text;
    if (text.empty() || text[0] == ';' || text[0] == '#')
        return result;
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        result.kind = IniLine::Kind::Section;
        result.name = trim(std::string_view(text).substr(1, text.size() - 2));
        return result;
    }
    // The first '=' splits the line, so "a = b=c" gives name "a" and value "b=c", and "=x" is an
    // entry with an empty name.
    size_t eq = text.find('=');
    if (eq == std::string::npos) {
        result.kind = IniLine::Kind::Other;
        return result;
    }
    result.kind = IniLine::Kind::Entry;
    result.name = trim(std::string_view(text).substr(0, eq));
    result.value = trim(std::string_view(text).substr(eq + 1));
    return result;
}

} // namespace wince::text
