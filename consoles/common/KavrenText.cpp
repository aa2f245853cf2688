// Bounded texts from library data.
#include "KavrenText.h"

#include <algorithm>
#include <string>

CString FieldText(const WCHAR* field, int chars)
{
    if (!field || chars <= 0)
        return CString();
    int length = 0;
    while (length < chars && field[length])
        ++length;
    return CString(field, length);
}

CString AddressText(const BYTE* addr)
{
    CString text;
    text.Format(u"%02X:%02X:%02X:%02X:%02X:%02X", addr[5], addr[4], addr[3], addr[2], addr[1], addr[0]);
    return text;
}

BOOL IsNullAddress(const BYTE* addr)
{
    for (int i = 0; i < static_cast<int>(sizeof(KAVREN_BD_ADDR)); ++i)
        if (addr[i])
            return FALSE;
    return TRUE;
}

int Utf8ToBoundedText(const char* text, WCHAR* out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    out[0] = 0;
    if (!text)
        return 0;
    int needed = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (needed <= 1)
        return 0;
    std::u16string whole(static_cast<size_t>(needed), u'\0');
    if (!MultiByteToWideChar(CP_UTF8, 0, text, -1, whole.data(), needed))
        return 0;
    int length = needed - 1;
    if (length > capacity - 1) {
        length = capacity - 1;
        // Never keep the first half of a surrogate pair.
        if (length > 0 && whole[static_cast<size_t>(length) - 1] >= 0xD800 && whole[static_cast<size_t>(length) - 1] <= 0xDBFF)
            --length;
    }
    whole.copy(out, static_cast<size_t>(length));
    out[length] = 0;
    return length;
}

BOOL Utf8ToWholeText(const char* text, WCHAR* out, int capacity)
{
    if (!out || capacity <= 0)
        return FALSE;
    if (!text) {
        out[0] = 0;
        return TRUE;
    }
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, out, capacity))
        return TRUE;
    // A buffer too small keeps what fitted: none of it may stay.
    std::fill_n(out, capacity, u'\0');
    return FALSE;
}
