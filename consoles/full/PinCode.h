// The local PIN on its way between the settings dialog and the library: the library hands
// it out as UTF-8 bytes and takes it in the ANSI code page.
#pragma once

#include <afxwin.h>

// The PIN in the library's buffer of `size` bytes, read as UTF-8 up to its terminator or
// the buffer's end (a library may fill it without a terminator); at most 254 characters.
CString PinCodeText(const char* buffer, int size);

// The PIN as the library takes it: ANSI code page bytes in a zeroed buffer of `size`
// bytes. FALSE, with the buffer zeroed, when the PIN would not read back the same through
// PinCodeText (a character the code page lacks, bytes that are not UTF-8, more than 254
// characters) or would leave no room for the terminator.
BOOL PinToLibraryBytes(const CString& pin, char* buffer, int size);
