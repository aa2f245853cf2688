// Floating-point conversions as the CE C runtime prints them: the runtime derives at most
// 17 significant digits from a double, rounds those half away from zero to the requested
// precision, prints zeros beyond them, and writes exponents with at least three digits.
#include "format_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace wince::format {

namespace {

constexpr int kSignificantDigits = 17;

// A finite magnitude as d0.d1d2... x 10^exponent.
struct Decimal {
    char digits[kSignificantDigits];
    long long count = 0;
    int exponent = 0;
};

Decimal decompose(double magnitude)
{
    // std::to_chars gives the correctly rounded 17 digits: "d.dddddddddddddddde+XX".
    char text[40];
    auto converted = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                   kSignificantDigits - 1);
    Decimal d;
    d.digits[0] = text[0];
    std::memcpy(d.digits + 1, text + 2, kSignificantDigits - 1);
    d.count = kSignificantDigits;
    const char* e = std::find(text, converted.ptr, 'e');
    bool negative = e[1] == '-';
    for (const char* p = e + 2; p < converted.ptr; ++p)
        d.exponent = d.exponent * 10 + (*p - '0');
    if (negative)
        d.exponent = -d.exponent;
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the decimal digits.
void roundTo(Decimal& d, long long keep)
{
    if (keep >= d.count)
        return;
    if (keep < 0) {
        d.count = 0; // below the last printed place: the value prints as zero
        return;
    }
    bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (!up)
        return;
    long long i = keep - 1;
    while (i >= 0 && d.digits[i] == '9')
        d.digits[i--] = '0';
    if (i >= 0) {
        ++d.digits[i];
        return;
    }
    d.digits[0] = '1'; // 9.99.. (or a lone rounded-up half) carries into a new leading digit
    d.count = 1;
    ++d.exponent;
}

// Digits d[first], d[first+1], ... for `n` places; places outside the known digits are zeros.
template <typename Char> void writeDigits(Writer<Char>& out, const Decimal& d, long long first, long long n)
{
    if (n <= 0)
        return;
    if (first < 0) {
        long long zeros = std::min(n, -first);
        out.repeat(Char('0'), static_cast<size_t>(zeros));
        first += zeros;
        n -= zeros;
    }
    for (; n > 0 && first < d.count; ++first, --n)
        out.put(Char(d.digits[first]));
    if (n > 0)
        out.repeat(Char('0'), static_cast<size_t>(n));
}

template <typename Char>
void writeFixed(Writer<Char>& out, const Field& field, Decimal d, long long precision, char sign)
{
    roundTo(d, d.exponent + precision + 1);
    long long integerDigits = d.exponent >= 0 ? d.exponent + 1 : 1;
    bool point = precision > 0 || field.alternate;
    size_t length = static_cast<size_t>((sign ? 1 : 0) + integerDigits + (point ? 1 : 0) + precision);
    padLeading(out, field, length, field.zero);
    if (sign)
        out.put(Char(sign));
    padZeros(out, field, length, field.zero);
    if (d.exponent >= 0)
        writeDigits(out, d, 0, integerDigits);
    else
        out.put(Char('0'));
    if (point)
        out.put(Char('.'));
    writeDigits(out, d, d.exponent + 1, precision);
    padTrailing(out, field, length);
}

template <typename Char>
void writeScientific(Writer<Char>& out, const Field& field, Decimal d, long long precision, char sign, bool upper)
{
    roundTo(d, precision + 1);
    char exponent[16];
    int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
    int e = 0;
    exponent[e++] = upper ? 'E' : 'e';
    exponent[e++] = d.exponent < 0 ? '-' : '+';
    exponent[e++] = static_cast<char>('0' + magnitude / 100 % 10);
    exponent[e++] = static_cast<char>('0' + magnitude / 10 % 10);
    exponent[e++] = static_cast<char>('0' + magnitude % 10);
    bool point = precision > 0 || field.alternate;
    size_t length = static_cast<size_t>((sign ? 1 : 0) + 1 + (point ? 1 : 0) + precision + e);
    padLeading(out, field, length, field.zero);
    if (sign)
        out.put(Char(sign));
    padZeros(out, field, length, field.zero);
    writeDigits(out, d, 0, 1);
    if (point)
        out.put(Char('.'));
    writeDigits(out, d, 1, precision);
    out.ascii(exponent, static_cast<size_t>(e));
    padTrailing(out, field, length);
}

// %g: precision counts significant digits; the exponent after rounding picks the style,
// and trailing zeros go unless '#' is given.
template <typename Char>
void writeGeneral(Writer<Char>& out, const Field& field, const Decimal& d, long long precision, char sign, bool upper)
{
    long long significant = precision < 0 ? 6 : precision == 0 ? 1 : precision;
    Decimal rounded = d;
    roundTo(rounded, significant);
    long long lastNonZero = -1;
    for (long long i = 0; i < rounded.count; ++i)
        if (rounded.digits[i] != '0')
            lastNonZero = i;
    int exponent = lastNonZero < 0 ? 0 : rounded.exponent;
    if (exponent < -4 || exponent >= significant) {
        long long fraction = significant - 1;
        if (!field.alternate)
            fraction = std::min(fraction, std::max(0LL, lastNonZero));
        writeScientific(out, field, rounded, fraction, sign, upper);
    } else {
        long long fraction = significant - 1 - exponent;
        if (!field.alternate)
            fraction = std::min(fraction, std::max(0LL, lastNonZero - exponent));
        writeFixed(out, field, rounded, fraction, sign);
    }
}

} // namespace

template <typename Char> void writeFloat(Writer<Char>& out, const Field& field, double value, char conversion)
{
    bool upper = conversion == 'E' || conversion == 'G';
    char sign = std::signbit(value) ? '-' : field.plus ? '+' : field.space ? ' ' : 0;
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        size_t length = (sign ? 1 : 0) + 3;
        padLeading(out, field, length, false);
        if (sign)
            out.put(Char(sign));
        out.ascii(text, 3);
        padTrailing(out, field, length);
        return;
    }
    Decimal d = decompose(std::fabs(value));
    long long precision = field.precision;
    switch (conversion) {
    case 'f':
        writeFixed(out, field, d, precision < 0 ? 6 : precision, sign);
        break;
    case 'e':
    case 'E':
        writeScientific(out, field, d, precision < 0 ? 6 : precision, sign, upper);
        break;
    default:
        writeGeneral(out, field, d, precision, sign, upper);
        break;
    }
}

template void writeFloat<char>(Writer<char>&, const Field&, double, char);
template void writeFloat<char16_t>(Writer<char16_t>&, const Field&, double, char);

} // namespace wince::format
