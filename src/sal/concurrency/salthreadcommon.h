// The concurrency classes of the system-abstraction layer: SALCondVar, SALThread, and the
// SAL trace (a serialised formatter for diagnostic records with per-category masks).
#pragma once

#include "salmutex.h"

#include <windows.h>

#include <atomic>

// A condition variable over kernel events: each waiter parks on an automatic-reset event
// of its own, queued in FIFO order; a signal wakes the oldest waiter only (no broadcast).
class SALCondVar {
public:
    SALCondVar();
    virtual ~SALCondVar();

    SALCondVar(const SALCondVar&) = delete;
    SALCondVar& operator=(const SALCondVar&) = delete;

    // Releases one level of `mutex` (held by the caller) while waiting, and takes it again
    // before returning. TRUE when signalled, FALSE on time-out, failure or when not valid.
    BOOL wait(SALMutex* mutex, DWORD timeoutMs = INFINITE);
    // Wakes the oldest waiter; with nobody waiting the signal is lost. FALSE when not valid.
    BOOL signal();

    // Threads queued in wait() now, and idle events kept for the next waiters.
    int waiterCount();
    int spareCount();

private:
    struct Waiter {
        Waiter* next;
        HANDLE event;
    };

    HANDLE takeEvent();
    void recycleEvent(HANDLE event);
    bool unlink(Waiter* waiter);

    CRITICAL_SECTION m_lock;
    Waiter* m_head { nullptr };
    Waiter* m_tail { nullptr };
    HANDLE m_spare[2] {};
    int m_spareCount { 0 };
    bool m_valid { false };
};

// A thread whose body a derived class supplies. start() runs execute() on a new thread and
// returns once that thread runs; stop() asks the body to end (it polls stopRequested())
// and, with wait, joins it. The request is never withdrawn: a body started after a stop
// sees it at once. A derived class must stop its thread in its own destructor: by the
// time the base destructor runs, the derived part the body uses is gone.
class SALThread {
public:
    virtual ~SALThread();

    SALThread(const SALThread&) = delete;
    SALThread& operator=(const SALThread&) = delete;

    // FALSE when the thread runs already or cannot be created. An ended thread that was
    // never joined is joined first.
    virtual BOOL start();
    virtual DWORD getTag();
    // Sets stopRequested; with wait, also waits for the body to end and joins the thread.
    virtual BOOL stop(BOOL wait);

    // SetThreadPriority with the mapped level.
    BOOL setPriority();
    // SAL levels 1 to 7 to platform priorities: 1->0, 2->1, 3->2, 5->4, 6->5, 7->7, else 3.
    static int platformPriority(int level);

    bool isRunning();
    DWORD threadId() const { return m_threadId; }

protected:
    SALThread(DWORD firstWord, DWORD tag, int priority);

    // The thread body; returns when it sees stopRequested() (or its own reason to end).
    virtual void execute() = 0;

    bool stopRequested() const { return m_stopRequested.load(std::memory_order_relaxed); }
    void requestStop() { m_stopRequested.store(true, std::memory_order_relaxed); }
    DWORD firstWord() const { return m_firstWord; }

private:
    static DWORD threadEntry(void* parameter);

    DWORD m_firstWord;
    DWORD m_tag;
    int m_priority;
    HANDLE m_thread { nullptr };
    DWORD m_threadId { 0 };
    bool m_running { false };
    std::atomic<bool> m_stopRequested { false };
    SALCondVar m_condition;
    SALMutex m_mutex;
};

// ---- SAL trace ----------------------------------------------------------------------
// A record is always the pair SALTraceBegin(__FILE__, __LINE__) then SALTrace(...): the
// first takes the trace lock and records the location, the second formats the record when
// g_salTraceMasks[category] & mask is not 0 and releases the lock in every case.

inline constexpr int SAL_TRACE_CATEGORIES = 16;
inline constexpr int SAL_TRACE_LINE_BYTES = 1024;

typedef void (*SALTraceOutputFn)(const char* line);

// Where finished lines go; SALTraceWriteStdout at load.
extern SALTraceOutputFn g_salTraceOutput;
// Enable masks by category, all 0 at load (nothing is written).
extern DWORD g_salTraceMasks[SAL_TRACE_CATEGORIES];
// Text in front of every record, empty at load.
extern const char* g_salTracePrefix;
// A name shown instead of the thread id; cleared by every SALTraceBegin.
extern const char* g_salTraceThreadName;

void SALTraceLock();
void SALTraceUnlock();
void SALTraceBegin(const char* file, int line);
void SALTrace(int category, DWORD mask, const char* format, ...);
// fputs to the process's standard output, then fflush.
void SALTraceWriteStdout(const char* line);
