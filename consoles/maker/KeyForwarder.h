// The key forwarder: AV/C pass-through keys that a remote device sends reach a media
// player on this device ("Media Player", else "TCPMP"), or every top-level window as a
// registered message when neither runs. It runs on a library thread, keeps no state and
// only looks windows up and posts to them, so the library never waits for a player.
#pragma once

#include <windows.h>

// KAVREN_PASSTHR_CALLBACK, registered by the main page's BlueInit; a key is forwarded
// when it is pressed (state nonzero). Returns 1.
int OnPassThroughCommand(int operationId, int state);

// The click point of a next-track (FORWARD) or previous-track (BACKWARD) key in a
// "Media Player" client area; FALSE for any other key.
BOOL MediaPlayerClickPoint(int operationId, const RECT& client, int* x, int* y);
