// The stack's lock and state.
#include "StackState.h"

namespace {

struct StackState {
    CRITICAL_SECTION lock;
    BOOL bRunning = FALSE;
    BOOL bOpen = FALSE;
    StackState() { InitializeCriticalSection(&lock); }
};

// Never destroyed: a thread may still stop the stack while the exit handlers run.
StackState& state()
{
    static StackState* s = new StackState;
    return *s;
}

} // namespace

CStackLock::CStackLock()
{
    EnterCriticalSection(&state().lock);
}

CStackLock::~CStackLock()
{
    LeaveCriticalSection(&state().lock);
}

BOOL CStackLock::IsRunning() const
{
    return state().bRunning;
}

void CStackLock::SetRunning(BOOL bRunning)
{
    state().bRunning = bRunning;
}

BOOL CStackLock::IsOpen() const
{
    return state().bOpen;
}

void CStackLock::SetOpen(BOOL bOpen)
{
    state().bOpen = bOpen;
}
