// CreateThread and friends over std::thread; ids and handles come from the platform.
#include <wince/threads.h>

#include <thread>
#include <vector>
#include <unistd.h>

#include <cstdlib>

#include <wince/fault.h>
#include <wince/wait_testing.h>

#include "clock.h"
#include "mutex_object.h"
#include "thread_object.h"

namespace wince::kernel {

namespace {
// Thrown by ExitThread and caught by the thread's trampoline, so destructors run.
struct ThreadExitSignal {
    DWORD code;
};

// Trivially destructible thread-locals only: exit handlers of the main thread still ask
// for its id after a thread-local with a destructor would already be gone.
thread_local ThreadObject* t_current = nullptr;
thread_local DWORD t_id = 0;
thread_local bool t_platformThread = false;

// Objects of threads the platform did not start (the main thread, test threads) live
// until the process ends: their thread has no end the platform could see.
std::mutex& foreignLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}
std::vector<std::shared_ptr<ThreadObject>>& foreignThreads()
{
    static auto* list = new std::vector<std::shared_ptr<ThreadObject>>;
    return *list;
}

// Threads CreateThread started that have not ended yet; only tests read it.
std::atomic<unsigned>& platformThreadsLive()
{
    static auto* count = new std::atomic<unsigned> { 0 };
    return *count;
}

void finishThread(const std::shared_ptr<ThreadObject>& self, DWORD code)
{
    abandonMutexesOwnedBy(self->id());
    {
        std::lock_guard guard(WaitHub::mutex());
        self->m_exitCode = code;
        self->m_finished = true;
    }
    WaitHub::notify();
}
} // namespace

DWORD newThreadId()
{
    static std::atomic<DWORD> next { 0x1000 };
    return next.fetch_add(4);
}

DWORD currentThreadId()
{
    if (t_id == 0)
        t_id = newThreadId();
    return t_id;
}

std::shared_ptr<ThreadObject> currentThreadObject()
{
    if (t_current)
        return t_current->shared_from_this();
    auto object = std::make_shared<ThreadObject>(currentThreadId());
    {
        std::lock_guard guard(foreignLock());
        foreignThreads().push_back(object);
    }
    t_current = object.get();
    return object;
}

namespace {
void trampoline(std::shared_ptr<ThreadObject> self, LPTHREAD_START_ROUTINE start, LPVOID parameter)
{
    t_current = self.get();
    t_id = self->id();
    t_platformThread = true;
    {
        std::unique_lock lock(WaitHub::mutex());
        WaitHub::changed().wait(lock, [&] { return self->m_suspendCount == 0; });
    }
    DWORD code = 0;
    try {
        code = start(parameter);
    } catch (const ThreadExitSignal& exit) {
        code = exit.code;
    }
    finishThread(self, code);
    t_current = nullptr;
    --platformThreadsLive();
}
} // namespace

[[noreturn]] void exitCurrentThread(DWORD code)
{
    if (!t_platformThread)
        std::exit(static_cast<int>(code));
    throw ThreadExitSignal { code };
}

} // namespace wince::kernel

using namespace wince::kernel;

// CreateThread: the thread starts at once unless CREATE_SUSPENDED; its handle is
// signalled when it ends. The stack size is accepted and left to the system.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (wince::fault::shouldFail("CreateThread"))
        return nullptr;
    auto thread = std::make_shared<ThreadObject>(newThreadId());
    thread->m_suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
    HANDLE handle = HandleTable::insert(thread);
    ++platformThreadsLive();
    try {
        std::thread(trampoline, thread, lpStartAddress, lpParameter).detach();
    } catch (const std::system_error&) {
        --platformThreadsLive();
        HandleTable::close(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpThreadId)
        *lpThreadId = thread->id();
    return handle;
}

// ResumeThread: returns the previous suspend count; the thread runs when it reaches 0.
DWORD ResumeThread(HANDLE hThread)
{
    auto thread = HandleTable::lookupAs<ThreadObject>(hThread);
    if (!thread)
        return 0xFFFFFFFFu;
    DWORD previous;
    {
        std::lock_guard guard(WaitHub::mutex());
        previous = thread->m_suspendCount;
        if (thread->m_suspendCount > 0)
            --thread->m_suspendCount;
    }
    WaitHub::notify();
    return previous;
}

// ExitThread: on a platform thread, unwinds to its start and ends it with dwExitCode.
// Deviation: on a thread the platform did not start (the main thread) it ends the process.
void ExitThread(DWORD dwExitCode)
{
    exitCurrentThread(dwExitCode);
}

// GetExitCodeThread: STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    auto thread = HandleTable::lookupAs<ThreadObject>(hThread);
    if (!thread)
        return FALSE;
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(WaitHub::mutex());
    *lpExitCode = thread->m_exitCode;
    return TRUE;
}

// GetCurrentThreadId: the calling thread's id, unique in the process and never 0; a
// thread the platform did not start gets one on its first call.
DWORD GetCurrentThreadId(void)
{
    return currentThreadId();
}

// Pseudo-handles, as on Windows: they name the caller and need no closing.
HANDLE GetCurrentThread(void)
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}

// GetCurrentProcessId: the host process id, by which the device's other processes know
// this one (window handles, run records).
DWORD GetCurrentProcessId(void)
{
    return static_cast<DWORD>(getpid());
}

// GetCurrentProcess: the pseudo-handle -1, as on Windows: it names the calling process
// and needs no closing.
HANDLE GetCurrentProcess(void)
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}

// CE priorities: SetThreadPriority takes the eight levels 0..7, mapped onto 248..255.
BOOL SetThreadPriority(HANDLE hThread, int nPriority)
{
    if (nPriority < THREAD_PRIORITY_TIME_CRITICAL || nPriority > THREAD_PRIORITY_IDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return CeSetThreadPriority(hThread, 248 + nPriority);
}

// GetThreadPriority: the level 0..7 of the CE priorities 248..255; a priority in the
// real-time range below 248 reads as THREAD_PRIORITY_TIME_CRITICAL.
// THREAD_PRIORITY_ERROR_RETURN for a handle that is not a thread.
int GetThreadPriority(HANDLE hThread)
{
    int ce = CeGetThreadPriority(hThread);
    if (ce == THREAD_PRIORITY_ERROR_RETURN)
        return ce;
    if (ce < 248)
        return THREAD_PRIORITY_TIME_CRITICAL; // real-time range reads as the highest level
    return ce - 248;
}

// CeSetThreadPriority: any of the 256 CE priorities, recorded and reported back; the
// host's scheduling is left alone. Out of range: ERROR_INVALID_PARAMETER.
BOOL CeSetThreadPriority(HANDLE hThread, int nPriority)
{
    auto thread = HandleTable::lookupAs<ThreadObject>(hThread);
    if (!thread)
        return FALSE;
    if (nPriority < 0 || nPriority > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    thread->m_priority = nPriority;
    return TRUE;
}

// CeGetThreadPriority: the priority recorded, 251 (THREAD_PRIORITY_NORMAL) until one is
// set; THREAD_PRIORITY_ERROR_RETURN for a handle that is not a thread.
int CeGetThreadPriority(HANDLE hThread)
{
    auto thread = HandleTable::lookupAs<ThreadObject>(hThread);
    if (!thread)
        return THREAD_PRIORITY_ERROR_RETURN;
    return thread->m_priority;
}

// Sleep(0) yields; other values sleep on the platform clock.
void Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_until(wince::clock::deadlineAfter(dwMilliseconds));
}

// GetTickCount: milliseconds on the platform clock (real time times WINCE_TIME_SCALE),
// counted from one minute at the process's start and wrapping as a DWORD.
DWORD GetTickCount(void)
{
    return wince::clock::tickCount();
}

unsigned wince::wait_testing::liveThreads()
{
    return platformThreadsLive().load();
}
