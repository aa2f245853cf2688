#include "text.h"

#include <cstdio>
#include <cstring>

#include <wince/codepage.h>
#include <wince/hex_digit.h>

namespace kavren {

std::string Address::text() const
{
    char out[18];
    std::snprintf(out, sizeof out, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[5], bytes[4], bytes[3], bytes[2],
        bytes[1], bytes[0]);
    return out;
}

std::optional<Address> Address::parse(std::string_view text)
{
    if (text.size() != 17)
        return std::nullopt;
    Address address;
    for (int pair = 0; pair < 6; ++pair) {
        int high = wince::hexDigit(text[pair * 3]);
        int low = wince::hexDigit(text[pair * 3 + 1]);
        if (high < 0 || low < 0 || (pair < 5 && text[pair * 3 + 2] != ':'))
            return std::nullopt;
        address.bytes[5 - pair] = static_cast<BYTE>(high * 16 + low);
    }
    return address;
}

std::optional<Address> Address::from(const BYTE* bytes)
{
    if (!bytes)
        return std::nullopt;
    Address address;
    std::memcpy(address.bytes.data(), bytes, 6);
    return address;
}

void Address::copyTo(BYTE* out) const
{
    if (out)
        std::memcpy(out, bytes.data(), 6);
}

std::u16string fromAnsi(std::string_view bytes)
{
    std::u16string out;
    wince::codepage::toWide(CP_ACP, bytes, out);
    return out;
}

std::u16string readText(const WCHAR* text, size_t limit)
{
    if (!text)
        return {};
    size_t length = 0;
    while (length < limit && text[length])
        ++length;
    return std::u16string(text, length);
}

std::string readBytes(const char* text, size_t limit)
{
    if (!text)
        return {};
    size_t length = 0;
    while (length < limit && text[length])
        ++length;
    return std::string(text, length);
}

void writeField(WCHAR* field, size_t capacity, std::u16string_view text, bool unterminated)
{
    if (!field || capacity == 0)
        return;
    size_t used = 0;
    if (unterminated) {
        for (; used < capacity; ++used)
            field[used] = used < text.size() ? text[used] : u'*';
        return;
    }
    for (; used < capacity - 1 && used < text.size(); ++used)
        field[used] = text[used];
    for (; used < capacity; ++used)
        field[used] = 0;
}

void writeBytes(char* field, size_t capacity, std::string_view text, bool unterminated)
{
    if (!field || capacity == 0)
        return;
    size_t used = 0;
    if (unterminated) {
        for (; used < capacity; ++used)
            field[used] = used < text.size() ? text[used] : '*';
        return;
    }
    for (; used < capacity - 1 && used < text.size(); ++used)
        field[used] = text[used];
    for (; used < capacity; ++used)
        field[used] = 0;
}

std::string quote(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string quoteWide(const WCHAR* text, size_t limit)
{
    if (!text)
        return "null";
    return quote(wince::toUtf8(readText(text, limit)));
}

std::string hexBytes(const BYTE* bytes, size_t count)
{
    if (!bytes)
        return "null";
    std::string out;
    char pair[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", bytes[i]);
        out += pair;
    }
    return out;
}

std::string hex(unsigned long long value, int digits)
{
    char out[24];
    std::snprintf(out, sizeof out, "0x%0*llX", digits, value);
    return out;
}

std::optional<long long> parseNumber(std::string_view text)
{
    std::string t = trim(text);
    if (t.empty())
        return std::nullopt;
    bool negative = false;
    size_t at = 0;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        at = 1;
    }
    int base = 10;
    if (t.size() > at + 2 && t[at] == '0' && (t[at + 1] == 'x' || t[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    if (at >= t.size())
        return std::nullopt;
    unsigned long long value = 0;
    for (; at < t.size(); ++at) {
        char c = t[at];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        if (value > (0xFFFFFFFFFFFFull - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
            return std::nullopt; // far beyond any value the library's arguments hold
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    long long signedValue = static_cast<long long>(value);
    return negative ? -signedValue : signedValue;
}

} // namespace kavren
