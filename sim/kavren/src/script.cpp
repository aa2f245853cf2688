#include "script.h"

#include "text.h"

namespace kavren {

std::optional<std::string> ValueQueue::take()
{
    if (m_values.empty())
        return std::nullopt;
    std::string value = m_values.front();
    if (m_values.size() > 1)
        m_values.pop_front();
    if (value == "pass")
        return std::nullopt;
    return value;
}

void Script::setResults(const std::string& entry, std::vector<std::string> values)
{
    std::lock_guard guard(m_lock);
    m_results.erase(entry);
    m_results.emplace(entry, ValueQueue(std::move(values)));
}

std::optional<long long> Script::takeResult(const std::string& entry)
{
    std::lock_guard guard(m_lock);
    auto it = m_results.find(entry);
    if (it == m_results.end())
        return std::nullopt;
    auto value = it->second.take();
    if (!value)
        return std::nullopt;
    return parseNumber(*value);
}

void Script::setOutputs(const std::string& entry, std::vector<std::string> values)
{
    std::lock_guard guard(m_lock);
    m_outputs.erase(entry);
    m_outputs.emplace(entry, ValueQueue(std::move(values)));
}

std::optional<std::string> Script::takeOutput(const std::string& entry)
{
    std::lock_guard guard(m_lock);
    auto it = m_outputs.find(entry);
    if (it == m_outputs.end())
        return std::nullopt;
    return it->second.take();
}

void Script::setRecords(const std::string& entry, std::vector<std::string> records)
{
    std::lock_guard guard(m_lock);
    m_records[entry] = std::move(records);
}

std::optional<std::vector<std::string>> Script::records(const std::string& entry) const
{
    std::lock_guard guard(m_lock);
    auto it = m_records.find(entry);
    if (it == m_records.end())
        return std::nullopt;
    return it->second;
}

void Script::setCountSwitch(const std::string& entry, CountSwitch value)
{
    std::lock_guard guard(m_lock);
    m_counts[entry] = value;
}

std::optional<CountSwitch> Script::countSwitch(const std::string& entry) const
{
    std::lock_guard guard(m_lock);
    auto it = m_counts.find(entry);
    if (it == m_counts.end())
        return std::nullopt;
    return it->second;
}

void Script::setUnterminated(const std::string& entry, bool on)
{
    std::lock_guard guard(m_lock);
    if (on)
        m_unterminated[entry] = true;
    else
        m_unterminated.erase(entry);
}

bool Script::unterminated(const std::string& entry) const
{
    std::lock_guard guard(m_lock);
    return m_unterminated.count(entry) != 0;
}

void Script::clear(const std::string& what, const std::string& entry)
{
    std::lock_guard guard(m_lock);
    auto drop = [&](auto& map) {
        if (entry.empty())
            map.clear();
        else
            map.erase(entry);
    };
    if (what == "result" || what == "all")
        drop(m_results);
    if (what == "output" || what == "all") {
        drop(m_outputs);
        drop(m_records);
    }
    if (what == "switch" || what == "all") {
        drop(m_counts);
        drop(m_unterminated);
    }
}

std::vector<std::string> Script::describe() const
{
    std::lock_guard guard(m_lock);
    std::vector<std::string> lines;
    for (const auto& [entry, _] : m_results)
        lines.push_back("result " + entry);
    for (const auto& [entry, _] : m_outputs)
        lines.push_back("output " + entry);
    for (const auto& [entry, records] : m_records)
        lines.push_back("output " + entry + " (" + std::to_string(records.size()) + " records)");
    for (const auto& [entry, s] : m_counts)
        lines.push_back("switch count " + entry + (s.forced ? " forced " + std::to_string(s.count) : "")
            + (s.delta ? " change " + std::to_string(s.delta) : ""));
    for (const auto& [entry, _] : m_unterminated)
        lines.push_back("switch unterminated " + entry);
    return lines;
}

} // namespace kavren
