// Event and mutex kernel objects.
#pragma once

#include "kernel_object.h"

namespace wince::kernel {

class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool initial) : m_manualReset(manualReset), m_signaled(initial) {}
    const char* typeName() const override { return "event"; }
    bool isWaitable() const override { return true; }
    bool signaledFor(DWORD) const override { return m_signaled; }
    bool acquire(DWORD) override
    {
        if (!m_manualReset)
            m_signaled = false;
        return false;
    }
    // Under WaitHub::mutex().
    bool m_manualReset;
    bool m_signaled;
};

class MutexObject : public KernelObject {
public:
    const char* typeName() const override { return "mutex"; }
    bool isWaitable() const override { return true; }
    bool signaledFor(DWORD tid) const override { return m_count == 0 || m_owner == tid; }
    bool acquire(DWORD tid) override
    {
        m_owner = tid;
        ++m_count;
        bool abandoned = m_abandoned;
        m_abandoned = false;
        return abandoned;
    }
    // Under WaitHub::mutex().
    DWORD m_owner = 0;
    DWORD m_count = 0;
    bool m_abandoned = false;
};

// Called when a thread ends: its mutexes become free and their next wait reports WAIT_ABANDONED.
void abandonMutexesOwnedBy(DWORD tid);
void registerMutex(const std::shared_ptr<MutexObject>& mutex);

} // namespace wince::kernel
