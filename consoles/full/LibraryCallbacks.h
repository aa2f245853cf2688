// The full edition's own library callbacks: the discovery callback (it returns 0) and the
// hands-free callback, which posts its copy of the event as WM_KAVREN_HFEVENT to the main
// dialog. The connection and pairing callbacks, alike in both editions, are in
// LibraryEvents.h.
#pragma once

#include <windows.h>

#include <kavren/KAVREN.h>

#include "LibraryEvents.h"

// The registered message of hands-free states that other programs may post (wParam the
// event; lParam never read), as the main dialog's message map reads it.
extern const UINT WM_ZUROUTMSG_DIALERSTATE;

int DeviceFoundCallback(BOOL finished, KAVREN_DEVICE_INFO info);
int HfEventCallback(UINT event, LPARAM param);
