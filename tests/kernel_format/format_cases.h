// Formatting cases as table rows: a format, the arguments bound to it, and the text every
// front end of that width must produce.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include <windows.h>

namespace format_test {

template <typename Char> struct FormatCase {
    std::basic_string<Char> expected;
    std::function<int(Char*, size_t)> bounded; // _snwprintf / _snprintf
    std::function<int()> counted;              // _scwprintf / _scprintf
    std::function<int(Char*)> user32;          // wsprintfW / wsprintfA
    std::function<int(Char*)> unbounded;       // swprintf (wide only)
    std::string label;
};

template <typename Char> void PrintTo(const FormatCase<Char>& c, std::ostream* os)
{
    *os << c.label;
}

// A wide case: `format` applied to `args` must give `expected`.
template <typename... A> FormatCase<WCHAR> wide(const WCHAR* format, std::u16string expected, A... args)
{
    FormatCase<WCHAR> c;
    c.expected = std::move(expected);
    c.bounded = [=](WCHAR* buffer, size_t count) { return _snwprintf(buffer, count, format, args...); };
    c.counted = [=] { return _scwprintf(format, args...); };
    c.user32 = [=](WCHAR* buffer) { return wsprintfW(buffer, format, args...); };
    c.unbounded = [=](WCHAR* buffer) { return swprintf(buffer, format, args...); };
    for (const WCHAR* p = format; *p; ++p)
        c.label += *p < 0x80 ? static_cast<char>(*p) : '?';
    return c;
}

template <typename... A> FormatCase<char> narrow(const char* format, std::string expected, A... args)
{
    FormatCase<char> c;
    c.expected = std::move(expected);
    c.bounded = [=](char* buffer, size_t count) { return _snprintf(buffer, count, format, args...); };
    c.counted = [=] { return _scprintf(format, args...); };
    c.user32 = [=](char* buffer) { return wsprintfA(buffer, format, args...); };
    c.label = format;
    return c;
}

} // namespace format_test
