// The actions of a run, numbered, of which the last few are kept to be printed with a
// failure. An action is recorded before it is performed, so that the one a program
// stops at is in the log.
#pragma once

#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace soak {

class ActionLog {
public:
    explicit ActionLog(size_t keep, std::ostream* echo = nullptr) : m_keep(keep), m_echo(echo) {}

    // Records action number count() + 1 of `kind` (for the tally), as `text`.
    void add(const std::string& kind, const std::string& text);
    // What came of the last action ("refused: ...").
    void outcome(const std::string& text);
    size_t count() const { return m_count; }
    const std::map<std::string, size_t>& tally() const { return m_tally; }
    // The kept actions, oldest first, one a line.
    void print(std::ostream& out) const;

private:
    size_t m_keep;
    std::ostream* m_echo;
    size_t m_count = 0;
    std::deque<std::string> m_last;
    std::map<std::string, size_t> m_tally;
};

// A text as the log shows it: quoted, control characters escaped, cut after `max` bytes
// with its length.
std::string shown(std::string_view text, size_t max = 48);

} // namespace soak
