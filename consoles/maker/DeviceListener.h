// The stream-device listener: while the program runs it reads 8-byte records (two
// little-endian 32-bit words) from the device maker's "QDX4:" and answers each record
// whose first word is 0 with {2, its second word}. It knows nothing of the library or
// the pages.
#pragma once

#include <windows.h>

// Opens "QDX4:" and starts the reader through the thread launcher; the device handle,
// or INVALID_HANDLE_VALUE when the device cannot be opened or the reader not started.
HANDLE StartDeviceListener();
// Stops the reader: closes the device (a waiting read then fails) and waits a while for
// the reader to end. Returns 1.
int StopDeviceListener();
// The reader's body, on a thread of its own; returns 0.
int DeviceListenerThread(void* device);
