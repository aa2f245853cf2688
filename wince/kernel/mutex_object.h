// Event and mutex kernel objects.
#pragma once

#include "kernel_object.h"
#include "named_xproc.h"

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
    // Free for this process's threads only while no other process owns it: a named mutex
    // takes its ownership among the device's processes as soon as it is found free, and
    // the wait that asked acquires it at once.
    bool signaledFor(DWORD tid) const override
    {
        if (m_count > 0)
            return m_owner == tid;
        return !m_device || m_device->tryTake();
    }
    bool acquire(DWORD tid) override
    {
        m_owner = tid;
        bool abandoned = m_abandoned;
        m_abandoned = false;
        if (++m_count == 1 && m_device)
            abandoned |= m_device->recordOwner();
        return abandoned;
    }
    // Under WaitHub::mutex().
    DWORD m_owner = 0;
    DWORD m_count = 0;
    bool m_abandoned = false;
    // Named mutexes: the ownership among the device's processes (null for unnamed ones, or
    // when the run folder cannot be used). Set before the mutex has a handle.
    std::shared_ptr<xproc::Ownership> m_device;
};

// Called when a thread ends: its mutexes become free and their next wait reports WAIT_ABANDONED.
void abandonMutexesOwnedBy(DWORD tid);
void registerMutex(const std::shared_ptr<MutexObject>& mutex);

} // namespace wince::kernel
