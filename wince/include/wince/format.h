// The Windows printf family, wide and narrow, over one formatting engine of our own.
//
// Conversions follow the Microsoft C runtime: %s and %c take the function's own width,
// %hs/%hc are always narrow, %ls/%lc/%ws/%wc always wide, %S/%C the opposite width;
// %ld/%lu/%lx are 32-bit (LONG, DWORD), %hd 16-bit, %I64d/%lld 64-bit, %Id pointer-sized;
// %p prints the pointer as upper-case hex zero-padded to its width (16 digits on a
// 64-bit host, 8 on the device). A null string prints "(null)". Narrow text in a wide
// call and wide text in a narrow call are converted with the ANSI code page,
// unmappable characters as '?'. The 0 flag pads strings and characters with zeros.
// Floating point: %e %E %f %g %G as the CE C runtime prints them: three exponent
// digits ("1.500000e+003"), digits rounded from 17 significant digits with halves away
// from zero, zeros beyond those 17 digits; infinities and NaNs print as "inf"/"nan".
// A conversion letter the runtime does not know is printed as itself (the argument is
// not consumed), as the Microsoft runtime did. %n is refused: the call fails (-1) and a
// debug line says why.
#pragma once

#include <cstdarg>
#include <cstddef>

#include <wince/types.h>

// wsprintfW, wvsprintfW, wsprintfA (user32 formatting): the output is cut at 1024 units
// including the terminator and the result is the number of units stored. As on Windows
// there is no floating point (%e %f %g print their letter, consume nothing and leave a
// debug line), a %c whose value is 0 prints nothing, a number's precision of 0 counts as
// 1, and the only flags are '-', '#' and '0'.
int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW

// swprintf: the old Microsoft form without a count; the caller's buffer must hold the
// whole text and its terminator. Returns the length.
int swprintf(WCHAR* buffer, const WCHAR* format, ...);

// Bounded forms, as the Microsoft runtime defines them: with the formatted length L,
// L < count writes the text and a terminator and returns L; L == count writes the text
// without a terminator and returns L; L > count writes the first count units without a
// terminator and returns -1.
int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list argptr);
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list argptr);

// Counting forms: the length the text would have, without its terminator.
int _scwprintf(const WCHAR* format, ...);
int _vscwprintf(const WCHAR* format, va_list argptr);
int _scprintf(const char* format, ...);
int _vscprintf(const char* format, va_list argptr);
