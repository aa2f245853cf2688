// The default PIN between the settings page and the library: the library hands it out
// as UTF-8 and takes it in the ANSI code page.
#pragma once

#include <afxwin.h>

// The PIN the library reports, read only to the end of its buffer.
CString PinCodeFromLibrary(const char* buffer, int size);

// Writes `pin` in the ANSI code page into `buffer` (zeroed, `size` bytes, terminated).
// FALSE, with the buffer left zeroed, when the PIN would not read back as typed: a
// character the ANSI code page lacks or writes otherwise than UTF-8, or a PIN too long
// for the buffer.
BOOL PinCodeToLibrary(LPCWSTR pin, char* buffer, int size);
