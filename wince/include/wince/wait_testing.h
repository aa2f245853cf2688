// Test-only observation of blocked waits and live threads (never for product code): a test
// sees that another thread is blocked by now, or that no thread is left that could still
// act, instead of sleeping and hoping so. Counts are of this process
// and of the moment. Time-outs are in platform milliseconds (see WINCE_TIME_SCALE).
#pragma once

#include <wince/sync.h>

namespace wince::wait_testing {
// Threads blocked now in WaitForSingleObject/WaitForMultipleObjects on the object behind
// `handle`, in ReadMsgQueue/WriteMsgQueue through it, or in ReadFile/WaitCommEvent on the
// serial port it names; 0 for a handle that is not open.
unsigned blockedWaiters(HANDLE handle);
// Threads blocked now in EnterCriticalSection on `section`.
unsigned blockedWaiters(const CRITICAL_SECTION* section);
// Threads blocked now in any of the waits above, and those of them entering a critical section.
unsigned blockedWaiters();
unsigned blockedInCriticalSections();

// True once at least `count` threads are blocked as above, false when `timeoutMs` passes first.
bool waitForBlockedWaiters(HANDLE handle, unsigned count, DWORD timeoutMs);
bool waitForBlockedWaiters(const CRITICAL_SECTION* section, unsigned count, DWORD timeoutMs);
bool waitForBlockedWaiters(unsigned count, DWORD timeoutMs);

// Threads CreateThread started (suspended ones too) that have not ended yet.
unsigned liveThreads();
} // namespace wince::wait_testing
