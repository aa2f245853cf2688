// Conformance of the narrow C-runtime formatting forms (_snprintf, _scprintf).
#include <windows.h>

#include <climits>
#include <gtest/gtest.h>
#include <vector>

#include "format_cases.h"

namespace {

using format_test::FormatCase;
using format_test::narrow;

// Runs each row through _snprintf and _scprintf, which must agree on the length, and compares the
// text byte for byte. Rows come from narrow(), which binds the arguments, and their expected bytes
// depend on the test device using ANSI code page 1252. Calls that must fail have a test of their
// own.
class NarrowRuntime : public ::testing::TestWithParam<FormatCase<char>> {};

TEST_P(NarrowRuntime, FormatsAsTheMicrosoftRuntime)
{
    const FormatCase<char>& c = GetParam();
    std::vector<char> buffer(512, '#');
    int length = c.bounded(buffer.data(), buffer.size());
    // Must hold before the length serves as an index; -1 would turn into a huge size_t.
    ASSERT_EQ(length, static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), c.expected);
    EXPECT_EQ(buffer[static_cast<size_t>(length)], '\0');
    EXPECT_EQ(c.counted(), length);
}

// Typed variables make narrow() deduce a string pointer for the bound argument, not
// std::nullptr_t.
const WCHAR* const kNullWide = nullptr;
const char* const kNullNarrow = nullptr;

// Precision also cuts the "(null)" placeholder, so %.2s gives "(n". U+1F600 is two UTF-16 units
// and therefore becomes two question marks.
INSTANTIATE_TEST_SUITE_P(Strings, NarrowRuntime, ::testing::Values(
    narrow("%s|%hs", "abc|def", "abc", "def"),
    narrow("%ls|%ws|%S", "wide|text|opposite", u"wide", u"text", u"opposite"),
    narrow("%s=%S", "key=value", "key", u"value"),
    narrow("%ls", "\xe9\x80", u"\u00e9\u20ac"),             // ANSI code page 1252
    narrow("%ls|%S", "??|??", u"\u65e5\u672c", u"\U0001F600"), // unmappable: '?' per UTF-16 unit
    narrow("%.2ls|%.1ls|%5ls|", "ab|\xe9|   ab|", u"abcdef", u"\u00e9\u20ac", u"ab"),
    narrow("%s|%ls|%.2s", "(null)|(null)|(n", kNullNarrow, kNullWide, kNullNarrow),
    narrow("%05s|%-4s|", "000ab|ab  |", "ab", "ab")));

INSTANTIATE_TEST_SUITE_P(Characters, NarrowRuntime, ::testing::Values(
    narrow("%c%hc", "xq", 'x', 'q'),
    narrow("%lc|%C|%wc", "\xe9|\x80|?", u'\u00e9', u'\u20ac', u'\u65e5'),
    narrow("%3c|", "  z|", 'z')));

INSTANTIATE_TEST_SUITE_P(Numbers, NarrowRuntime, ::testing::Values(
    narrow("%ld %lu", "-1 4294967295", static_cast<LONG>(-1), static_cast<DWORD>(0xFFFFFFFF)),
    narrow("%d%%", "50%", 50),
    narrow("*%2.2X\r\n", "*05\r\n", 5),
    narrow("%I64u", "18446744073709551615", ULLONG_MAX),
    narrow("%p", "00000000CAFEF00D", reinterpret_cast<void*>(0xCAFEF00D)),
    narrow("%6.2f|%e|%g", "  3.14|1.500000e+003|0.5", 3.14159, 1500.0, 0.5),
    narrow("$PTTKT,DATA,%hs", "$PTTKT,DATA,A1B2", "A1B2"),
    narrow("CIniFile::close(): Closed file %hs\n", "CIniFile::close(): Closed file a.ini\n", "a.ini")));

TEST(NarrowRuntimeErrors, PercentNAndNullArgumentsFail)
{
    // An arbitrary marker: the refused %n must leave it unchanged.
    int written = 77;
    char buffer[16];
    EXPECT_EQ(_snprintf(buffer, sizeof buffer, "x%n", &written), -1);
    EXPECT_EQ(written, 77);
    EXPECT_EQ(_snprintf(buffer, sizeof buffer, nullptr), -1);
    // With a nonzero count a null buffer is an error, even for text that would fit.
    EXPECT_EQ(_snprintf(nullptr, 4, "x"), -1);
    EXPECT_EQ(_scprintf(nullptr), -1);
}

} // namespace
