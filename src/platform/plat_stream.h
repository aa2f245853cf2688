// The platform's plain functions: C stream wrappers that log their failures, the one
// process-wide directory search, bounded formatting, volume queries and character helpers.
#pragma once

#include <windows.h>

#include <cstdio>

// Result record of os_wfindfirstfilter.
struct os_finddata {
    DWORD reserved; // not written by the search
    DWORD size;
    DWORD attributes;
    DWORD time; // FAT form: hour << 11 | minute << 5 | second / 2
    DWORD date; // FAT form: (year - 1980) << 9 | month << 5 | day
    WCHAR name[256];
};

FILE* os_fopen(const char* path, const char* mode);
long os_ftell(FILE* stream);
size_t os_fread(void* buffer, size_t count, FILE* stream);
size_t os_fwrite(const void* buffer, size_t count, FILE* stream);
// 0 on success, else the system error code.
int os_fseek(FILE* stream, long offset, int origin);
// 1 on success, else the system error code.
int os_fclose(FILE* stream);
DWORD os_getTickCount();

// 0 found, -1 not found. One search at a time in the whole process; the filter is ignored.
int os_wfindfirstfilter(const WCHAR* pattern, DWORD filter, os_finddata* record);
BOOL os_wfindclose();

// Total bytes of the volume rounded up to the next multiple of 256 MB.
// Computed in 64 bits, so volumes of 4 GB and more do not wrap.
BOOL sys_getStorageSize(const WCHAR* volume, ULONGLONG* size);
// Stores 0 and answers FALSE.
BOOL sys_getBootloaderChecksum(DWORD* value);

// Format into destination; it is always terminated and holds at most count - 1 characters.
// The result is the formatter's: the length, or negative when the text did not fit.
int os_swprintf(WCHAR* destination, size_t count, const WCHAR* format, ...);
int os_snprintf(char* destination, size_t count, const char* format, ...);
// Copy at most count - 1 characters and always terminate.
WCHAR* os_wcsncpy(WCHAR* destination, const WCHAR* source, size_t count);
char* os_strncpy(char* destination, const char* source, size_t count);
const void* os_memchr(const void* buffer, int character, int count);
WCHAR os_hexDigitChar(int value);
int os_hexCharValue(int character);
void os_byteToHex(BYTE value, WCHAR* high, WCHAR* low);
