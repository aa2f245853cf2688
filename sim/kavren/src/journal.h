// The journal: every call into the library and every callback it made, in order, with
// the thread it ran on. Tests read it through the control channel.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

namespace kavren {

struct JournalEntry {
    unsigned long sequence = 0;
    DWORD thread = 0;
    bool callback = false;
    std::string name; // the entry point ("KAVREN_Connect") or the callback kind ("connect")
    std::string arguments; // decoded, "addr=06:05:04:03:02:01, service=1"
    std::string result; // empty while the call runs
    std::string outputs; // what the call wrote back, decoded

    std::string line() const;
};

class Journal {
public:
    static constexpr size_t kMaxEntries = 100000;

    // Opens an entry and returns its sequence number.
    unsigned long open(bool callback, std::string name, std::string arguments);
    void close(unsigned long sequence, std::string result, std::string outputs);
    std::vector<JournalEntry> since(unsigned long sequence) const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::deque<JournalEntry> m_entries; // the newest kMaxEntries
    unsigned long m_next = 1;
};

} // namespace kavren
