// The texts the contacts and call-log pages of both editions show for the library's PIM
// failure statuses. KAVREN_PARAM_INVALID, KAVREN_NO_CONN and KAVREN_CALL_ALREADYEXIST read
// as their own names everywhere; KAVREN_PIM_FAIL is worded by each page, and
// KAVREN_PIM_NEEDPATCH (its own name) shows only on the pages whose wording says so.
#pragma once

#include <windows.h>

struct PIM_STATUS_WORDING {
    LPCWSTR pimFail;    // the text for KAVREN_PIM_FAIL
    BOOL bNeedPatch;    // KAVREN_PIM_NEEDPATCH shows its name; else no text
};

// Null for a status that shows no text: the ready statuses and any unknown one.
LPCWSTR PimStatusText(int status, const PIM_STATUS_WORDING& wording);
