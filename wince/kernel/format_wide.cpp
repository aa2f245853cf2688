// Wide front ends of the printf family: user32's wsprintfW and the C runtime's wide forms.
#include <wince/format.h>

#include "format_engine.h"

using namespace wince::format;

// wsprintfW: user32 rules; at most 1023 units and a terminator are stored.
int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...)
{
    va_list args;
    va_start(args, lpFmt);
    int result = user32(lpOut, lpFmt, args, "wsprintfW");
    va_end(args);
    return result;
}

// wvsprintfW: wsprintfW with an argument list.
int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist)
{
    return user32(lpOut, lpFmt, arglist, "wvsprintfW");
}

// swprintf: the Microsoft form without a count; writes the whole text and a terminator.
int swprintf(WCHAR* buffer, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = unbounded(buffer, format, args, "swprintf");
    va_end(args);
    return result;
}

// _snwprintf: at most `count` units; no terminator when the text fills the count, -1 past it.
int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = bounded(buffer, count, format, args, "_snwprintf");
    va_end(args);
    return result;
}

// _vsnwprintf: _snwprintf with an argument list.
int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list argptr)
{
    return bounded(buffer, count, format, argptr, "_vsnwprintf");
}

// _scwprintf: the length the text would have.
int _scwprintf(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = counted(format, args, "_scwprintf");
    va_end(args);
    return result;
}

// _vscwprintf: _scwprintf with an argument list.
int _vscwprintf(const WCHAR* format, va_list argptr)
{
    return counted(format, argptr, "_vscwprintf");
}
