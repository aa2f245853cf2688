#include "journal.h"

#include <algorithm>

#include "text.h"

namespace kavren {

// "12 0x1004 KAVREN_Connect(addr=06:05:04:03:02:01, service=1) = 0"
// "13 0x1010 callback connect(connected=1, addr=06:05:04:03:02:01, code=1) -> 1"
std::string JournalEntry::line() const
{
    std::string text = std::to_string(sequence) + " " + hex(thread, 4) + (callback ? " callback " : " ") + name + "("
        + arguments + ")";
    if (!result.empty())
        text += (callback ? " -> " : " = ") + result;
    if (!outputs.empty())
        text += " [" + outputs + "]";
    return text;
}

unsigned long Journal::open(bool callback, std::string name, std::string arguments)
{
    JournalEntry entry;
    entry.thread = GetCurrentThreadId();
    entry.callback = callback;
    entry.name = std::move(name);
    entry.arguments = std::move(arguments);
    std::lock_guard guard(m_lock);
    entry.sequence = m_next++;
    m_entries.push_back(std::move(entry));
    if (m_entries.size() > kMaxEntries)
        m_entries.pop_front();
    return m_entries.back().sequence;
}

void Journal::close(unsigned long sequence, std::string result, std::string outputs)
{
    std::lock_guard guard(m_lock);
    // Entries are in sequence order; a cleared journal no longer holds the entry.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), sequence,
        [](const JournalEntry& e, unsigned long s) { return e.sequence < s; });
    if (it != m_entries.end() && it->sequence == sequence) {
        it->result = std::move(result);
        it->outputs = std::move(outputs);
    }
}

std::vector<JournalEntry> Journal::since(unsigned long sequence) const
{
    std::lock_guard guard(m_lock);
    std::vector<JournalEntry> out;
    for (const auto& entry : m_entries)
        if (entry.sequence > sequence)
            out.push_back(entry);
    return out;
}

void Journal::clear()
{
    std::lock_guard guard(m_lock);
    m_entries.clear();
}

} // namespace kavren
