// C streams over CE paths. Product code that uses the C library's streams includes this
// header: fopen and _wfopen then take CE paths ("\My Flash Disk\debug.ini") through the
// same path mapping and sharing rules as CreateFileW, and the stream calls below check
// their stream first, so that a null or closed stream fails with ERROR_INVALID_HANDLE
// (errno EBADF) and the C error value instead of crashing. Every failure sets the last
// error (errno mapped to the Win32 code).
//
// The plain names (fopen, fclose, fread, ...) are macros for the ce_ functions: call them
// unqualified, never as std::fopen. Streams are the C library's own FILE objects, so the
// other stream functions (fprintf, fputs, fgets, ...) work on them unchecked.
//
// Modes: "r", "w", "a", each optionally with "+" and "b" or "t". Deviation: "t" (text
// mode, the default) does no CR LF translation; streams are always binary. Streams open
// with FILE_SHARE_READ | FILE_SHARE_WRITE, as the device's C library opens them.
// A closed stream is recognised by its address; like the device's C library, a later
// stream may come back at the same address.
#pragma once

#include <cstdio>

#include <wince/types.h>

// _wfopen: a UTF-16 CE path and mode; null with the last error on failure.
FILE* _wfopen(const WCHAR* path, const WCHAR* mode);
// fopen: a CE path in the device's ANSI code page.
FILE* ce_fopen(const char* path, const char* mode);
int ce_fclose(FILE* stream);
size_t ce_fread(void* buffer, size_t size, size_t count, FILE* stream);
size_t ce_fwrite(const void* buffer, size_t size, size_t count, FILE* stream);
int ce_fseek(FILE* stream, long offset, int origin);
long ce_ftell(FILE* stream);
// A null stream flushes every open stream, as in C.
int ce_fflush(FILE* stream);
int ce_feof(FILE* stream);
int ce_ferror(FILE* stream);

#define fopen ce_fopen
#define fclose ce_fclose
#define fread ce_fread
#define fwrite ce_fwrite
#define fseek ce_fseek
#define ftell ce_ftell
#define fflush ce_fflush
#define feof ce_feof
#define ferror ce_ferror
