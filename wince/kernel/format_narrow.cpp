// Narrow front ends of the printf family: user32's wsprintfA and the C runtime's narrow forms.
#include <wince/format.h>

#include "format_engine.h"

using namespace wince::format;

// wsprintfA: user32 rules; at most 1023 bytes and a terminator are stored.
int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...)
{
    va_list args;
    va_start(args, lpFmt);
    int result = user32(lpOut, lpFmt, args, "wsprintfA");
    va_end(args);
    return result;
}

// _snprintf: at most `count` bytes; no terminator when the text fills the count, -1 past it.
int _snprintf(char* buffer, size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = bounded(buffer, count, format, args, "_snprintf");
    va_end(args);
    return result;
}

// _vsnprintf: _snprintf with an argument list.
int _vsnprintf(char* buffer, size_t count, const char* format, va_list argptr)
{
    return bounded(buffer, count, format, argptr, "_vsnprintf");
}

// _scprintf: the length the text would have.
int _scprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = counted(format, args, "_scprintf");
    va_end(args);
    return result;
}

// _vscprintf: _scprintf with an argument list.
int _vscprintf(const char* format, va_list argptr)
{
    return counted(format, argptr, "_vscprintf");
}
