// The storage card as start-up code sees it.
#pragma once

#include <windows.h>

// Looks for path up to `tries` times, `pauseMs` apart (the callers pass 10 and 100):
// a card that is still being mounted gets about a second to appear. TRUE when found.
// Uses the process-wide search of os_wfindfirstfilter: no other search may be open.
BOOL sdcard_wait(const WCHAR* path, int tries, DWORD pauseMs);
