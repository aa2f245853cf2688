/*
 * Converts into a scratch buffer first, so the caller's buffer receives the whole number or stays
 * zeroed.
 */
#include "DialNumber.h"

#include <cstring>

namespace {
// What the conversion may write before the number is measured.
constexpr int kAnsiBytes = 260;
} // namespace

BOOL DialNumberBytes(LPCWSTR text, char* number, int capacity, int& length)
{
    length = 0;
    if (!number || capacity <= 0)
        return FALSE;
    std::memset(number, 0, static_cast<size_t>(capacity));
    char ansi[kAnsiBytes] = {};
    // Null or empty text skips the conversion and ends as TRUE with length 0.
    if (text && text[0] && !WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, kAnsiBytes, nullptr, nullptr))
        return FALSE;
    size_t bytes = strnlen(ansi, kAnsiBytes);
    // With capacity 20, 19 bytes pass the second test and 20 fail, which keeps a terminating zero.
    if (bytes > KAVREN_DIAL_MAX_BYTES || bytes >= static_cast<size_t>(capacity))
        return FALSE;
    std::memcpy(number, ansi, bytes);
    length = static_cast<int>(bytes);
    return TRUE;
}
