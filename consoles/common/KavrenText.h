// Texts the console makes from what the library hands it: every read is bounded by the
// field or buffer it comes from.
#pragma once

#include <afxwin.h>

#include <kavren/KAVREN.h>

// The text of a UTF-16 field of `chars` characters, up to its terminator or the field's
// end when the library left it unterminated.
CString FieldText(const WCHAR* field, int chars);

// "%02X:%02X:%02X:%02X:%02X:%02X", byte 5 first and byte 0 last.
CString AddressText(const BYTE* addr);

// TRUE when the six bytes are all zero: no device.
BOOL IsNullAddress(const BYTE* addr);

// Converts UTF-8 text into `out`, at most capacity - 1 units cut on a character
// boundary, always terminated. Returns the number of units written.
int Utf8ToBoundedText(const char* text, WCHAR* out, int capacity);

// Converts UTF-8 text into `out` only when all of it fits with its terminator in
// `capacity` units; otherwise `out` is left empty and the result is FALSE. For numbers,
// which must never be cut into another number.
BOOL Utf8ToWholeText(const char* text, WCHAR* out, int capacity);
