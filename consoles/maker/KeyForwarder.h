// The key forwarder: AV/C pass-through keys that a remote device sends reach a media
// player on this device ("Media Player", else "TCPMP"), or every top-level window as a
// registered message when neither runs. It runs on a library thread, keeps no state and
// only looks windows up and posts to them, so the library never waits for a player.
#pragma once

#include <windows.h>

// KAVREN_PASSTHR_CALLBACK, registered by the main page's BlueInit; a key is forwarded
// when it is pressed (state nonzero). Returns 1.
int OnPassThroughCommand(int operationId, int state);
