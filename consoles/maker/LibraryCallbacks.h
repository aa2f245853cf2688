// The device-maker edition's own library callbacks. The connection and pairing callbacks,
// alike in both editions, are in LibraryEvents.h; the remote-control key callback is the
// key forwarder (KeyForwarder.h).
#pragma once

#include <windows.h>

#include <kavren/KAVREN.h>

#include "LibraryEvents.h"
#include "PostTarget.h"

// The registered message of the phone page's message map.
extern const UINT WM_ZUROUTMSG_DIALERSTATE;

// Posts a copy of the found device to the main page; returns 1.
int DeviceFoundCallback(BOOL finished, KAVREN_DEVICE_INFO info);

// The open phone page's window: the page publishes it while it has one.
CPostTarget& PhonePageTarget();
// Posts the event and a copy of its parameter (CopyHfEventParam) to the open phone page
// as WM_KAVREN_HFEVENT; with no page open the event is dropped. Returns 0.
int HfEventCallback(UINT event, LPARAM param);
