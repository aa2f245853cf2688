// Kernel objects behind handles, the process handle table and the wait hub.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <wince/threads.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wince/errors.h>

namespace wince::kernel {

// Anything a HANDLE can name. Waitable objects answer the wait hub's questions;
// all of their signal state is read and changed with WaitHub::mutex() held.
class KernelObject {
public:
    virtual ~KernelObject() = default;
    virtual const char* typeName() const = 0;

    virtual bool isWaitable() const { return false; }
    // Would a wait by thread `tid` be satisfied now?
    virtual bool signaledFor(DWORD /*tid*/) const { return false; }
    // The wait by `tid` is satisfied: consume the signal (auto-reset, mutex ownership).
    // Returns true when the wait ends as abandoned.
    virtual bool acquire(DWORD /*tid*/) { return false; }
    // Called (without the hub lock) each time a handle to this object is closed,
    // so that blocked operations on other threads can be woken.
    virtual void handleClosed() {}

    // Threads blocked now in a wait on this object or in a call through it; only tests
    // read it (wait_testing.h).
    virtual unsigned blockedWaiters() const { return m_blockedWaiters.load(); }
    std::atomic<unsigned> m_blockedWaiters { 0 };
};

// One lock and one condition for every wait in the process: simple and free of
// lost wake-ups; waiters recheck their objects on every change.
class WaitHub {
public:
    static std::mutex& mutex();
    static std::condition_variable& changed();
    // Call after changing signal state (with or without the lock held).
    static void notify();
};

// Counts the calling thread as blocked on `objects` (and in the process's count) while it
// lives, for tests to observe; atomic, so it may end after the hub lock is let go.
class BlockedWait {
public:
    explicit BlockedWait(std::vector<KernelObject*> objects);
    ~BlockedWait();
    BlockedWait(const BlockedWait&) = delete;
    BlockedWait& operator=(const BlockedWait&) = delete;
    // Threads blocked now in any of the kernel's waits (critical sections included).
    static std::atomic<unsigned>& inProcess();

private:
    std::vector<KernelObject*> m_objects;
};

// Handle values grow and are never reused, so a stale handle cannot reach another object.
class HandleTable {
public:
    static HANDLE insert(std::shared_ptr<KernelObject> object);
    // Null (and ERROR_INVALID_HANDLE) for an unknown or closed handle.
    static std::shared_ptr<KernelObject> lookup(HANDLE handle);
    template <typename T> static std::shared_ptr<T> lookupAs(HANDLE handle)
    {
        auto object = std::dynamic_pointer_cast<T>(lookup(handle));
        if (!object)
            SetLastError(ERROR_INVALID_HANDLE);
        return object;
    }
    static bool close(HANDLE handle);
    static size_t openCount();
};

// Names of events, mutexes and other named objects of one process.
class NamedObjects {
public:
    // The live object of that name, or null.
    static std::shared_ptr<KernelObject> find(const std::u16string& name);
    static void add(const std::u16string& name, const std::shared_ptr<KernelObject>& object);
    // The registry's own lock, held while a caller finds and then adds a name.
    static std::mutex& mutex();
};

} // namespace wince::kernel
