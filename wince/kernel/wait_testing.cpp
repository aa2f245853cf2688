// The counts of blocked waits that tests observe (a critical section's are in sync.cpp).
#include <wince/wait_testing.h>

#include <thread>

#include "clock.h"
#include "kernel_object.h"

namespace wince::kernel {

BlockedWait::BlockedWait(std::vector<KernelObject*> objects) : m_objects(std::move(objects))
{
    for (KernelObject* object : m_objects)
        ++object->m_blockedWaiters;
    ++inProcess();
}

BlockedWait::~BlockedWait()
{
    for (KernelObject* object : m_objects)
        --object->m_blockedWaiters;
    --inProcess();
}

std::atomic<unsigned>& BlockedWait::inProcess()
{
    static auto* count = new std::atomic<unsigned> { 0 };
    return *count;
}

} // namespace wince::kernel

namespace wince::wait_testing {

namespace {
// The counts change without a signal anyone could wait on, so they are polled.
template <typename Count> bool pollUntil(unsigned count, DWORD timeoutMs, Count current)
{
    const auto deadline = clock::deadlineAfter(timeoutMs);
    while (current() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return current() >= count;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

unsigned blockedWaiters(HANDLE handle)
{
    auto object = kernel::HandleTable::lookup(handle);
    return object ? object->blockedWaiters() : 0;
}

unsigned blockedWaiters()
{
    return kernel::BlockedWait::inProcess().load();
}

bool waitForBlockedWaiters(HANDLE handle, unsigned count, DWORD timeoutMs)
{
    return pollUntil(count, timeoutMs, [&] { return blockedWaiters(handle); });
}

bool waitForBlockedWaiters(const CRITICAL_SECTION* section, unsigned count, DWORD timeoutMs)
{
    return pollUntil(count, timeoutMs, [&] { return blockedWaiters(section); });
}

bool waitForBlockedWaiters(unsigned count, DWORD timeoutMs)
{
    return pollUntil(count, timeoutMs, [] { return blockedWaiters(); });
}

} // namespace wince::wait_testing
