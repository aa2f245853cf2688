// A thread of the library: callbacks reach the consoles only from threads like this one,
// never from the thread that called into the library.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <windows.h>

namespace kavren {

// Lets the control channel wait until a delivered callback has returned.
class Completion {
public:
    void finish(std::string outcome);
    // False when `realMs` real milliseconds passed first.
    bool wait(unsigned realMs, std::string* outcome);

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    std::string m_outcome;
};

class LibraryThread {
public:
    explicit LibraryThread(std::string name);
    LibraryThread(const LibraryThread&) = delete;
    LibraryThread& operator=(const LibraryThread&) = delete;

    // Runs `task` on this thread `delayMs` platform milliseconds from now, but never before
    // a task posted earlier: a thread's events keep their order, as a stack's event queue
    // does. `tag` groups tasks for cancel().
    void post(std::function<void()> task, DWORD delayMs = 0, int tag = 0);
    // Drops the pending tasks of `tag`; returns how many. The task running now, if it is
    // of `tag`, is marked cancelled (see runningTaskCancelled).
    int cancel(int tag);
    void cancelAll();
    // True on this thread while the task it runs was cancelled after the thread took it
    // up: what it has still to deliver belongs to a state that is gone.
    bool runningTaskCancelled() const;
    // True when called on this thread.
    bool isCurrent() const;
    DWORD id() const;
    const std::string& name() const { return m_name; }

private:
    struct Task {
        std::function<void()> run;
        int tag;
    };
    // The task taken from the queue and not yet finished.
    struct Running {
        bool busy = false;
        int tag = 0;
        bool cancelled = false;
    };
    static DWORD entry(LPVOID self);
    void loop();
    unsigned long long now(); // the platform clock, widened past GetTickCount's wrap

    std::string m_name;
    mutable std::mutex m_lock;
    std::map<std::pair<unsigned long long, unsigned long long>, Task> m_tasks; // (due, order)
    unsigned long long m_order = 0;
    unsigned long long m_lastDue = 0;
    Running m_running;
    DWORD m_lastTick = 0;
    unsigned long long m_clock = 0;
    bool m_clockStarted = false;
    HANDLE m_wake = nullptr;
    HANDLE m_thread = nullptr;
    DWORD m_id = 0;
};

} // namespace kavren
