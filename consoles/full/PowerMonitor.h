// The power monitor: a thread that restarts the Bluetooth stack whenever the device
// passes into the suspend state, and shows the outcome in a box. It listens on the named
// message queue "MonitorSysPower", which also carries its stop request.
#pragma once

#include <windows.h>

// The stop request's code (the first 32 bits of a 16-byte message).
#define POWER_MONITOR_STOP 0x10001

// Starts the monitor thread; returns once the thread knows whether it is the device's
// monitor (TRUE) or ended because another monitor owns the queue, or could not listen
// (FALSE). A second start while this process's monitor is kept does nothing.
BOOL StartPowerMonitor();
// Sends the stop request when this process's monitor owns the queue (another process's
// monitor is not this program's to stop), then waits a bounded time for the thread: a
// box of the monitor's holds it until the user closes the box. Returns whether the
// request was written.
BOOL StopPowerMonitor();
// Opens the queue as a sender and writes one 16-byte message carrying `code`; nonzero
// when written.
BOOL SendPowerMonitorMessage(DWORD code);
// The thread routine; its argument is the event it sets once it listens or has ended.
// Returns 1 when it ended on the stop request, else 0.
DWORD PowerMonitorThread(LPVOID pReady);
