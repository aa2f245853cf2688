// Truncation rules of the bounded forms, user32's wsprintf and the kernel's NKDbgPrintfW.
#include <windows.h>

#include <cstdarg>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "format_cases.h"

namespace {

using format_test::FormatCase;

// Checks what happens at the edge of the room given: the runtime's bounded forms stop at a count,
// user32's at a fixed cap, and NKDbgPrintfW at the same cap for one debug entry. The via helpers
// pack variadic arguments into a va_list, so the argument-list forms can be called like the
// variadic ones. BoundCase rows reach checkBound through Bounded, and CapCase rows drive
// User32Cap. The debug channel is shared between tests, so a test that reads it clears it first.
int viaVsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return result;
}

int viaVsnprintf(char* buffer, size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = _vsnprintf(buffer, count, format, args);
    va_end(args);
    return result;
}

int viaVscwprintf(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = _vscwprintf(format, args);
    va_end(args);
    return result;
}

int viaVscprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = _vscprintf(format, args);
    va_end(args);
    return result;
}

int viaWvsprintfW(WCHAR* buffer, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = wvsprintfW(buffer, format, args);
    va_end(args);
    return result;
}

// The text "abcde" (length 5) formatted into `count` units.
struct BoundCase {
    // Room passed to the call, in units. The real buffer has 16 units whatever this says, so a
    // write past the count shows up instead of corrupting memory.
    size_t count;
    // 5 as soon as the five characters fit, even when the terminator does not; -1 once text is
    // lost.
    int result;
    // Also the index where the terminator or an untouched unit is expected. The unit after it is
    // read too, so this must stay at 14 or below.
    size_t stored;    // units of "abcde" written
    bool terminated;  // a terminator follows them
};

class Bounded : public ::testing::TestWithParam<BoundCase> {};

// Checks the result, the stored units and the two units behind them. With count 4 the call returns
// -1, a to d are stored and units 4 and 5 are still '#'. With count 6 unit 5 becomes zero and unit
// 6 stays '#'.
template <typename Char, typename Call> void checkBound(const BoundCase& c, Call call)
{
    // Neither zero nor a letter of the text, so a written unit can't be mistaken for an untouched
    // one.
    const Char sentinel = Char('#');
    std::vector<Char> buffer(16, sentinel);
    EXPECT_EQ(call(buffer.data(), c.count), c.result);
    const char* text = "abcde";
    for (size_t i = 0; i < c.stored; ++i)
        EXPECT_EQ(buffer[i], Char(text[i])) << "unit " << i;
    EXPECT_EQ(buffer[c.stored], c.terminated ? Char(0) : sentinel);
    EXPECT_EQ(buffer[c.stored + 1], sentinel);
}

TEST_P(Bounded, WideForms)
{
    checkBound<WCHAR>(GetParam(), [](WCHAR* b, size_t n) { return _snwprintf(b, n, u"%s", u"abcde"); });
    // Splitting the text between literal and argument puts the cut in different places: count 1
    // ends inside the literal "ab", count 4 inside the converted argument, after "cd".
    checkBound<WCHAR>(GetParam(), [](WCHAR* b, size_t n) { return viaVsnwprintf(b, n, u"ab%hs", "cde"); });
}

TEST_P(Bounded, NarrowForms)
{
    checkBound<char>(GetParam(), [](char* b, size_t n) { return _snprintf(b, n, "%s", "abcde"); });
    // Mirror of the wide case: here the wide argument is converted to narrow, and the count limits
    // the converted output.
    checkBound<char>(GetParam(), [](char* b, size_t n) { return viaVsnprintf(b, n, "ab%ls", u"cde"); });
}

INSTANTIATE_TEST_SUITE_P(Counts, Bounded, ::testing::Values(
    BoundCase{10, 5, 5, true},
    BoundCase{6, 5, 5, true},     // length < count: text and terminator
    BoundCase{5, 5, 5, false},    // length == count: the text fills the buffer, no terminator
    BoundCase{4, -1, 4, false},   // length > count: count units, no terminator, -1
    BoundCase{1, -1, 1, false},
    BoundCase{0, -1, 0, false}));

TEST(BoundedEdges, EmptyTextAndNullBuffers)
{
    WCHAR wide[2] = {u'#', u'#'};
    // Length 0 equals count 0, so this follows the exact-fit rule: success, and no terminator.
    // Count 1 below leaves room for the terminator.
    EXPECT_EQ(_snwprintf(wide, 0, u""), 0);
    EXPECT_EQ(wide[0], u'#');
    EXPECT_EQ(_snwprintf(wide, 1, u""), 0);
    EXPECT_EQ(wide[0], u'\0');
    // A null buffer is accepted with count 0, but text that doesn't fit still gives -1 and not the
    // needed length; measuring is the job of _scprintf and _scwprintf.
    EXPECT_EQ(_snprintf(nullptr, 0, ""), 0);
    EXPECT_EQ(_snprintf(nullptr, 0, "abc"), -1);
}

TEST(Counting, ArgumentListFormsMatchTheVariadicOnes)
{
    // "123-xyz" has 7 units. The counts leave out the terminator and include padding: "  2.0"
    // gives 5, and a width of 1000 gives 999 spaces and one digit.
    EXPECT_EQ(viaVscwprintf(u"%d-%ls", 123, u"xyz"), 7);
    EXPECT_EQ(viaVscprintf("%5.1f", 2.0), 5);
    EXPECT_EQ(_scwprintf(u"%1000d", 1), 1000);
}

// wsprintf: user32's rules differ from the runtime's.
class User32Wide : public ::testing::TestWithParam<FormatCase<WCHAR>> {};

TEST_P(User32Wide, FormatsAsUser32)
{
    const FormatCase<WCHAR>& c = GetParam();
    // wsprintfW is given no size, so the buffer must exceed the 1024 units it can fill.
    std::vector<WCHAR> buffer(1100, u'#');
    int length = c.user32(buffer.data());
    // Must stop the test on a mismatch: a result of -1 cast to size_t would be a huge index below.
    ASSERT_EQ(length, static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::u16string(buffer.data(), static_cast<size_t>(length)), c.expected);
    EXPECT_EQ(buffer[static_cast<size_t>(length)], u'\0');
}

// Several rows give other text in the runtime forms: there a zero %c is kept as a character, and
// %.0d of 0 prints nothing. An unsupported conversion prints its letter without its width, flags
// or argument, which is why 7 in the %f row goes to %d.
INSTANTIATE_TEST_SUITE_P(Conversions, User32Wide, ::testing::Values(
    format_test::wide(u"%d-%s-%hs-%S", u"5-x-y-z", 5, u"x", "y", "z"),
    format_test::wide(u"%lu %lx %02X %#x %-4d|", u"4294967295 ff 0A 0x1f 7   |", static_cast<DWORD>(0xFFFFFFFF),
                      static_cast<DWORD>(255), 10, 31, 7),
    format_test::wide(u"a%cb", u"ab", 0),              // a zero character is ignored
    format_test::wide(u"%.0d|%.0u", u"0|0", 0, 0u),    // precision 0 counts as 1
    format_test::wide(u"%f %d", u"f 7", 7),            // no floating point: nothing consumed
    format_test::wide(u"%+d", u"+d", 5),               // '+' is no flag in user32
    format_test::wide(u"%s", u"(null)", static_cast<const WCHAR*>(nullptr)),
    format_test::wide(u"%p", u"0000000000001234", reinterpret_cast<void*>(0x1234))));

TEST(User32Wide, FloatingPointLeavesADebugLine)
{
    wince::debug::clear();
    WCHAR buffer[16];
    // Width and precision vanish with the conversion, leaving the single letter f.
    EXPECT_EQ(wsprintfW(buffer, u"%6.2f", 1.0), 1);
    EXPECT_EQ(std::u16string(buffer), u"f");
    EXPECT_NE(wince::debug::text().find(u"wsprintfW: no floating point"), std::u16string::npos);
}

struct CapCase {
    size_t length;
    // The smaller of the length and 1023. Unlike the bounded runtime forms, a cut returns the
    // number of units kept, not -1.
    int result;
};
class User32Cap : public ::testing::TestWithParam<CapCase> {};

TEST_P(User32Cap, OutputStopsAt1023UnitsAndATerminator)
{
    std::u16string wideText(GetParam().length, u'w');
    std::vector<WCHAR> wide(1100, u'#');
    EXPECT_EQ(wsprintfW(wide.data(), u"%s", wideText.c_str()), GetParam().result);
    // Building the string from the bare pointer relies on the terminator, so this also shows that
    // cut output is terminated.
    EXPECT_EQ(std::u16string(wide.data()), wideText.substr(0, static_cast<size_t>(GetParam().result)));
    // A full output takes units 0 to 1022 and its terminator 1023, so 1024 is the first unit that
    // must stay untouched.
    EXPECT_EQ(wide[1024], u'#');
    EXPECT_EQ(viaWvsprintfW(wide.data(), u"%s", wideText.c_str()), GetParam().result);

    std::string narrowText(GetParam().length, 'n');
    std::vector<char> narrow(1100, '#');
    EXPECT_EQ(wsprintfA(narrow.data(), "%s", narrowText.c_str()), GetParam().result);
    EXPECT_EQ(std::string(narrow.data()), narrowText.substr(0, static_cast<size_t>(GetParam().result)));
    EXPECT_EQ(narrow[1024], '#');
}

// The rows straddle the cap: one below, exactly at it, the first length that loses a unit, and far
// beyond.
INSTANTIATE_TEST_SUITE_P(Lengths, User32Cap, ::testing::Values(
    CapCase{1022, 1022}, CapCase{1023, 1023}, CapCase{1024, 1023}, CapCase{5000, 1023}));

TEST(User32Narrow, WideArgumentsAndNullBuffer)
{
    char buffer[32];
    // In the narrow form %S and %ls both take wide text. U+00E9 becomes the single byte E9 in code
    // page 1252, so the result is 5 bytes.
    EXPECT_EQ(wsprintfA(buffer, "%s|%S|%ls", "n", u"w", u"\u00e9"), 5);
    EXPECT_EQ(std::string(buffer), "n|w|\xe9");
    EXPECT_EQ(wsprintfA(nullptr, "x"), -1);
    EXPECT_EQ(wsprintfW(nullptr, u"x"), -1);
}

TEST(NKDbgPrintf, FormatsOneEntryOnTheDebugChannel)
{
    wince::debug::clear();
    NKDbgPrintfW(u"%hs Miss\r\n", "KAVREN_Init");
    NKDbgPrintfW(u"[Pellin]addr--%02X:%02X\r\n", 0xAB, 0x1);
    std::vector<std::u16string> entries = wince::debug::entries();
    // Stops before the indexing below if the two calls did not give exactly two entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], u"KAVREN_Init Miss\r\n");
    EXPECT_EQ(entries[1], u"[Pellin]addr--AB:01\r\n");
}

TEST(NKDbgPrintf, RetailMessageHonoursItsCondition)
{
    wince::debug::clear();
    // The inner parentheses make format and arguments one macro argument. A zero condition must
    // leave no trace at all, hence the comparison of the whole channel text.
    RETAILMSG(0, (u"hidden %d\r\n", 1));
    RETAILMSG(1, (u"shown %d\r\n", 2));
    EXPECT_EQ(wince::debug::text(), u"shown 2\r\n");
}

TEST(NKDbgPrintf, LongOutputIsCutTo1023Units)
{
    wince::debug::clear();
    std::u16string text(3000, u'x');
    // The '!' would be unit 3001, so it falls in the cut part. The rest is dropped, not carried
    // into a second entry.
    NKDbgPrintfW(u"%s!", text.c_str());
    std::vector<std::u16string> entries = wince::debug::entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], text.substr(0, 1023));
}

TEST(NKDbgPrintf, RefusedFormatWritesOnlyTheReason)
{
    wince::debug::clear();
    int n = 0;
    NKDbgPrintfW(u"abc%n", &n);
    // Equality shows that "abc" is not written either, although it stands before the refused %n.
    EXPECT_EQ(wince::debug::text(), u"wince: NKDbgPrintfW: %n is not supported\r\n");
}

} // namespace
