// MsgWaitForMultipleObjects: a kernel wait that also ends when input reaches the
// thread's message queue. The queue keeps one manual-reset event per thread; while the
// thread waits, whoever queues input of a kind it waits for sets that event, which the
// kernel wait holds as its last object.
#include "window.h"

#include <algorithm>
#include <vector>

namespace wince::user {

DWORD inputKindOf(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return QS_KEY;
    case WM_MOUSEMOVE:
        return QS_MOUSEMOVE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return QS_MOUSEBUTTON;
    case WM_TIMER:
        return QS_TIMER;
    case WM_PAINT:
        return QS_PAINT;
    default:
        return QS_POSTMESSAGE;
    }
}

void wakeForInput(ThreadQueue& queue, DWORD kind)
{
    if ((queue.wakeMask & kind) && queue.wakeEvent)
        SetEvent(queue.wakeEvent);
}

namespace {

// Input of a kind in `mask` waits in the queue. Under the lock.
bool inputWaiting(const ThreadQueue& queue, DWORD mask)
{
    if ((mask & QS_SENDMESSAGE) && !queue.incoming.empty())
        return true;
    if ((mask & QS_POSTMESSAGE) && queue.quit)
        return true;
    return std::any_of(queue.posted.begin(), queue.posted.end(),
                       [&](const MSG& msg) { return (inputKindOf(msg.message) & mask) != 0; });
}

} // namespace
} // namespace wince::user

using namespace wince::user;

// MsgWaitForMultipleObjects: waits until one of the objects is signalled (WAIT_OBJECT_0 +
// its index, WAIT_ABANDONED + index for an abandoned mutex), or until the calling
// thread's queue holds input of a kind in dwWakeMask (WAIT_OBJECT_0 + nCount), or
// WAIT_TIMEOUT. Nothing is retrieved or handled: the caller pumps with PeekMessageW, so a
// message sent by another thread waits for that (QS_SENDMESSAGE wakes the wait for it).
// Key messages count as QS_KEY, mouse moves as QS_MOUSEMOVE, buttons as QS_MOUSEBUTTON,
// WM_TIMER and WM_PAINT as theirs, every other posted message and WM_QUIT as
// QS_POSTMESSAGE. nCount may be 0 (pHandles then may be null) and at most
// MAXIMUM_WAIT_OBJECTS - 1. As on Windows CE, fWaitAll must be FALSE (TRUE fails with
// ERROR_NOT_SUPPORTED and a debug line). Deviation from desktop Windows, as with its
// MWMO_INPUTAVAILABLE: input already waiting in the queue wakes the wait, not only input
// that arrived since the queue was last read.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask)
{
    if (fWaitAll) {
        wince::debug::append(u"MsgWaitForMultipleObjects: fWaitAll is not supported (Windows CE)\r\n");
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount && !pHandles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    if (!queue->wakeEvent) {
        // Only this thread makes it; the queue's end closes it.
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!event)
            return WAIT_FAILED;
        std::lock_guard guard(system.lock);
        queue->wakeEvent = event;
    }
    {
        std::lock_guard guard(system.lock);
        ResetEvent(queue->wakeEvent);
        if (inputWaiting(*queue, dwWakeMask))
            return WAIT_OBJECT_0 + nCount;
        // From here on, input of these kinds sets the event.
        queue->wakeMask = dwWakeMask;
        queue->waiting = true;
    }
    std::vector<HANDLE> handles(pHandles, pHandles + nCount);
    handles.push_back(queue->wakeEvent);
    DWORD result = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, dwMilliseconds);
    DWORD error = GetLastError();
    {
        std::lock_guard guard(system.lock);
        queue->wakeMask = 0;
        queue->waiting = false;
        system.bump();
    }
    SetLastError(error);
    return result;
}
