// The printf engine: parses Microsoft-style conversions and renders them in either width.
#include "format_engine.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include <wince/codepage.h>
#include <wince/debug.h>

#include "format_writer.h"

namespace wince::format {

// Sends a diagnostic line to the debug output. The text is widened one char at a time, which is
// right for ASCII only, so messages should stay in ASCII.
void report(const char* caller, const char* what)
{
    std::string line = std::string("wince: ") + caller + ": " + what + "\r\n";
    wince::debug::append(std::u16string(line.begin(), line.end()));
}

namespace {

// Argument size as the modifiers give it. Long is read like Default, as 32 bits, because the
// emulated LONG is 32 bits wide whatever the host's long is.
enum class Size { Default, Byte, Short, Long, Int64, Pointer, LongDouble };
// What an h, l or w modifier says about a string or character argument.
enum class TextWidth { Own, Narrow, Wide };

// True when the output is UTF-16. It is a compile-time constant, so the writers below can choose
// their conversion with if constexpr.
template <typename Char> constexpr bool kWideOutput = sizeof(Char) == sizeof(char16_t);

// A width or precision written as digits, saturating rather than overflowing.
template <typename Char> int readNumber(const Char*& p)
{
    // Each step starts from at most INT_MAX, so the multiplication cannot overflow long long.
    // Without any digits the result is 0, which makes "%.d" mean precision 0.
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<long long>(value * 10 + (*p - '0'), INT_MAX);
    return static_cast<int>(value);
}

// Common to all integer conversions; the caller passes the magnitude and the sign character (0 for
// none) separately. The output order is leading padding, sign or radix prefix, zero padding,
// precision zeros, digits, trailing padding.
template <typename Char>
void writeInteger(Writer<Char>& out, const Field& field, uint64_t magnitude, char sign, unsigned radix, bool upper,
                  Dialect dialect)
{
    int precision = field.precision;
    if (dialect == Dialect::User32 && precision == 0)
        precision = 1;
    // A precision turns the 0 flag off; 0 with precision 0 prints no digits at all.
    bool zeroPadded = field.zero && precision < 0;
    // The default of one digit is what makes a zero value print "0", since the digit loop below
    // yields nothing for it.
    if (precision < 0)
        precision = 1;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits are collected lowest first and written out backwards. The smallest radix in use is 8,
    // which needs 22 digits for 64 bits, so the array is ample.
    char digits[64];
    size_t count = 0;
    for (uint64_t v = magnitude; v; v /= radix)
        digits[count++] = alphabet[v % radix];
    // Zeros needed to reach the precision: 42 with precision 5 has two digits and gets three
    // zeros, "00042".
    size_t zeros = static_cast<size_t>(precision) > count ? static_cast<size_t>(precision) - count : 0;
    char prefix[2];
    size_t prefixLength = 0;
    if (sign)
        prefix[prefixLength++] = sign;
    // Zero gets no 0x prefix: "%#x" prints "0" for 0 and "0xff" for 255.
    if (field.alternate && radix == 16 && magnitude != 0) {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = upper ? 'X' : 'x';
    }
    // Only needed when the precision hasn't already put a zero in front: 8 gives "10" and becomes
    // "010", while a plain 0 already has its one zero and stays "0".
    if (field.alternate && radix == 8 && zeros == 0)
        zeros = 1; // '#' makes an octal number start with 0
    size_t length = prefixLength + zeros + count;
    padLeading(out, field, length, zeroPadded);
    // The prefix goes out before the zero padding, so that "%05d" of -42 gives "-0042" and not
    // "00-42".
    out.ascii(prefix, prefixLength);
    padZeros(out, field, length, zeroPadded);
    out.repeat(Char('0'), zeros);
    while (count)
        out.put(Char(digits[--count]));
    padTrailing(out, field, length);
}

// Lays out text that is already in the output's width. The 0 flag is honoured here too, so strings
// and characters can be padded with zeros.
template <typename Char> void writeText(Writer<Char>& out, const Field& field, const Char* text, size_t length)
{
    padLeading(out, field, length, field.zero);
    padZeros(out, field, length, field.zero);
    out.put(text, length);
    padTrailing(out, field, length);
}

// Length up to the terminator or the precision, whichever comes first; a negative precision sets
// no limit. The limit is tested before the unit is read, so with "%.3s" a three-character array
// needs no terminator.
template <typename Unit> size_t boundedLength(const Unit* text, int precision)
{
    size_t length = 0;
    while ((precision < 0 || length < static_cast<size_t>(precision)) && text[length])
        ++length;
    return length;
}

// Wide text for narrow output, at most `precision` bytes and never half a character.
std::string narrowed(const char16_t* text, int precision)
{
    std::u16string_view all(text, boundedLength(text, -1));
    std::string result;
    // The whole string is converted first, because usually it fits and the slower walk by
    // character can be skipped.
    wince::codepage::toMultiByte(CP_ACP, all, result);
    if (precision < 0 || result.size() <= static_cast<size_t>(precision))
        return result;
    result.clear();
    std::string piece;
    for (size_t i = 0; i < all.size();) {
        // A surrogate pair is converted as one piece, since neither half means anything alone.
        bool pair = all[i] >= 0xD800 && all[i] < 0xDC00 && i + 1 < all.size() && all[i + 1] >= 0xDC00 && all[i + 1] < 0xE000;
        size_t units = pair ? 2 : 1;
        wince::codepage::toMultiByte(CP_ACP, all.substr(i, units), piece);
        // Stops before the character that would pass the limit. With precision 3 and two
        // characters of two bytes each, only the first is kept and two bytes are printed.
        if (result.size() + piece.size() > static_cast<size_t>(precision))
            break;
        result += piece;
        i += units;
    }
    return result;
}

// Prints a string argument of either width; a null pointer prints "(null)", which the precision
// cuts like any other text, so "%.3s" gives "(nu".
template <typename Char> void writeString(Writer<Char>& out, const Field& field, const void* argument, bool wideArgument)
{
    if (wideArgument == kWideOutput<Char>) {
        // Spelled out character by character because a string literal has a fixed width, while
        // Char may be either.
        static constexpr Char kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
        const Char* text = argument ? static_cast<const Char*>(argument) : kNull;
        writeText(out, field, text, boundedLength(text, field.precision));
        return;
    }
    // The widths differ here, so wide output implies a narrow argument and the other way round.
    // Only the branch for this Char is compiled, as the other would hand writeText the wrong type.
    if constexpr (kWideOutput<Char>) {
        // Narrow text in wide output: the precision counts its bytes.
        const char* text = argument ? static_cast<const char*>(argument) : "(null)";
        std::u16string wide;
        wince::codepage::toWide(CP_ACP, std::string_view(text, boundedLength(text, field.precision)), wide);
        writeText(out, field, wide.data(), wide.size());
    } else {
        const char16_t* text = argument ? static_cast<const char16_t*>(argument) : u"(null)";
        std::string narrow = narrowed(text, field.precision);
        writeText(out, field, narrow.data(), narrow.size());
    }
}

// Prints one character. In the Runtime dialect a zero value is written and counted like any other;
// in User32 it yields nothing, not even the padding of a width.
template <typename Char>
void writeCharacter(Writer<Char>& out, const Field& field, int value, bool wideArgument, Dialect dialect)
{
    if (dialect == Dialect::User32 && value == 0)
        return; // wsprintf ignores a character whose value is zero
    if (wideArgument == kWideOutput<Char>) {
        Char c = static_cast<Char>(value);
        writeText(out, field, &c, 1);
        return;
    }
    if constexpr (kWideOutput<Char>) {
        char byte = static_cast<char>(value);
        std::u16string wide;
        wince::codepage::toWide(CP_ACP, std::string_view(&byte, 1), wide);
        // Padding is worked out from the converted size rather than from 1, because one character
        // can take more than one unit in the other width.
        writeText(out, field, wide.data(), wide.size());
    } else {
        char16_t unit = static_cast<char16_t>(value);
        std::string narrow;
        wince::codepage::toMultiByte(CP_ACP, std::u16string_view(&unit, 1), narrow);
        writeText(out, field, narrow.data(), narrow.size());
    }
}

// Small types arrive promoted to int, so they are read as int and then cut down: "%hhd" with 300
// prints 44. Each read advances the caller's list, as Arguments is passed by reference.
long long readSigned(Arguments& args, Size size)
{
    switch (size) {
    case Size::Byte: return static_cast<signed char>(va_arg(args.list, int));
    case Size::Short: return static_cast<short>(va_arg(args.list, int));
    case Size::Int64: return va_arg(args.list, long long);
    case Size::Pointer: return va_arg(args.list, intptr_t);
    default: return va_arg(args.list, int); // int, and the 32-bit LONG of %ld
    }
}

// The unsigned counterpart; cutting down drops the sign extension, so "%hu" given -1 prints 65535.
uint64_t readUnsigned(Arguments& args, Size size)
{
    switch (size) {
    case Size::Byte: return static_cast<unsigned char>(va_arg(args.list, unsigned));
    case Size::Short: return static_cast<unsigned short>(va_arg(args.list, unsigned));
    case Size::Int64: return va_arg(args.list, unsigned long long);
    case Size::Pointer: return va_arg(args.list, uintptr_t);
    default: return va_arg(args.list, unsigned); // unsigned, and the 32-bit DWORD of %lu
    }
}

} // namespace

// Parses flags, width, precision, size and type in that order, takes arguments in the order they
// are met, and writes through Writer. The returned length counts all the text produced, including
// what didn't fit the capacity; callers rely on that to detect truncation. The buffer is not
// terminated here.
template <typename Char>
Rendered render(Char* buffer, size_t capacity, const Char* format, Arguments& args, Dialect dialect, const char* caller)
{
    if (!format) {
        report(caller, "null format");
        return {0, true};
    }
    Writer<Char> out(buffer, capacity);
    const Char* p = format;
    while (*p) {
        if (*p != '%') {
            const Char* start = p;
            while (*p && *p != '%')
                ++p;
            out.put(start, static_cast<size_t>(p - start));
            continue;
        }
        ++p;
        // A fresh Field for each conversion, so no flag or width carries over to the next.
        Field field;
        // Flags may come in any order and be repeated. In User32 '+' and ' ' aren't flags: "%+d"
        // takes '+' as an unknown type, prints it, and then copies "d" as plain text without using
        // an argument.
        for (;; ++p) {
            if (*p == '-')
                field.left = true;
            else if (*p == '0')
                field.zero = true;
            else if (*p == '#')
                field.alternate = true;
            else if (*p == '+' && dialect == Dialect::Runtime)
                field.plus = true;
            else if (*p == ' ' && dialect == Dialect::Runtime)
                field.space = true;
            else
                break;
        }
        if (*p == '*') {
            int width = va_arg(args.list, int);
            if (width < 0)
                field.left = true; // a negative width argument means '-' and its magnitude
            // Widened before negating, because -INT_MIN doesn't fit an int.
            field.width = width < 0 ? static_cast<size_t>(-static_cast<long long>(width)) : static_cast<size_t>(width);
            ++p;
        } else {
            field.width = static_cast<size_t>(readNumber(p));
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                int precision = va_arg(args.list, int);
                field.precision = precision < 0 ? -1 : precision; // negative: as if none were given
                ++p;
            } else {
                field.precision = readNumber(p);
            }
        }
        Size size = Size::Default;
        TextWidth textWidth = TextWidth::Own;
        // One modifier can mean two things: for numbers it sets the size, for strings and
        // characters the text width. Both are recorded, since the type letter isn't known yet.
        switch (*p) {
        case 'h':
            ++p;
            size = *p == 'h' ? (++p, Size::Byte) : Size::Short;
            textWidth = TextWidth::Narrow;
            break;
        case 'l':
            ++p;
            if (*p == 'l') {
                ++p;
                size = Size::Int64;
            } else {
                size = Size::Long;
                textWidth = TextWidth::Wide;
            }
            break;
        case 'w':
            ++p;
            textWidth = TextWidth::Wide;
            break;
        case 'L':
            ++p;
            size = Size::LongDouble;
            break;
        case 'I':
            // The characters are tested from left to right and the test stops at the first
            // mismatch, so a format that ends right after 'I' is not read past its terminator.
            if (p[1] == '6' && p[2] == '4') {
                p += 3;
                size = Size::Int64;
            } else if (p[1] == '3' && p[2] == '2') {
                p += 3;
                size = Size::Long;
            } else {
                ++p;
                size = Size::Pointer;
            }
            break;
        default:
            break;
        }
        Char type = *p;
        if (!type)
            break; // the format ends inside a conversion: nothing more is printed
        ++p;
        switch (type) {
        case 'd':
        case 'i': {
            long long value = readSigned(args, size);
            // Negated as unsigned, because the most negative 64-bit value has no positive
            // counterpart in long long; the wraparound gives its magnitude exactly.
            uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
            // A minus sign wins over both flags, and '+' wins over the space.
            char sign = value < 0 ? '-' : field.plus ? '+' : field.space ? ' ' : 0;
            writeInteger(out, field, magnitude, sign, 10, false, dialect);
            break;
        }
        case 'u':
            writeInteger(out, field, readUnsigned(args, size), 0, 10, false, dialect);
            break;
        case 'o':
            writeInteger(out, field, readUnsigned(args, size), 0, 8, false, dialect);
            break;
        case 'x':
        case 'X':
            writeInteger(out, field, readUnsigned(args, size), 0, 16, type == 'X', dialect);
            break;
        case 'p': {
            // Upper-case hex, zero-padded to the pointer's width.
            Field pointer = field;
            // Set on a copy, so width and '-' still apply. With 8-byte pointers the precision is
            // 16, and 0x1234 prints as 0000000000001234.
            pointer.precision = 2 * sizeof(void*);
            uintptr_t value = reinterpret_cast<uintptr_t>(va_arg(args.list, void*));
            writeInteger(out, pointer, value, 0, 16, true, dialect);
            break;
        }
        case 'c':
        case 'C': {
            bool ownWidth = type == 'c';
            // An h, l or w modifier decides outright. Without one, 'c' has the output's width and
            // 'C' the opposite: in wide output "%c" is wide and "%C" narrow, in narrow output the
            // reverse. The strings below follow the same rule.
            bool wide = textWidth == TextWidth::Wide || (textWidth == TextWidth::Own && ownWidth == kWideOutput<Char>);
            writeCharacter(out, field, va_arg(args.list, int), wide, dialect);
            break;
        }
        case 's':
        case 'S': {
            bool ownWidth = type == 's';
            bool wide = textWidth == TextWidth::Wide || (textWidth == TextWidth::Own && ownWidth == kWideOutput<Char>);
            writeString(out, field, va_arg(args.list, const void*), wide);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G': {
            if (dialect == Dialect::User32) {
                report(caller, "no floating point in wsprintf; the conversion prints its letter");
                out.put(type);
                break;
            }
            // The argument must be read with the type it was passed as, so a long double is
            // fetched as one and only then converted to double.
            double value = size == Size::LongDouble ? static_cast<double>(va_arg(args.list, long double))
                                                    : va_arg(args.list, double);
            writeFloat(out, field, value, static_cast<char>(type));
            break;
        }
        case 'n':
            // Writing through an argument pointer is refused, as current runtimes do.
            report(caller, "%n is not supported");
            // Ends the whole rendering; the text so far stays in the buffer, and the failed flag
            // makes the callers return -1.
            return {out.length(), true};
        default:
            out.put(type); // "%%", and letters the runtime does not know
            break;
        }
    }
    return {out.length(), false};
}

// The template's body is visible only in this source file, so both widths are instantiated here
// for other files to link against.
template Rendered render<char>(char*, size_t, const char*, Arguments&, Dialect, const char*);
template Rendered render<char16_t>(char16_t*, size_t, const char16_t*, Arguments&, Dialect, const char*);

namespace {

// Lengths that an int cannot hold are reported as -1, the same as a failure.
int asResult(size_t length)
{
    return length > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(length);
}

} // namespace

// Output limited to count characters. With count 5, "abc" is stored with a terminator and returns
// 3, "hello" fills the buffer and returns 5, and "hello!" stores five characters and returns -1. A
// null buffer is accepted only with count 0.
template <typename Char> int bounded(Char* buffer, size_t count, const Char* format, va_list list, const char* caller)
{
    if (!buffer && count) {
        report(caller, "null buffer");
        return -1;
    }
    Arguments args;
    // Rendering works on a copy, so the caller's list is not advanced; each va_copy needs its
    // va_end before returning.
    va_copy(args.list, list);
    Rendered result = render(buffer, count, format, args, Dialect::Runtime, caller);
    va_end(args.list);
    // Also runs after a failure: a null format leaves an empty string whenever count is not 0.
    if (result.length < count)
        buffer[result.length] = 0;
    if (result.failed || result.length > count)
        return -1;
    return asResult(result.length); // length == count: stored whole, without a terminator
}

// Measures only: with capacity 0 nothing is stored, yet the length is still counted. Char is named
// explicitly because it can't be deduced from nullptr.
template <typename Char> int counted(const Char* format, va_list list, const char* caller)
{
    Arguments args;
    va_copy(args.list, list);
    Rendered result = render<Char>(nullptr, 0, format, args, Dialect::Runtime, caller);
    va_end(args.list);
    return result.failed ? -1 : asResult(result.length);
}

// No limit applies, so the caller must provide room for the whole text and its terminator.
template <typename Char> int unbounded(Char* buffer, const Char* format, va_list list, const char* caller)
{
    if (!buffer) {
        report(caller, "null buffer");
        return -1;
    }
    Arguments args;
    va_copy(args.list, list);
    Rendered result = render(buffer, SIZE_MAX, format, args, Dialect::Runtime, caller);
    va_end(args.list);
    // The terminator is written on failure too, closing off whatever was produced up to then.
    buffer[result.length] = 0;
    return result.failed ? -1 : asResult(result.length);
}

// Unlike bounded, text that is too long is cut silently, and the number of characters stored is
// returned instead of -1.
template <typename Char> int user32(Char* buffer, const Char* format, va_list list, const char* caller)
{
    if (!buffer) {
        report(caller, "null buffer");
        return -1;
    }
    Arguments args;
    va_copy(args.list, list);
    Rendered result = render(buffer, kUser32Limit - 1, format, args, Dialect::User32, caller);
    va_end(args.list);
    // The rendered length may exceed the capacity, so it is capped first; the one character held
    // back from render leaves room for the terminator.
    size_t stored = std::min(result.length, kUser32Limit - 1);
    buffer[stored] = 0;
    return result.failed ? -1 : static_cast<int>(stored);
}

// Both widths of each entry point, for the same reason as render above.
template int bounded<char>(char*, size_t, const char*, va_list, const char*);
template int bounded<char16_t>(char16_t*, size_t, const char16_t*, va_list, const char*);
template int counted<char>(const char*, va_list, const char*);
template int counted<char16_t>(const char16_t*, va_list, const char*);
template int unbounded<char>(char*, const char*, va_list, const char*);
template int unbounded<char16_t>(char16_t*, const char16_t*, va_list, const char*);
template int user32<char>(char*, const char*, va_list, const char*);
template int user32<char16_t>(char16_t*, const char16_t*, va_list, const char*);

} // namespace wince::format
