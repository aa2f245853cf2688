#include "library_thread.h"

#include <algorithm>
#include <chrono>

#include <wince/debug.h>

namespace kavren {

void Completion::finish(std::string outcome)
{
    std::lock_guard guard(m_lock);
    m_finished = true;
    m_outcome = std::move(outcome);
    m_done.notify_all();
}

bool Completion::wait(unsigned realMs, std::string* outcome)
{
    std::unique_lock lock(m_lock);
    if (!m_done.wait_for(lock, std::chrono::milliseconds(realMs), [&] { return m_finished; }))
        return false;
    if (outcome)
        *outcome = m_outcome;
    return true;
}

LibraryThread::LibraryThread(std::string name)
    : m_name(std::move(name))
{
}

unsigned long long LibraryThread::now()
{
    DWORD tick = GetTickCount();
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_lastTick = tick;
    }
    m_clock += static_cast<DWORD>(tick - m_lastTick);
    m_lastTick = tick;
    return m_clock;
}

void LibraryThread::post(std::function<void()> task, DWORD delayMs, int tag)
{
    std::lock_guard guard(m_lock);
    if (!m_thread) {
        m_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_thread = CreateThread(nullptr, 0, &LibraryThread::entry, this, 0, &m_id);
        if (!m_wake || !m_thread) {
            wince::debug::append(u"KAVREN: cannot start a library thread\r\n");
            return;
        }
    }
    m_lastDue = std::max(m_lastDue, now() + delayMs);
    m_tasks.emplace(std::make_pair(m_lastDue, m_order++), Task { std::move(task), tag });
    SetEvent(m_wake);
}

int LibraryThread::cancel(int tag)
{
    std::lock_guard guard(m_lock);
    int dropped = 0;
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if (it->second.tag == tag) {
            it = m_tasks.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    // Later tasks need not wait behind what was dropped.
    m_lastDue = m_tasks.empty() ? 0 : m_tasks.rbegin()->first.first;
    if (m_running.busy && m_running.tag == tag)
        m_running.cancelled = true;
    return dropped;
}

void LibraryThread::cancelAll()
{
    std::lock_guard guard(m_lock);
    m_tasks.clear();
    m_lastDue = 0;
    if (m_running.busy)
        m_running.cancelled = true;
}

bool LibraryThread::runningTaskCancelled() const
{
    std::lock_guard guard(m_lock);
    return m_running.busy && m_running.cancelled && m_thread && GetCurrentThreadId() == m_id;
}

bool LibraryThread::isCurrent() const
{
    std::lock_guard guard(m_lock);
    return m_thread && GetCurrentThreadId() == m_id;
}

DWORD LibraryThread::id() const
{
    std::lock_guard guard(m_lock);
    return m_id;
}

DWORD LibraryThread::entry(LPVOID self)
{
    static_cast<LibraryThread*>(self)->loop();
    return 0;
}

// The thread lives as long as the process: the library is never unmapped, and a console
// may still be inside a callback when it frees the library.
void LibraryThread::loop()
{
    for (;;) {
        std::function<void()> task;
        DWORD timeout = INFINITE;
        {
            std::lock_guard guard(m_lock);
            if (!m_tasks.empty()) {
                auto first = m_tasks.begin();
                unsigned long long current = now();
                if (first->first.first <= current) {
                    task = std::move(first->second.run);
                    m_running = Running { true, first->second.tag, false };
                    m_tasks.erase(first);
                } else {
                    timeout = static_cast<DWORD>(first->first.first - current);
                }
            }
        }
        if (task) {
            task();
            std::lock_guard guard(m_lock);
            m_running = Running {};
        } else {
            WaitForSingleObject(m_wake, timeout);
        }
    }
}

} // namespace kavren
