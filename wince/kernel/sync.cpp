// Events, mutexes, waits, critical sections and interlocked operations.
#include <wince/sync.h>
#include <wince/threads.h>
#include <wince/wait_testing.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <type_traits>
#include <vector>

#include <wince/debug.h>
#include <wince/fault.h>

#include "clock.h"
#include "mutex_object.h"
#include "named_xproc.h"
#include "thread_object.h"

using namespace wince::kernel;

namespace wince::kernel {

namespace {
std::mutex& mutexListLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}
std::vector<std::weak_ptr<MutexObject>>& mutexList()
{
    static auto* list = new std::vector<std::weak_ptr<MutexObject>>;
    return *list;
}

// Creates or opens a named object of type T; `make` builds a new one.
template <typename T, typename Make> HANDLE createNamed(LPCWSTR name, Make make)
{
    if (!name || !*name) {
        HANDLE handle = HandleTable::insert(make());
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    std::u16string key(name);
    if (key.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::lock_guard guard(NamedObjects::mutex());
    if (auto existing = NamedObjects::find(key)) {
        auto typed = std::dynamic_pointer_cast<T>(existing);
        if (!typed) {
            // Another kind of object holds the name.
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        HANDLE handle = HandleTable::insert(typed);
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    auto object = make();
    DWORD result = ERROR_SUCCESS;
    if constexpr (std::is_same_v<T, MutexObject>) {
        // Named mutexes are shared with the other processes of the device (named_xproc.h).
        auto claim = xproc::claimMutex(key, object->m_count > 0);
        if (claim.heldElsewhere)
            result = ERROR_ALREADY_EXISTS; // as for an existing mutex, bInitialOwner is ignored
        if (claim.heldElsewhere || (claim.ownership && !claim.owned)) {
            object->m_owner = 0;
            object->m_count = 0;
        }
        object->m_device = claim.ownership;
        object = xproc::holding(object, claim.hold);
    }
    NamedObjects::add(key, object);
    HANDLE handle = HandleTable::insert(object);
    SetLastError(result);
    return handle;
}
} // namespace

void registerMutex(const std::shared_ptr<MutexObject>& mutex)
{
    std::lock_guard guard(mutexListLock());
    auto& list = mutexList();
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& weak) { return weak.expired(); }), list.end());
    list.push_back(mutex);
}

void abandonMutexesOwnedBy(DWORD tid)
{
    std::vector<std::shared_ptr<MutexObject>> live;
    {
        std::lock_guard guard(mutexListLock());
        for (auto& weak : mutexList())
            if (auto mutex = weak.lock())
                live.push_back(mutex);
    }
    bool changed = false;
    {
        std::lock_guard guard(WaitHub::mutex());
        for (auto& mutex : live) {
            if (mutex->m_count > 0 && mutex->m_owner == tid) {
                mutex->m_count = 0;
                mutex->m_owner = 0;
                // A shared mutex keeps the news for its next owner in whichever process.
                if (mutex->m_device)
                    mutex->m_device->giveBack(true);
                else
                    mutex->m_abandoned = true;
                changed = true;
            }
        }
    }
    if (changed)
        WaitHub::notify();
}

} // namespace wince::kernel

// CreateEventW: a named event that exists already is opened (ERROR_ALREADY_EXISTS,
// the initial state ignored); a name held by another kind of object fails.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    if (wince::fault::shouldFail("CreateEventW"))
        return nullptr;
    return createNamed<EventObject>(lpName, [&] { return std::make_shared<EventObject>(bManualReset, bInitialState); });
}

// OpenEventW: ERROR_FILE_NOT_FOUND when no event has that name.
HANDLE OpenEventW(DWORD, BOOL, LPCWSTR lpName)
{
    if (!lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard guard(NamedObjects::mutex());
    auto event = std::dynamic_pointer_cast<EventObject>(NamedObjects::find(lpName));
    if (!event) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return HandleTable::insert(event);
}

// EventModify: EVENT_SET and EVENT_RESET. Deviation: EVENT_PULSE is not supported
// (ERROR_NOT_SUPPORTED and a debug line); other functions fail with
// ERROR_INVALID_PARAMETER.
BOOL EventModify(HANDLE hEvent, DWORD func)
{
    auto event = HandleTable::lookupAs<EventObject>(hEvent);
    if (!event)
        return FALSE;
    switch (func) {
    case EVENT_SET: {
        std::lock_guard guard(WaitHub::mutex());
        event->m_signaled = true;
        break;
    }
    case EVENT_RESET: {
        std::lock_guard guard(WaitHub::mutex());
        event->m_signaled = false;
        return TRUE;
    }
    case EVENT_PULSE:
        // Not supported: a pulse needs the waiters of the moment, which no caller here uses.
        wince::debug::append(u"EventModify: EVENT_PULSE is not supported\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WaitHub::notify();
    return TRUE;
}

// SetEvent, ResetEvent and PulseEvent are EventModify with EVENT_SET, EVENT_RESET and
// EVENT_PULSE, as on CE; PulseEvent therefore fails with ERROR_NOT_SUPPORTED.
BOOL SetEvent(HANDLE hEvent) { return EventModify(hEvent, EVENT_SET); }
BOOL ResetEvent(HANDLE hEvent) { return EventModify(hEvent, EVENT_RESET); }
BOOL PulseEvent(HANDLE hEvent) { return EventModify(hEvent, EVENT_PULSE); }

// CreateMutexW: named mutexes are shared, also with the device's other processes
// (ERROR_ALREADY_EXISTS); bInitialOwner is ignored when the mutex existed already, as on
// Windows.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName)
{
    if (wince::fault::shouldFail("CreateMutexW"))
        return nullptr;
    DWORD tid = GetCurrentThreadId();
    return createNamed<MutexObject>(lpName, [&] {
        auto mutex = std::make_shared<MutexObject>();
        if (bInitialOwner) {
            mutex->m_owner = tid;
            mutex->m_count = 1;
        }
        registerMutex(mutex);
        return mutex;
    });
}

// ReleaseMutex: gives up one level of the calling thread's ownership; the mutex is free
// when the last level goes. ERROR_NOT_OWNER when the caller does not own it.
BOOL ReleaseMutex(HANDLE hMutex)
{
    auto mutex = HandleTable::lookupAs<MutexObject>(hMutex);
    if (!mutex)
        return FALSE;
    DWORD tid = GetCurrentThreadId();
    {
        std::lock_guard guard(WaitHub::mutex());
        if (mutex->m_count == 0 || mutex->m_owner != tid) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        if (--mutex->m_count == 0) {
            mutex->m_owner = 0;
            if (mutex->m_device)
                mutex->m_device->giveBack(false);
        }
    }
    WaitHub::notify();
    return TRUE;
}

// WaitForSingleObject: WaitForMultipleObjects with the one handle.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

namespace {
// Another process's release of a named mutex wakes no thread here, so a wait that involves
// one looks again this often.
constexpr auto OTHER_PROCESSES_POLL = std::chrono::milliseconds(2);

bool ownedAcrossProcesses(const std::shared_ptr<KernelObject>& object)
{
    auto mutex = std::dynamic_pointer_cast<MutexObject>(object);
    return mutex && mutex->m_device;
}
} // namespace

// WaitForMultipleObjects: WAIT_OBJECT_0 + index of the first signalled object (or all
// of them with bWaitAll), WAIT_ABANDONED + index for a mutex whose owner ended (a thread,
// or another process of the device), WAIT_TIMEOUT, or WAIT_FAILED with
// ERROR_INVALID_HANDLE for a bad handle. Deviation: bWaitAll with a named mutex shared
// with other processes is not supported (ERROR_NOT_SUPPORTED and a debug line).
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<KernelObject>> objects;
    bool otherProcesses = false;
    for (DWORD i = 0; i < nCount; ++i) {
        auto object = HandleTable::lookup(lpHandles[i]);
        if (!object || !object->isWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        otherProcesses |= ownedAcrossProcesses(object);
        objects.push_back(std::move(object));
    }
    if (bWaitAll && otherProcesses) {
        // Not supported: taking several objects at once would have to take a shared
        // mutex's ownership before the others are known to be free; no caller here needs it.
        wince::debug::append(u"WaitForMultipleObjects: bWaitAll with a named mutex is not supported\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    const DWORD tid = GetCurrentThreadId();
    const auto deadline = wince::clock::deadlineAfter(dwMilliseconds == INFINITE ? 0 : dwMilliseconds);
    std::optional<BlockedWait> blocked;
    std::unique_lock lock(WaitHub::mutex());
    for (;;) {
        if (bWaitAll) {
            bool all = std::all_of(objects.begin(), objects.end(), [&](auto& o) { return o->signaledFor(tid); });
            if (all) {
                bool abandoned = false;
                for (auto& o : objects)
                    abandoned |= o->acquire(tid);
                lock.unlock();
                WaitHub::notify();
                return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
            }
        } else {
            for (DWORD i = 0; i < nCount; ++i) {
                if (objects[i]->signaledFor(tid)) {
                    bool abandoned = objects[i]->acquire(tid);
                    lock.unlock();
                    WaitHub::notify();
                    return (abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0) + i;
                }
            }
        }
        if (dwMilliseconds == 0)
            return WAIT_TIMEOUT;
        if (!blocked) {
            std::vector<KernelObject*> waitedOn;
            for (auto& o : objects)
                waitedOn.push_back(o.get());
            blocked.emplace(std::move(waitedOn));
        }
        if (otherProcesses) {
            const auto look = std::chrono::steady_clock::now() + OTHER_PROCESSES_POLL;
            if (dwMilliseconds == INFINITE || look < deadline)
                WaitHub::changed().wait_until(lock, look);
            else if (WaitHub::changed().wait_until(lock, deadline) == std::cv_status::timeout)
                dwMilliseconds = 0; // one last look, as below
        } else if (dwMilliseconds == INFINITE)
            WaitHub::changed().wait(lock);
        else if (WaitHub::changed().wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: the state may have changed just as time ran out.
            dwMilliseconds = 0;
        }
    }
}

namespace {
// 0 free, 1 held, 2 held with waiters: an uncontended enter and leave are one atomic
// operation each, and only a contended leave wakes a waiter.
struct CriticalSectionImpl {
    std::atomic<int> state { 0 };
    std::atomic<unsigned> blocked { 0 }; // threads in waitForSection, for tests
};
CriticalSectionImpl* impl(LPCRITICAL_SECTION cs)
{
    return static_cast<CriticalSectionImpl*>(cs->impl);
}
// Other threads read the owner for the recursion check, so it is accessed atomically.
DWORD ownerOf(LPCRITICAL_SECTION cs)
{
    return __atomic_load_n(&cs->OwnerThread, __ATOMIC_RELAXED);
}
void setOwner(LPCRITICAL_SECTION cs, DWORD owner)
{
    __atomic_store_n(&cs->OwnerThread, owner, __ATOMIC_RELAXED);
}
// The caller's id, kept here so that the uncontended enter reads it straight from the
// thread's static block instead of calling out (the library is never loaded late).
thread_local DWORD t_sectionThreadId __attribute__((tls_model("initial-exec"))) = 0;
DWORD sectionThreadId()
{
    if (t_sectionThreadId == 0) [[unlikely]]
        t_sectionThreadId = GetCurrentThreadId();
    return t_sectionThreadId;
}
// Kept out of line so that the uncontended enter stays a leaf without a frame.
// Threads in waitForSection, for tests.
std::atomic<unsigned>& blockedInSections()
{
    static auto* count = new std::atomic<unsigned> { 0 };
    return *count;
}
[[gnu::noinline]] void waitForSection(CriticalSectionImpl& section)
{
    ++section.blocked;
    ++blockedInSections();
    ++BlockedWait::inProcess();
    while (section.state.exchange(2, std::memory_order_acquire) != 0)
        section.state.wait(2, std::memory_order_relaxed);
    --BlockedWait::inProcess();
    --blockedInSections();
    --section.blocked;
}
} // namespace

// InitializeCriticalSection: the section gets a lock of its own, which
// DeleteCriticalSection frees; it cannot fail.
void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    lpCriticalSection->impl = new CriticalSectionImpl;
    lpCriticalSection->OwnerThread = 0;
    lpCriticalSection->LockCount = 0;
}

// DeleteCriticalSection: frees the section's lock. As on Windows, deleting a section that
// is held or waited on is the caller's fault and not checked.
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    delete impl(lpCriticalSection);
    lpCriticalSection->impl = nullptr;
}

// Recursive for the owning thread, as on Windows. Only the holder writes the owner, and
// a thread sees its own id there only while it holds the section.
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    const DWORD tid = sectionThreadId();
    if (ownerOf(lpCriticalSection) == tid) {
        ++lpCriticalSection->LockCount;
        return;
    }
    CriticalSectionImpl& section = *impl(lpCriticalSection);
    int expected = 0;
    if (!section.state.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        waitForSection(section);
    setOwner(lpCriticalSection, tid);
    lpCriticalSection->LockCount = 1;
}

// TryEnterCriticalSection: enters without waiting: TRUE when the section is free or
// already the caller's (the levels are counted as EnterCriticalSection counts them),
// FALSE while another thread holds it.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    const DWORD tid = sectionThreadId();
    if (ownerOf(lpCriticalSection) == tid) {
        ++lpCriticalSection->LockCount;
        return TRUE;
    }
    int expected = 0;
    if (!impl(lpCriticalSection)->state.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        return FALSE;
    setOwner(lpCriticalSection, tid);
    lpCriticalSection->LockCount = 1;
    return TRUE;
}

// As on Windows, leaving a section the caller does not hold is the caller's fault.
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    if (--lpCriticalSection->LockCount != 0)
        return;
    setOwner(lpCriticalSection, 0);
    std::atomic<int>& state = impl(lpCriticalSection)->state;
    if (state.exchange(0, std::memory_order_release) == 2)
        state.notify_one();
}

unsigned wince::wait_testing::blockedWaiters(const CRITICAL_SECTION* section)
{
    return static_cast<const CriticalSectionImpl*>(section->impl)->blocked.load();
}

unsigned wince::wait_testing::blockedInCriticalSections()
{
    return blockedInSections().load();
}

// InterlockedIncrement and InterlockedDecrement return the new value, InterlockedExchange
// and InterlockedExchangeAdd the old one; like every Interlocked call here they are full
// barriers, as on Windows.
LONG InterlockedIncrement(LONG volatile* lpAddend) { return __atomic_add_fetch(lpAddend, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* lpAddend) { return __atomic_sub_fetch(lpAddend, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* Target, LONG Value) { return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST); }
LONG InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) { return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST); }
// InterlockedCompareExchange: stores Exchange when *Destination equals Comperand; returns
// the value it found either way.
LONG InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comperand)
{
    __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return Comperand;
}
// InterlockedExchangePointer and InterlockedCompareExchangePointer: the same on pointers.
PVOID InterlockedExchangePointer(PVOID volatile* Target, PVOID Value) { return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST); }
PVOID InterlockedCompareExchangePointer(PVOID volatile* Destination, PVOID Exchange, PVOID Comperand)
{
    __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return Comperand;
}
