// Held entry points.
#include "holds.h"

namespace kavren {

void Holds::hold(const std::string& entry)
{
    std::lock_guard guard(m_lock);
    m_held.insert(entry);
}

void Holds::release(const std::string& entry)
{
    {
        std::lock_guard guard(m_lock);
        m_held.erase(entry);
    }
    m_released.notify_all();
}

void Holds::releaseAll()
{
    {
        std::lock_guard guard(m_lock);
        m_held.clear();
    }
    m_released.notify_all();
}

int Holds::waiting(const std::string& entry) const
{
    std::lock_guard guard(m_lock);
    auto it = m_waiting.find(entry);
    return it == m_waiting.end() ? 0 : it->second;
}

void Holds::pass(const std::string& entry)
{
    std::unique_lock lock(m_lock);
    if (!m_held.count(entry))
        return;
    ++m_waiting[entry];
    m_released.wait(lock, [&] { return !m_held.count(entry); });
    --m_waiting[entry];
}

} // namespace kavren
