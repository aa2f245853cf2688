// The full edition's own library callbacks: the discovery callback (it returns 0) and the
// hands-free callback, which posts WM_ZUROUTMSG_DIALERSTATE. The connection and pairing
// callbacks, alike in both editions, are in LibraryEvents.h.
#pragma once

#include <windows.h>

#include <kavren/KAVREN.h>

#include "LibraryEvents.h"

// The registered message that carries hands-free events (wParam the event, lParam null or
// a HFEVENT_PARAM block), as the main dialog's message map reads it.
extern const UINT WM_ZUROUTMSG_DIALERSTATE;

int DeviceFoundCallback(BOOL finished, KAVREN_DEVICE_INFO info);
int HfEventCallback(UINT event, LPARAM param);
