/*
 * Takes a journal line apart and finds the device addresses in a text. parseJournalLine() eats the
 * line from the left and gives up with nullopt at the first part that does not fit; for example,
 * 12 0x1A callback KAVREN_foo("a)", (1)) = 0 gives the name foo, the arguments "a)", (1) and the
 * rest " = 0". Both functions step over quoted text by the same escape rules, so parentheses or
 * addresses inside it do not count.
 */
#include "journal_line.h"

#include <cctype>
#include <charconv>

namespace soak {

namespace {

bool isHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// "XX:XX:XX:XX:XX:XX" at the start of `text`.
bool isAddress(std::string_view text)
{
    if (text.size() < 17)
        return false;
    for (size_t i = 0; i < 17; ++i) {
        // Colons belong at 2, 5, 8, 11 and 14.
        bool colon = i % 3 == 2;
        if (colon ? text[i] != ':' : !isHex(text[i]))
            return false;
    }
    // A further hexadecimal digit means a longer run, not an address.
    return text.size() == 17 || !isHex(text[17]);
}

} // namespace

std::optional<JournalLine> parseJournalLine(std::string_view line)
{
    JournalLine parsed;
    size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    auto [end, error] = std::from_chars(line.data(), line.data() + space, parsed.sequence);
    // The number has to fill everything up to the space: 12a is refused, and so is a line that
    // starts with a space.
    if (error != std::errc() || end != line.data() + space)
        return std::nullopt;
    line.remove_prefix(space + 1);
    space = line.find(' ');
    if (space == std::string_view::npos || line.substr(0, 2) != "0x")
        return std::nullopt;
    auto [threadEnd, threadError] = std::from_chars(line.data() + 2, line.data() + space, parsed.thread, 16);
    if (threadError != std::errc() || threadEnd != line.data() + space)
        return std::nullopt;
    line.remove_prefix(space + 1);
    if (line.substr(0, 9) == "callback ") {
        parsed.callback = true;
        line.remove_prefix(9);
    }
    size_t open = line.find('(');
    if (open == std::string_view::npos || open == 0)
        return std::nullopt;
    std::string_view name = line.substr(0, open);
    if (name.substr(0, 7) == "KAVREN_")
        name.remove_prefix(7);
    parsed.name = std::string(name);
    // The closing parenthesis at depth 0, outside quoted texts (which escape \" and \\).
    int depth = 0;
    bool quoted = false;
    size_t close = std::string_view::npos;
    for (size_t i = open; i < line.size() && close == std::string_view::npos; ++i) {
        char c = line[i];
        if (quoted) {
            // Skips the escaped character, so that \" does not end the quoted text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            // The first pass counts the opening parenthesis itself, so depth is back at 0 only at
            // its partner.
            close = i;
        }
    }
    if (close == std::string_view::npos)
        return std::nullopt;
    parsed.arguments = std::string(line.substr(open + 1, close - open - 1));
    std::string_view rest = line.substr(close + 1);
    // A line with neither marker still parses, as not finished.
    parsed.finished = rest.substr(0, 3) == " = " || rest.substr(0, 4) == " -> ";
    parsed.rest = std::string(rest);
    return parsed;
}

std::vector<std::string> addressesIn(std::string_view text)
{
    std::vector<std::string> found;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
            continue;
        }
        // Keeps a longer word that merely ends in addr= from matching.
        bool wordStart = i == 0 || text[i - 1] == ' ' || text[i - 1] == '[' || text[i - 1] == ',';
        if (wordStart && text.substr(i, 5) == "addr=" && isAddress(text.substr(i + 5))) {
            std::string address(text.substr(i + 5, 17));
            // One case for all, so that the same address always compares equal.
            for (char& ch : address)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            found.push_back(address);
            // With the loop's own step this moves 22 on, just past addr= and the 17 characters.
            i += 5 + 16;
        }
    }
    return found;
}

} // namespace soak
