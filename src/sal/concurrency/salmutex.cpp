#include "salmutex.h"

namespace {
// A thread's id never changes; asking the kernel once per thread keeps the heap locks cheap.
// Filled on first use rather than by a dynamic initialiser, which would put a guard
// check in front of every read.
DWORD currentThreadId()
{
    thread_local DWORD id = 0;
    if (id == 0) [[unlikely]]
        id = GetCurrentThreadId();
    return id;
}
} // namespace

SALMutex::SALMutex()
{
    InitializeCriticalSection(&m_section);
    m_valid = true;
}

SALMutex::SALMutex(HandleForm)
{
    m_useHandle = TRUE;
    // Lock consumes the signal, unlock sets it again: an automatic-reset event that
    // starts signalled is a non-recursive lock without owner.
    m_handle = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    m_valid = m_handle != nullptr;
}

SALMutex::~SALMutex()
{
    if (!m_valid)
        return;
    if (m_useHandle)
        CloseHandle(m_handle);
    else
        DeleteCriticalSection(&m_section);
    m_valid = false;
}

BOOL SALMutex::lock()
{
    if (!m_valid)
        return FALSE;
    if (m_useHandle)
        return WaitForSingleObject(m_handle, INFINITE) == WAIT_OBJECT_0;
    EnterCriticalSection(&m_section);
    m_owner.store(m_section.OwnerThread, std::memory_order_relaxed); // set by the enter
    m_count.store(m_count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return TRUE;
}

BOOL SALMutex::unlock()
{
    if (!m_valid)
        return FALSE;
    if (m_useHandle)
        return EventModify(m_handle, EVENT_SET);
    // Only the holder may release: anything else would corrupt the critical section.
    DWORD count = m_count.load(std::memory_order_relaxed);
    if (count == 0 || m_owner.load(std::memory_order_relaxed) != currentThreadId())
        return FALSE;
    m_count.store(--count, std::memory_order_relaxed);
    if (count == 0)
        m_owner.store(0, std::memory_order_relaxed);
    LeaveCriticalSection(&m_section);
    return TRUE;
}
