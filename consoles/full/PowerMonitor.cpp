// The power monitor. The restart after a suspend transition goes through the stack's
// lock and state, like the main dialog's START and QUIT, so the stack is never started
// or stopped twice at once, and a stack the monitor restarted is stopped when the
// console closes.
#include "PowerMonitor.h"

#include <cstring>

#include "KavrenLoader.h"
#include "StackState.h"

namespace {

const WCHAR kQueueName[] = u"MonitorSysPower";
// The largest message on the queue: a power notification with its state name.
const DWORD kMaxMessageBytes = 44;
// Each read goes into a zeroed buffer of this size.
const DWORD kReadBufferBytes = 220;
const DWORD kStopMessageBytes = 16;
// How long the console waits for its monitor to start listening and to end.
const DWORD kMonitorStartWaitMs = 5000;
const DWORD kMonitorEndWaitMs = 5000;

// This process's monitor thread, kept from its start until the stop; only the
// user-interface thread uses it.
HANDLE s_hMonitorThread = nullptr;
// Set by the monitor once it owns the queue; read by the stop.
LONG s_bOwnsQueue = FALSE;

// Stops and starts the stack after a suspend transition and shows the outcome. Nothing
// happens once the console has closed: the library is about to be freed.
void RestartStack()
{
    int result = -1;
    {
        CStackLock stack;
        if (!stack.IsOpen())
            return;
        if (theKavren.KAVREN_UnInit)
            theKavren.KAVREN_UnInit();
        stack.SetRunning(FALSE);
        if (theKavren.KAVREN_Init)
            result = theKavren.KAVREN_Init();
        stack.SetRunning(result == 0);
    }
    // Holds this thread until the user closes it; the queue keeps what comes meanwhile.
    MessageBoxW(nullptr, result == 0 ? u"Init OK" : u"Init Fail", u"Hint", MB_OK);
}

} // namespace

BOOL StartPowerMonitor()
{
    if (s_hMonitorThread)
        return FALSE;
    HANDLE hReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!hReady)
        return FALSE;
    HANDLE hThread = CreateThread(nullptr, 0, PowerMonitorThread, hReady, 0, nullptr);
    if (!hThread) {
        CloseHandle(hReady);
        return FALSE;
    }
    // The thread sets the event whatever path it takes, before it ends.
    WaitForSingleObject(hReady, kMonitorStartWaitMs);
    CloseHandle(hReady);
    s_hMonitorThread = hThread;
    return InterlockedCompareExchange(&s_bOwnsQueue, FALSE, FALSE) ? TRUE : FALSE;
}

BOOL StopPowerMonitor()
{
    BOOL bSent = FALSE;
    if (InterlockedCompareExchange(&s_bOwnsQueue, FALSE, FALSE))
        bSent = SendPowerMonitorMessage(POWER_MONITOR_STOP);
    if (s_hMonitorThread) {
        WaitForSingleObject(s_hMonitorThread, kMonitorEndWaitMs);
        CloseHandle(s_hMonitorThread);
        s_hMonitorThread = nullptr;
    }
    InterlockedExchange(&s_bOwnsQueue, FALSE);
    return bSent;
}

BOOL SendPowerMonitorMessage(DWORD code)
{
    MSGQUEUEOPTIONS options = { sizeof(MSGQUEUEOPTIONS), 0, 5, kMaxMessageBytes, FALSE };
    HANDLE hQueue = CreateMsgQueue(kQueueName, &options);
    if (!hQueue)
        return FALSE;
    BYTE message[kStopMessageBytes] = {};
    std::memcpy(message, &code, sizeof(code));
    BOOL bWritten = WriteMsgQueue(hQueue, message, sizeof(message), INFINITE, 0);
    CloseMsgQueue(hQueue);
    return bWritten;
}

DWORD PowerMonitorThread(LPVOID pReady)
{
    HANDLE hReady = static_cast<HANDLE>(pReady);
    MSGQUEUEOPTIONS options = { sizeof(MSGQUEUEOPTIONS), 0, 0, kMaxMessageBytes, TRUE };
    HANDLE hQueue = CreateMsgQueue(kQueueName, &options);
    if (!hQueue) {
        SetEvent(hReady);
        return 0;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another monitor owns the queue: this handle must not read its messages.
        CloseMsgQueue(hQueue);
        SetEvent(hReady);
        return 0;
    }
    HANDLE hNotifications = RequestPowerNotifications(hQueue, PBT_TRANSITION);
    if (!hNotifications) {
        CloseMsgQueue(hQueue);
        SetEvent(hReady);
        return 0;
    }
    InterlockedExchange(&s_bOwnsQueue, TRUE);
    SetEvent(hReady);
    for (;;) {
        BYTE buffer[kReadBufferBytes];
        std::memset(buffer, 0, sizeof(buffer));
        DWORD dwRead = 0;
        DWORD dwFlags = 0;
        if (!ReadMsgQueue(hQueue, buffer, sizeof(buffer), &dwRead, INFINITE, &dwFlags)) {
            CloseMsgQueue(hQueue);
            StopPowerNotifications(hNotifications);
            return 0;
        }
        DWORD dwMessage = 0;
        DWORD dwPowerFlags = 0;
        std::memcpy(&dwMessage, buffer, sizeof(dwMessage));
        std::memcpy(&dwPowerFlags, buffer + sizeof(dwMessage), sizeof(dwPowerFlags));
        if (dwMessage == POWER_MONITOR_STOP) {
            CloseMsgQueue(hQueue);
            StopPowerNotifications(hNotifications);
            return 1;
        }
        if (dwMessage == PBT_TRANSITION && (dwPowerFlags & 0xFFFF0000u) == POWER_STATE_SUSPEND)
            RestartStack();
    }
}
