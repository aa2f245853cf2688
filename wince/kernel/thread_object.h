// The kernel object behind a thread handle.
#pragma once

#include <atomic>
#include <memory>

#include "kernel_object.h"

namespace wince::kernel {

class ThreadObject : public KernelObject, public std::enable_shared_from_this<ThreadObject> {
public:
    explicit ThreadObject(DWORD id) : m_id(id) {}
    const char* typeName() const override { return "thread"; }
    bool isWaitable() const override { return true; }
    bool signaledFor(DWORD) const override { return m_finished; }

    DWORD id() const { return m_id; }
    // Under WaitHub::mutex().
    bool m_finished = false;
    DWORD m_exitCode = STILL_ACTIVE_CODE;
    DWORD m_suspendCount = 0;
    std::atomic<int> m_priority { 251 }; // CE priority 251 == THREAD_PRIORITY_NORMAL

    static constexpr DWORD STILL_ACTIVE_CODE = 0x103;

private:
    DWORD m_id;
};

// The calling thread's object; threads the platform did not start get one on first use.
std::shared_ptr<ThreadObject> currentThreadObject();
// The calling thread's id: a plain thread-local, usable even while exit handlers run.
DWORD currentThreadId();
DWORD newThreadId();

} // namespace wince::kernel
