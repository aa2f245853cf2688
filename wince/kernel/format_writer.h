// Output side of the formatting engine: a bounded writer that keeps counting past its
// capacity, and the parsed flags of one conversion.
#pragma once

#include <algorithm>
#include <cstddef>

namespace wince::format {

template <typename Char> class Writer {
public:
    Writer(Char* buffer, size_t capacity)
        : m_buffer(buffer)
        , m_capacity(buffer ? capacity : 0)
    {
    }

    void put(Char c)
    {
        if (m_length < m_capacity)
            m_buffer[m_length] = c;
        ++m_length;
    }
    void put(const Char* text, size_t count)
    {
        size_t stored = std::min(count, room());
        if (stored)
            std::copy(text, text + stored, m_buffer + m_length);
        m_length += count;
    }
    void repeat(Char c, size_t count)
    {
        size_t stored = std::min(count, room());
        if (stored)
            std::fill(m_buffer + m_length, m_buffer + m_length + stored, c);
        m_length += count;
    }
    // Digits, signs and prefixes are ASCII in both widths.
    void ascii(const char* text, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            put(static_cast<Char>(static_cast<unsigned char>(text[i])));
    }
    size_t length() const { return m_length; }

private:
    size_t room() const { return m_length < m_capacity ? m_capacity - m_length : 0; }

    Char* m_buffer;
    size_t m_capacity;
    size_t m_length = 0;
};

struct Field {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    size_t width = 0;
    int precision = -1; // -1: none given
};

// Spaces that right-justify `length` units in the field (none when left-justified or
// zero-padded).
template <typename Char> void padLeading(Writer<Char>& out, const Field& field, size_t length, bool zeroPadded)
{
    if (!field.left && !zeroPadded && field.width > length)
        out.repeat(Char(' '), field.width - length);
}
template <typename Char> void padZeros(Writer<Char>& out, const Field& field, size_t length, bool zeroPadded)
{
    if (!field.left && zeroPadded && field.width > length)
        out.repeat(Char('0'), field.width - length);
}
template <typename Char> void padTrailing(Writer<Char>& out, const Field& field, size_t length)
{
    if (field.left && field.width > length)
        out.repeat(Char(' '), field.width - length);
}

// Floating-point conversions e E f g G of `value`.
template <typename Char> void writeFloat(Writer<Char>& out, const Field& field, double value, char conversion);

} // namespace wince::format
