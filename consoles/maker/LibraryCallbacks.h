// The device-maker edition's own library callbacks. The connection and pairing callbacks,
// alike in both editions, are in LibraryEvents.h; the remote-control key callback is the
// key forwarder (KeyForwarder.h).
#pragma once

#include <windows.h>

#include <kavren/KAVREN.h>

#include "LibraryEvents.h"

// The registered message of the phone page's message map.
extern const UINT WM_ZUROUTMSG_DIALERSTATE;

// Posts a copy of the found device to the main page; returns 1.
int DeviceFoundCallback(BOOL finished, KAVREN_DEVICE_INFO info);
