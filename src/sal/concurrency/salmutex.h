// SALMutex: the recursive lock of the system-abstraction layer, and its scoped guard.
#pragma once

#include <windows.h>

#include <atomic>

// A recursive lock over a critical section that records its owner and depth, so that
// only the owning thread can release it. A second, non-recursive form waits on a kernel
// event (an automatic-reset event that starts signalled).
class SALMutex {
public:
    SALMutex();
    // The handle form; the mutex owns an automatic-reset event that starts signalled.
    struct HandleForm { };
    explicit SALMutex(HandleForm);
    virtual ~SALMutex();

    SALMutex(const SALMutex&) = delete;
    SALMutex& operator=(const SALMutex&) = delete;

    // FALSE when the mutex is not valid; otherwise waits without time-out.
    BOOL lock();
    // FALSE when not valid, or (critical-section form) when the caller does not hold it.
    BOOL unlock();

    bool isValid() const { return m_valid.load(std::memory_order_relaxed); }
    // Owner thread id and lock depth of the critical-section form (0 when free).
    DWORD ownerThread() const { return m_owner.load(std::memory_order_relaxed); }
    DWORD lockCount() const { return m_count.load(std::memory_order_relaxed); }

private:
    // The tests' observer of threads blocked in lock() (tests/support/salmutex_probe.h).
    friend class SALMutexProbe;

    // Atomic so that the destructor's clearing survives: a destroyed static mutex is
    // still asked at process exit, and answers FALSE.
    std::atomic<bool> m_valid { false };
    BOOL m_useHandle { FALSE };
    union {
        CRITICAL_SECTION m_section;
        HANDLE m_handle; // the handle form keeps its event in the first word
    };
    // Written only by the holder; other threads read them for the owner check, hence atomic.
    std::atomic<DWORD> m_owner { 0 };
    std::atomic<DWORD> m_count { 0 };
};

// Holds a SALMutex for the lifetime of the guard.
class SALMutexLock {
public:
    // Inline: the allocator takes a lock on every allocation and free.
    explicit SALMutexLock(SALMutex* mutex)
        : m_mutex(mutex)
    {
        m_mutex->lock();
    }
    ~SALMutexLock() { m_mutex->unlock(); }

    SALMutexLock(const SALMutexLock&) = delete;
    SALMutexLock& operator=(const SALMutexLock&) = delete;

private:
    SALMutex* m_mutex;
};
