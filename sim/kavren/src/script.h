// What tests script: results and outputs of entry points (a value or a queue of values)
// and the misbehaviour switches.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kavren {

// A queue of scripted values: each call takes the next; the last one stays in effect.
// The value "pass" lets that call behave as if nothing were scripted.
class ValueQueue {
public:
    explicit ValueQueue(std::vector<std::string> values)
        : m_values(values.begin(), values.end())
    {
    }
    std::optional<std::string> take();

private:
    std::deque<std::string> m_values;
};

// Misbehaviour of a two-call array fetch.
struct CountSwitch {
    bool forced = false; // report `count` in both calls, whatever the records
    long long count = 0;
    long long delta = 0; // the second call finds this many records more (or fewer)
};

class Script {
public:
    void setResults(const std::string& entry, std::vector<std::string> values);
    std::optional<long long> takeResult(const std::string& entry);
    void setOutputs(const std::string& entry, std::vector<std::string> values);
    std::optional<std::string> takeOutput(const std::string& entry);
    // The records of an array entry point, replacing what the world holds.
    void setRecords(const std::string& entry, std::vector<std::string> records);
    std::optional<std::vector<std::string>> records(const std::string& entry) const;

    void setCountSwitch(const std::string& entry, CountSwitch value);
    std::optional<CountSwitch> countSwitch(const std::string& entry) const;
    void setUnterminated(const std::string& entry, bool on);
    bool unterminated(const std::string& entry) const;

    // `what`: "result", "output", "switch" or "all"; `entry` empty for every entry point.
    void clear(const std::string& what, const std::string& entry);
    std::vector<std::string> describe() const;

private:
    mutable std::mutex m_lock;
    std::map<std::string, ValueQueue> m_results;
    std::map<std::string, ValueQueue> m_outputs;
    std::map<std::string, std::vector<std::string>> m_records;
    std::map<std::string, CountSwitch> m_counts;
    std::map<std::string, bool> m_unterminated;
};

} // namespace kavren
