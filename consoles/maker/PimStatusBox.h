// The boxes the contacts and call-log pages show for the library's PIM failures.
#pragma once

#include <windows.h>

// " Not Support " for KAVREN_PIM_FAIL, the status's own name for KAVREN_PIM_NEEDPATCH,
// KAVREN_PARAM_INVALID, KAVREN_NO_CONN and KAVREN_CALL_ALREADYEXIST; null for any other.
LPCWSTR PimStatusBoxText(int status);
