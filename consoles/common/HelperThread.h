// The thread launcher: starts a routine on a new thread, returns once that thread runs,
// and counts the launched threads that have not ended yet.
#pragma once

#include <windows.h>

// A launched routine; its result is not read.
typedef int (*HELPERTHREADFN)(void* arg);

// One launch, a heap block owned by the new thread once it runs.
struct HelperThreadRecord {
    HELPERTHREADFN fn;
    void* arg;
    HANDLE hThread;  // closed by the new thread; null when the starter had to hand it on
    HANDLE hStarted; // set by the new thread, closed by the starter after its wait
};

// Launched routines that have not returned yet; only under g_helperThreadLock.
extern LONG g_helperThreadCount;
extern CRITICAL_SECTION g_helperThreadLock;

void HelperThreadLockInit();
void HelperThreadLockDelete();
void HelperThreadLockEnter();
void HelperThreadLockLeave();

// The lock's owner among the program's static objects: initialises the lock when built
// and deletes it among the exit handlers.
class CHelperThreadLockOwner {
public:
    CHelperThreadLockOwner() { HelperThreadLockInit(); }
    ~CHelperThreadLockOwner() { HelperThreadLockDelete(); }
    CHelperThreadLockOwner(const CHelperThreadLockOwner&) = delete;
    CHelperThreadLockOwner& operator=(const CHelperThreadLockOwner&) = delete;
};

// The new thread's handle, the caller's to close; null (and nothing left behind) when
// the record, its start event or the thread cannot be made.
HANDLE StartHelperThread(HELPERTHREADFN fn, void* arg);
// Every launched thread runs this with its record; returns 1.
DWORD HelperThreadProc(LPVOID record);
// Returns once every launched routine has returned.
void WaitHelperThreads();
