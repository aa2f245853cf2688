// Conformance of the wide C-runtime formatting forms (_snwprintf, _scwprintf, swprintf).
#include <windows.h>

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "format_cases.h"

namespace {

using format_test::FormatCase;
using format_test::wide;

// Runs each table row through _snwprintf, _scwprintf and swprintf, which must agree on text and
// length. Rows come from wide(), which captures the arguments by value; string arguments are
// captured as pointers, so the text behind them must outlive the test run, as literals do. Narrow
// arguments are converted with the test device's code page, 1252. Failing calls have separate
// tests, because a row can only describe output.
constexpr WCHAR kSentinel = 0xBEEF;

class WideRuntime : public ::testing::TestWithParam<FormatCase<WCHAR>> {};

TEST_P(WideRuntime, FormatsAsTheMicrosoftRuntime)
{
    const FormatCase<WCHAR>& c = GetParam();
    std::vector<WCHAR> buffer(512, kSentinel);
    int length = c.bounded(buffer.data(), buffer.size());
    // Guards the indexing below: a failed call returns -1, which as size_t would lie far outside
    // the buffer.
    ASSERT_EQ(length, static_cast<int>(c.expected.size()));
    // Built from pointer and length, not up to the first zero, so the row with an embedded zero
    // character is compared in full.
    EXPECT_EQ(std::u16string(buffer.data(), static_cast<size_t>(length)), c.expected);
    EXPECT_EQ(buffer[static_cast<size_t>(length)], u'\0');
    EXPECT_EQ(c.counted(), length);

    // This swprintf takes no count, so the vector must hold the longest row, its terminator and
    // the sentinel checked after it: at most 510 units of text.
    std::vector<WCHAR> unbounded(512, kSentinel);
    EXPECT_EQ(c.unbounded(unbounded.data()), length);
    EXPECT_EQ(std::u16string(unbounded.data(), static_cast<size_t>(length)), c.expected);
    EXPECT_EQ(unbounded[static_cast<size_t>(length)], u'\0');
    // Shows that the call writes nothing behind the terminator.
    EXPECT_EQ(unbounded[static_cast<size_t>(length) + 1], kSentinel);
}

const WCHAR* const kNullWideArg = nullptr;
const char* const kNullNarrowArg = nullptr;

// In a wide format plain %S takes narrow text, but an l or h prefix decides the width whatever the
// letter's case. Precision cuts before width pads: %5.1s makes "a" from "abc", then adds four
// spaces. With %*.*s the width 6 and precision 2 are taken from the arguments before the text.
INSTANTIATE_TEST_SUITE_P(Strings, WideRuntime, ::testing::Values(
    wide(u"%s", u"abc", u"abc"),
    wide(u"%ls|%ws", u"wide|text", u"wide", u"text"),
    wide(u"%hs", u"narrow", "narrow"),
    wide(u"%S", u"opposite", "opposite"),
    wide(u"%hs=%ls", u"key=value", "key", u"value"),
    wide(u"%S|%s|%lS|%hS", u"n|w|W|N", "n", u"w", u"W", "N"),
    wide(u"%hs", u"caf\u00e9 \u20ac", "caf\xe9 \x80"),        // ANSI code page 1252
    wide(u"%s", u"\U0001F600", u"\U0001F600"),
    wide(u"%s", u"(null)", kNullWideArg),
    wide(u"%hs", u"(null)", kNullNarrowArg),
    wide(u"%.3s", u"(nu", kNullWideArg),
    wide(u"%05s", u"000ab", u"ab"),                               // the runtime zero-pads text
    wide(u"%-5s|", u"ab   |", u"ab"),
    wide(u"%.2s", u"ab", u"abcdef"),
    wide(u"%5.1s", u"    a", u"abc"),
    wide(u"%.2hs", u"ab", "abcdef"),
    wide(u"%*.*s|", u"    ab|", 6, 2, u"abcdef")));

// Where char is signed, '\x80' arrives as -128, and the conversion must still see byte 80, the
// euro sign in code page 1252. The last row gives its length, 3, because a plain literal would end
// at the embedded zero.
INSTANTIATE_TEST_SUITE_P(Characters, WideRuntime, ::testing::Values(
    wide(u"%c", u"A", u'A'),
    wide(u"%hc%lc%C%wc", u"abcd", 'a', u'b', 'c', u'd'),
    wide(u"%hc", u"\u20ac", '\x80'),
    wide(u"%c", u"\u00e9", u'\u00e9'),
    wide(u"%3c|%-3c|", u"  x|y  |", u'x', u'y'),
    wide(u"a%cb", std::u16string(u"a\0b", 3), 0)));

// Short sizes keep the low bits: 65541 is 65536 + 5 and prints 5 with %hu, and 300 - 256 leaves 44
// with %hhd. A precision switches off zero padding, so %08.3d pads 007 with spaces. A negative *
// width means left alignment, and a negative * precision counts as none. The l prefix means 32
// bits here, which is why those arguments are cast to LONG or DWORD.
INSTANTIATE_TEST_SUITE_P(Integers, WideRuntime, ::testing::Values(
    wide(u"%d", u"-5", -5),
    wide(u"%i", u"42", 42),
    wide(u"%5d|%-5d|", u"   42|42   |", 42, 42),
    wide(u"%05d", u"-0042", -42),
    wide(u"%+d % d %+d", u"+7  7 -7", 7, 7, -7),
    wide(u"%.3d|%8.3d|%08.3d", u"007|    -007|     007", 7, -7, 7),
    wide(u"%.0d|%5.0d|", u"|     |", 0, 0),
    wide(u"%-08d|", u"5       |", 5),
    wide(u"%d", u"-2147483648", INT_MIN),
    wide(u"%u %u %+u", u"4294967295 4294967295 7", 4294967295u, -1, 7u),
    wide(u"%x %X %#x %#X %#x", u"ff FF 0xff 0XFF 0", 255, 255, 255, 255, 0),
    wide(u"%02X %08x %2.2X", u"05 0000beef 0A", 5, 0xbeef, 10),
    wide(u"%o %#o %#.0o", u"10 010 0", 8, 8, 0),
    wide(u"%ld %ld", u"-1 -2147483648", static_cast<LONG>(-1), static_cast<LONG>(INT_MIN)),
    wide(u"%lu %lx %lX", u"4294967295 deadbeef DEADBEEF", static_cast<DWORD>(0xFFFFFFFF),
         static_cast<DWORD>(0xDEADBEEF), static_cast<DWORD>(0xDEADBEEF)),
    wide(u"%hd %hd %hu", u"-2 -1 5", -2, 65535, 65541),
    wide(u"%hhu %hhd", u"255 44", 0x1FF, 300),
    wide(u"%I64d %lld", u"-1234567890123 -9223372036854775808", -1234567890123LL, LLONG_MIN),
    wide(u"%I64u %I64x", u"18446744073709551615 123456789abcdef", ULLONG_MAX, 0x123456789abcdefULL),
    wide(u"%I32d %Id %Iu", u"-5 -5 18446744073709551615", -5, static_cast<intptr_t>(-5), SIZE_MAX),
    wide(u"%*d|%-*d|%*d|", u"   42|1   |1   |", 5, 42, 4, 1, -4, 1),
    wide(u"%.*d", u"5", -1, 5)));

// %p prints 16 upper-case digits without a prefix, for null too; the 0x in the second row is
// literal text. Width counts from those 16 digits, so %20p adds four spaces.
INSTANTIATE_TEST_SUITE_P(Pointers, WideRuntime, ::testing::Values(
    wide(u"%p", u"0000000000001234", reinterpret_cast<void*>(0x1234)),
    wide(u"0x%p", u"0x0000000000ABCDEF", reinterpret_cast<void*>(0xABCDEF)),
    wide(u"%p", u"0000000000000000", static_cast<void*>(nullptr)),
    wide(u"%20p|%-18p|", u"    00000000DEADBEEF|00000000DEADBEEF  |", reinterpret_cast<void*>(0xDEADBEEF),
         reinterpret_cast<void*>(0xDEADBEEF))));

// Exact ties such as 0.125 and 2.5 round away from zero, while 2.675 is stored slightly below the
// tie and gives 2.67. Rounding can carry into the exponent: 9.9996 with three decimals becomes
// 1.000e+001. Exponents have at least three digits. %g keeps 100000 fixed but turns 1e6, whose
// exponent reaches the default precision of 6, into 1e+006.
INSTANTIATE_TEST_SUITE_P(Floats, WideRuntime, ::testing::Values(
    wide(u"%f", u"1.500000", 1.5),
    wide(u"%6.2f|%.2f", u"  3.14|3.14", 3.14159, 3.14159),
    wide(u"%.2f", u"2.67", 2.675),            // 17 digits: 2.6749999999999998
    wide(u"%.2f %.0f %.0f", u"0.13 1 3", 0.125, 0.5, 2.5), // halves away from zero
    wide(u"%-10.1f|", u"2.3       |", 2.25),
    wide(u"%.1f %.3e", u"10.0 1.000e+001", 9.96, 9.9996),
    wide(u"%e|%E", u"1.500000e+003|1.500000E-004", 1500.0, 0.00015),
    wide(u"%e %.0e %#.0e", u"0.000000e+000 2e+000 2.e+000", 0.0, 1.5, 1.5),
    wide(u"%g %g %g", u"0.0001 1e-005 1.23457e+008", 0.0001, 0.00001, 123456789.0),
    wide(u"%g %g %G %g", u"100000 1e+006 1E-010 0", 100000.0, 1e6, 1e-10, 0.0),
    wide(u"%#g %g %.3g", u"1.00000 2.5 3.14", 1.0, 2.5, 3.14159),
    wide(u"%10.3f|%+.1f|%.1f", u"    -1.000|+0.0|-0.0", -1.0, 0.0, -0.0),
    wide(u"%010.2f", u"-000003.50", -3.5),
    wide(u"%.3f %f", u"0.000 100000000000000000000.000000", 1e-10, 1e20),
    wide(u"%.20f", u"0.10000000000000001000", 0.1),   // zeros beyond 17 digits
    wide(u"%.*f", u"3.14", 2, 3.14159),
    wide(u"%Lf", u"0.250000", 0.25L),
    wide(u"%f %f %5.1f %E", u"inf -inf   nan INF", HUGE_VAL, -HUGE_VAL, std::nan(""), HUGE_VAL)));

// Flags and width before %% or an unknown letter are dropped, so %-5% is one percent sign. In the
// %k row the 3 is still there for %d. A lone percent sign at the end prints nothing.
INSTANTIATE_TEST_SUITE_P(Literals, WideRuntime, ::testing::Values(
    wide(u"100%%", u"100%"),
    wide(u"%-5%|", u"%|"),
    wide(u"%y|%5y|%hy", u"y|y|y"),          // unknown letters print as themselves
    wide(u"%k%d", u"k3", 3),                 // ... and consume no argument
    wide(u"abc%", u"abc"),
    wide(u"", u"")));

// Format lines the programs write.
INSTANTIATE_TEST_SUITE_P(ProgramLines, WideRuntime, ::testing::Values(
    wide(u"%02X:%02X:%02X:%02X:%02X:%02X", u"00:1A:7D:DA:71:0B", 0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x0B),
    wide(u"%02d:%02d:%02d %02d/%02d/%04d", u"09:05:00 31/12/2009", 9, 5, 0, 31, 12, 2009),
    wide(u"%hs(0x%p, %lu) failed, error %lu\n", u"os_fclose(0x00000000000000A0, 3) failed, error 6\n",
         "os_fclose", reinterpret_cast<void*>(0xA0), static_cast<DWORD>(3), static_cast<DWORD>(6)),
    wide(u"wince_organiseMemory(): dwTotalPhys 0x%x %6.2f\n", u"wince_organiseMemory(): dwTotalPhys 0x4000000  64.00\n",
         0x4000000, 64.0),
    wide(u"Ram Pages = %d / %d (%d%%)\n", u"Ram Pages = 12 / 16 (75%)\n", 12, 16, 75),
    wide(u"%ls%ls%ls", u"\\My Flash Disk\\Orthelin\\", u"\\My Flash Disk", u"\\Orthelin", u"\\")));

TEST(WideRuntimeErrors, PercentNFailsAndWritesNothingThroughThePointer)
{
    wince::debug::clear();
    int written = 1234;
    WCHAR buffer[16];
    EXPECT_EQ(_snwprintf(buffer, 16, u"ab%n", &written), -1);
    EXPECT_EQ(written, 1234);
    // The counting form must refuse too, though it has no output buffer.
    EXPECT_EQ(_scwprintf(u"%n", &written), -1);
    EXPECT_EQ(written, 1234);
    // A search, not equality, since both failing calls above ran after the clear.
    EXPECT_NE(wince::debug::text().find(u"%n is not supported"), std::u16string::npos);
}

TEST(WideRuntimeErrors, NullFormatOrBufferFails)
{
    WCHAR buffer[8];
    EXPECT_EQ(_snwprintf(buffer, 8, nullptr), -1);
    EXPECT_EQ(_scwprintf(nullptr), -1);
    // Without a count there is no zero-size case, so a null buffer is an error here.
    EXPECT_EQ(swprintf(nullptr, u"x"), -1);
    EXPECT_EQ(_snwprintf(nullptr, 8, u"x"), -1);
}

} // namespace
