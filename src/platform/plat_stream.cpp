// The platform's plain functions: stream wrappers, the process-wide search, bounded
// formatting, volume queries and character helpers.
#include "plat_stream.h"

#include "platform.h"

#include <wince/cstream.h>

#include <cstdint>
#include <cstring>

namespace {

// Pointers are printed by their low 32 bits, as the device's "0x%x" lines show them.
DWORD low32(const void* p)
{
    // The step through uintptr_t allows the narrowing where pointers have 64 bits: 0x123456789 is
    // shown as 0x23456789.
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p));
}

// The search of os_wfindfirstfilter; one at a time in the whole process.
HANDLE s_searchHandle = INVALID_HANDLE_VALUE;

} // namespace

// A failed open returns null without a log line and leaves g_lastError alone.
FILE* os_fopen(const char* path, const char* mode)
{
    return fopen(path, mode);
}

long os_ftell(FILE* stream)
{
    return ftell(stream);
}

size_t os_fread(void* buffer, size_t count, FILE* stream)
{
    // With an element size of 1 the result counts bytes, so a partial read is reported exactly.
    const size_t done = fread(buffer, 1, count, stream);
    // A short read and the end of the file are normal results and are not logged; a caller tells
    // them apart by the count.
    if (done > 0 || feof(stream))
        return done;
    if (const int error = ferror(stream))
        PLAT_LOG(LEVEL_ERROR, u"%hs(0x%p, %lu) failed with ferror %lu\n", "os_fread", buffer, static_cast<DWORD>(count), static_cast<DWORD>(error));
    else
        PLAT_LOG(LEVEL_ERROR, u"%hs(0x%p, %lu) failed, error %lu\n", "os_fread", buffer, static_cast<DWORD>(count), GetLastError());
    return 0;
}

size_t os_fwrite(const void* buffer, size_t count, FILE* stream)
{
    const size_t done = fwrite(buffer, 1, count, stream);
    // Only a write that stored nothing is logged. After a partial write the caller has to compare
    // the result with count.
    if (done == 0) {
        g_lastError = GetLastError();
        PLAT_LOG(LEVEL_ERROR, u"os_fwrite(0x%x, %d, 0x%x) failed, error %d\n", low32(buffer), static_cast<int>(count), low32(stream), g_lastError);
    }
    return done;
}

int os_fseek(FILE* stream, long offset, int origin)
{
    if (fseek(stream, offset, origin) == 0)
        return 0;
    g_lastError = GetLastError();
    PLAT_LOG(LEVEL_ERROR, u"os_fseek(0x%x, 0x%x, %d) failed, error %d\n", low32(stream), static_cast<DWORD>(offset), origin, g_lastError);
    return static_cast<int>(g_lastError);
}

int os_fclose(FILE* stream)
{
    if (fclose(stream) == 0)
        return 1;
    g_lastError = GetLastError();
    // An invalid handle is logged at DEBUG only, which the gate's load level of 2 suppresses,
    // while other failures appear as ERROR.
    if (g_lastError == ERROR_INVALID_HANDLE)
        PLAT_LOG_MODULE(LEVEL_DEBUG, MODULE_PLATFORM, u"os_fclose(0x%x) failed, error %d (the handle is invalid)\n", low32(stream), g_lastError);
    else
        PLAT_LOG_MODULE(LEVEL_ERROR, MODULE_PLATFORM, u"os_fclose(0x%x) failed, error %d\n", low32(stream), g_lastError);
    return static_cast<int>(g_lastError);
}

DWORD os_getTickCount()
{
    return GetTickCount();
}

// Reports the first match only. The search handle stays open until os_wfindclose or the next call
// here, and the shared handle has no lock, so callers on several threads must take turns.
int os_wfindfirstfilter(const WCHAR* pattern, DWORD /*filter*/, os_finddata* record)
{
    if (s_searchHandle != INVALID_HANDLE_VALUE) {
        char line[MAX_PATH];
        _snprintf(line, MAX_PATH - 1, "os_wfindfirstfilter(%ls): ERROR File not closed from previous use", pattern);
        line[MAX_PATH - 1] = '\0';
        // The text goes in as an argument, so a percent sign in the pattern is not read as a
        // format.
        os_debugPrintf("%hs\n", line);
        // The new search takes the place of the open one, whose handle is closed first.
        FindClose(s_searchHandle);
        s_searchHandle = INVALID_HANDLE_VALUE;
    }
    WCHAR path[MAX_PATH];
    os_wcsncpy(path, pattern, MAX_PATH);
    WIN32_FIND_DATAW found;
    s_searchHandle = FindFirstFileW(path, &found);
    if (s_searchHandle == INVALID_HANDLE_VALUE) {
        g_lastError = GetLastError();
        // The empty name marks the failure; the record's other fields keep their earlier values.
        record->name[0] = 0;
        return -1;
    }
    // Only the low 32 bits of the size are kept, so a file of 4 GB or more shows its size modulo 4
    // GB.
    record->size = found.nFileSizeLow;
    record->attributes = found.dwFileAttributes;
    SYSTEMTIME created;
    // Packs the creation time, not the last write, and without conversion to local time. 13:45:30
    // gives 0x6DAF and 17 May 2009 gives 0x3AB1. If the conversion fails, time and date stay as
    // they were.
    if (FileTimeToSystemTime(&found.ftCreationTime, &created)) {
        record->time = (DWORD(created.wHour) << 11) | (DWORD(created.wMinute) << 5) | (created.wSecond / 2u);
        record->date = ((DWORD(created.wYear - 1980) & 0x7F) << 9) | ((created.wMonth & 0xFu) << 5) | (created.wDay & 0x1Fu);
    }
    os_wcsncpy(record->name, found.cFileName, 256);
    return 0;
}

BOOL os_wfindclose()
{
    const BOOL closed = FindClose(s_searchHandle);
    // Forgotten even when FindClose fails, so the next search does not try to close it again.
    s_searchHandle = INVALID_HANDLE_VALUE;
    return closed;
}

BOOL sys_getStorageSize(const WCHAR* volume, ULONGLONG* size)
{
    ULARGE_INTEGER total;
    // A total of 1,000,000,000 bytes holds three whole 256 MB units and becomes four,
    // 1,073,741,824. On failure size is not written.
    if (!GetDiskFreeSpaceExW(volume, nullptr, &total, nullptr))
        return FALSE;
    // The next multiple of 256 MB above the total; an exact multiple still gains 256 MB.
    *size = ((total.QuadPart >> 28) + 1) << 28;
    return TRUE;
}

BOOL sys_getBootloaderChecksum(DWORD* value)
{
    *value = 0;
    return FALSE;
}

int os_swprintf(WCHAR* destination, size_t count, const WCHAR* format, ...)
{
    if (count == 0)
        return -1;
    // Formatting goes to a scratch buffer first, so destination may itself be one of the
    // arguments. It also limits the output to 1024 characters, however large count is.
    WCHAR scratch[LOG_TEXT_CHARS];
    va_list args;
    va_start(args, format);
    const int result = _vsnwprintf(scratch, count < LOG_TEXT_CHARS ? count : LOG_TEXT_CHARS, format, args);
    va_end(args);
    destination[count - 1] = 0;
    size_t copy = count - 1 < LOG_TEXT_CHARS ? count - 1 : LOG_TEXT_CHARS;
    // With count 8, a result of 3 copies three characters and terminates at index 3; a negative
    // result keeps the first seven and terminates at index 7.
    if (result >= 0 && static_cast<size_t>(result) < copy)
        copy = static_cast<size_t>(result);
    std::memcpy(destination, scratch, copy * sizeof(WCHAR));
    destination[copy] = 0;
    return result;
}

int os_snprintf(char* destination, size_t count, const char* format, ...)
{
    if (count == 0)
        return -1;
    char scratch[LOG_TEXT_CHARS];
    va_list args;
    va_start(args, format);
    const int result = _vsnprintf(scratch, count < LOG_TEXT_CHARS ? count : LOG_TEXT_CHARS, format, args);
    va_end(args);
    // Same bounds as in os_swprintf: the copy never exceeds the scratch buffer or count - 1, which
    // leaves room for the terminator.
    size_t copy = count - 1 < LOG_TEXT_CHARS ? count - 1 : LOG_TEXT_CHARS;
    if (result >= 0 && static_cast<size_t>(result) < copy)
        copy = static_cast<size_t>(result);
    std::memcpy(destination, scratch, copy);
    destination[copy] = '\0';
    return result;
}

WCHAR* os_wcsncpy(WCHAR* destination, const WCHAR* source, size_t count)
{
    if (count == 0)
        return destination;
    size_t n = 0;
    // The n + 1 reserves the terminator's place: count 4 turns "COM3:" into "COM". Unlike wcsncpy,
    // the rest of the destination is not filled with zeros.
    while (n + 1 < count && source[n]) {
        destination[n] = source[n];
        ++n;
    }
    destination[n] = 0;
    return destination;
}

char* os_strncpy(char* destination, const char* source, size_t count)
{
    if (count == 0)
        return destination;
    size_t n = 0;
    // Stops one short of count, so a count of 1 yields just the terminator.
    while (n + 1 < count && source[n]) {
        destination[n] = source[n];
        ++n;
    }
    destination[n] = '\0';
    return destination;
}

const void* os_memchr(const void* buffer, int character, int count)
{
    // Catches negative counts before the cast would make them huge.
    if (count < 1)
        return nullptr;
    return std::memchr(buffer, character, static_cast<size_t>(count));
}

WCHAR os_hexDigitChar(int value)
{
    // 55 is 'A' minus 10, so 10 gives 'A' and 15 gives 'F'. The range is not checked: 16 would
    // give 'G'.
    return static_cast<WCHAR>(value < 10 ? u'0' + value : value + 55);
}

int os_hexCharValue(int character)
{
    // Folds lower case to upper, so 'f' (102) becomes 'F' (70) and yields 15 below.
    if (character >= 'a' && character <= 'z')
        character -= 'a' - 'A';
    if (character >= '0' && character <= '9')
        return character - '0';
    return character - 55; // not validated
}

// The high digit comes first: 0x3F gives '3' and 'F'. Both are single characters and no terminator
// is written.
void os_byteToHex(BYTE value, WCHAR* high, WCHAR* low)
{
    *high = os_hexDigitChar((value >> 4) & 0xFF);
    *low = os_hexDigitChar(value & 0xF);
}
