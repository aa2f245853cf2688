/*
 * Keeps the latest actions of a run as numbered lines and turns arbitrary bytes into printable
 * text. add() starts a line and outcome() extends the newest one, so an outcome has to follow its
 * action before the next add(). The echo stream, if given, also shows the lines that have since
 * been dropped.
 */
#include "action_log.h"

#include <cstdio>

namespace soak {

void ActionLog::add(const std::string& kind, const std::string& text)
{
    ++m_count;
    ++m_tally[kind];
    std::string line = "#" + std::to_string(m_count) + " " + text;
    if (m_echo)
        *m_echo << line << std::endl;
    m_last.push_back(std::move(line));
    if (m_last.size() > m_keep)
        m_last.pop_front();
}

void ActionLog::outcome(const std::string& text)
{
    // Empty before the first add(), and also with m_keep at 0, where add() drops its own line at
    // once.
    if (m_last.empty())
        return;
    m_last.back() += " -> " + text;
    if (m_echo)
        *m_echo << "    -> " << text << std::endl;
}

void ActionLog::print(std::ostream& out) const
{
    for (const auto& line : m_last)
        out << "  " << line << "\n";
}

std::string shown(std::string_view text, size_t max)
{
    std::string out = "\"";
    size_t i = 0;
    for (; i < text.size() && i < max; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\b') {
            out += "\\b";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // Backslash, x, two digits and the terminator: five characters.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    // Not inside a UTF-8 sequence.
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        out += text[i++];
    out += "\"";
    // The size is that of the whole text in bytes, before escaping.
    if (i < text.size())
        out += "...(" + std::to_string(text.size()) + " bytes)";
    return out;
}

} // namespace soak
