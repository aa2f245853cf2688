// The thread launcher.
#include "HelperThread.h"

#include <cstdlib>

LONG g_helperThreadCount = 0;
CRITICAL_SECTION g_helperThreadLock;

namespace {
const WCHAR kThreadCloseEvent[] = u"THREAD_CLOSE_EVENT";

void addToCount(LONG delta)
{
    HelperThreadLockEnter();
    g_helperThreadCount += delta;
    HelperThreadLockLeave();
}
} // namespace

void HelperThreadLockInit()
{
    InitializeCriticalSection(&g_helperThreadLock);
}

void HelperThreadLockDelete()
{
    DeleteCriticalSection(&g_helperThreadLock);
}

void HelperThreadLockEnter()
{
    EnterCriticalSection(&g_helperThreadLock);
}

void HelperThreadLockLeave()
{
    LeaveCriticalSection(&g_helperThreadLock);
}

HANDLE StartHelperThread(HELPERTHREADFN fn, void* arg)
{
    auto* record = static_cast<HelperThreadRecord*>(std::malloc(sizeof(HelperThreadRecord)));
    if (!record)
        return nullptr;
    record->fn = fn;
    record->arg = arg;
    record->hThread = nullptr;
    record->hStarted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!record->hStarted) {
        std::free(record);
        return nullptr;
    }
    HANDLE hStarted = record->hStarted;
    // Counted before the thread exists, so a waiter never sees 0 while it can still run.
    addToCount(1);
    // Suspended until the record is complete: the thread frees it when its routine returns.
    HANDLE hThread = CreateThread(nullptr, 0, HelperThreadProc, record, CREATE_SUSPENDED, nullptr);
    if (!hThread) {
        CloseHandle(hStarted);
        std::free(record);
        addToCount(-1);
        return nullptr;
    }
    // The record keeps a handle of its own, which the thread closes; without one the
    // thread closes nothing and the caller still gets the original.
    HANDLE hMine = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), hThread, GetCurrentProcess(), &hMine, 0, FALSE, DUPLICATE_SAME_ACCESS))
        record->hThread = hMine;
    ResumeThread(hThread);
    WaitForSingleObject(hStarted, INFINITE);
    CloseHandle(hStarted);
    return hThread;
}

DWORD HelperThreadProc(LPVOID param)
{
    auto* record = static_cast<HelperThreadRecord*>(param);
    SetEvent(record->hStarted);
    record->fn(record->arg);
    if (record->hThread)
        CloseHandle(record->hThread);
    std::free(record);
    addToCount(-1);
    // Only a waiter keeps the event in existence; without one nothing is set.
    if (HANDLE hClosed = OpenEventW(EVENT_ALL_ACCESS, FALSE, kThreadCloseEvent)) {
        SetEvent(hClosed);
        CloseHandle(hClosed);
    }
    return 1;
}

void WaitHelperThreads()
{
    // Made before the count is first read: an ending between the read and the wait
    // leaves the event set.
    HANDLE hClosed = CreateEventW(nullptr, FALSE, FALSE, kThreadCloseEvent);
    for (;;) {
        HelperThreadLockEnter();
        LONG running = g_helperThreadCount;
        HelperThreadLockLeave();
        if (running == 0)
            break;
        if (hClosed)
            WaitForSingleObject(hClosed, INFINITE);
        else
            Sleep(10); // no event to wait on: look again shortly
    }
    if (hClosed)
        CloseHandle(hClosed);
}
