// The telephone number a hands-free number event carries, as the phone pages show it.
#pragma once

#include <afxwin.h>

#include "LibraryEvents.h"

// The number of the callback's copy, converted from UTF-8: at most 254 characters, or
// empty when the copy is null or the number does not fit whole. A number is never cut
// into another one that the user might then dial.
CString HfEventNumber(const HFEVENT_PARAM* param);
