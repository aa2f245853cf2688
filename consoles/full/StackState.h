// Starting and stopping the Bluetooth stack. Whoever does it (the start and QUIT buttons,
// the main dialog's close, the power monitor, the stress test) holds this lock around
// its KAVREN_Init or KAVREN_UnInit call and keeps the one "stack running" state.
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
    // The stack may be started only while the main dialog is open: once it has closed,
    // the library is about to be freed.
    BOOL IsOpen() const;
    void SetOpen(BOOL bOpen);
};
