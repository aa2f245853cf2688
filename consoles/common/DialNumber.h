// The number the telephone dials: the text of its number edit in the ANSI code page, as
// KAVREN_HFAP_Dial takes it.
#pragma once

#include <windows.h>

#include <kavren/KAVREN.h>

// The longest text a number edit takes: each character is at least one byte.
#define DIAL_NUMBER_MAX_CHARS KAVREN_DIAL_MAX_BYTES

// Writes `text` in the ANSI code page into `number` (zeroed, `capacity` bytes) and sets
// `length` to its bytes. FALSE, with `number` left zeroed, when it is longer than the
// library takes (KAVREN_DIAL_MAX_BYTES) or does not fit with its terminator: a cut number
// would call someone else.
BOOL DialNumberBytes(LPCWSTR text, char* number, int capacity, int& length);
