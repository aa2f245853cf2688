// Starting and stopping the Bluetooth stack. Whoever does it (a start or quit button, the
// main window's close, and in the full edition the power monitor and the stress test)
// holds this lock around its KAVREN_Init or KAVREN_UnInit call and keeps the one "stack
// running" state.
#pragma once

#include <windows.h>

class CStackLock {
public:
    CStackLock();
    ~CStackLock();
    CStackLock(const CStackLock&) = delete;
    CStackLock& operator=(const CStackLock&) = delete;

    BOOL IsRunning() const;
    void SetRunning(BOOL bRunning);
    // The stack may be started only while the main window is open: once it has closed,
    // the library is about to be freed.
    BOOL IsOpen() const;
    void SetOpen(BOOL bOpen);
};
