#include "ini_text.h"

#include <vector>

namespace test_root {

namespace {

bool sameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The text as lines without their ends, and the end the text uses (CR LF or LF).
struct Lines {
    std::vector<std::string> lines;
    std::string end = "\n";
};

Lines split(std::string_view text)
{
    Lines out;
    if (text.find("\r\n") != std::string_view::npos)
        out.end = "\r\n";
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos)
            stop = text.size();
        std::string_view line = text.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.lines.emplace_back(line);
        start = stop + 1;
    }
    return out;
}

std::string join(const Lines& text)
{
    std::string out;
    for (const std::string& line : text.lines)
        out += line + text.end;
    return out;
}

bool isHeader(std::string_view line)
{
    line = trimmed(line);
    return !line.empty() && line.front() == '[';
}

bool isHeaderOf(std::string_view line, std::string_view section)
{
    line = trimmed(line);
    return line.size() >= 2 && line.front() == '[' && line.back() == ']'
        && sameLetters(trimmed(line.substr(1, line.size() - 2)), section);
}

// The lines of `section`: [first, end) after its header; first == 0 when it is missing.
struct Span {
    size_t first = 0;
    size_t end = 0;
};

Span find(const Lines& text, std::string_view section)
{
    for (size_t i = 0; i < text.lines.size(); ++i) {
        if (!isHeaderOf(text.lines[i], section))
            continue;
        size_t end = i + 1;
        while (end < text.lines.size() && !isHeader(text.lines[end]))
            ++end;
        return { i + 1, end };
    }
    return {};
}

// Where a new line of the section goes: after its last line that is not blank.
size_t insertionPoint(const Lines& text, Span span)
{
    size_t at = span.end;
    while (at > span.first && trimmed(text.lines[at - 1]).empty())
        --at;
    return at;
}

void append(Lines& text, std::string_view section, const std::vector<std::string>& lines)
{
    text.lines.push_back("[" + std::string(section) + "]");
    text.lines.insert(text.lines.end(), lines.begin(), lines.end());
}

} // namespace

std::string withLine(std::string_view original, std::string_view section, std::string_view name, std::string_view line)
{
    Lines text = split(original);
    const Span span = find(text, section);
    if (span.first == 0) {
        append(text, section, { std::string(line) });
        return join(text);
    }
    for (size_t i = span.first; i < span.end; ++i) {
        std::string_view candidate = trimmed(text.lines[i]);
        if (candidate.empty() || candidate.front() == ';' || candidate.front() == '#')
            continue;
        const size_t equals = candidate.find('=');
        if (equals != std::string_view::npos && sameLetters(trimmed(candidate.substr(0, equals)), name)) {
            text.lines[i] = line;
            return join(text);
        }
    }
    text.lines.insert(text.lines.begin() + static_cast<long>(insertionPoint(text, span)), std::string(line));
    return join(text);
}

std::string withSection(std::string_view original, std::string_view section, std::string_view lines)
{
    Lines text = split(original);
    const std::vector<std::string> body = split(lines).lines;
    const Span span = find(text, section);
    if (span.first == 0) {
        append(text, section, body);
        return join(text);
    }
    const size_t keep = insertionPoint(text, span); // blank lines between sections stay
    text.lines.erase(text.lines.begin() + static_cast<long>(span.first), text.lines.begin() + static_cast<long>(keep));
    text.lines.insert(text.lines.begin() + static_cast<long>(span.first), body.begin(), body.end());
    return join(text);
}

} // namespace test_root
