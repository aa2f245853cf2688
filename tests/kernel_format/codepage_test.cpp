// Conformance of MultiByteToWideChar, WideCharToMultiByte, GetACP and GetOEMCP.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "test_device.h"

namespace {

// The input is a std::string so that it can hold an embedded NUL. With inputLength -1 the
// terminator is converted as well, so expected must include it.
struct ToWideCase {
    const char* label;
    UINT codePage;
    DWORD flags;
    std::string input;
    int inputLength; // -1: through the terminator
    std::u16string expected;
};
// GoogleTest finds this overload by argument-dependent lookup and shows the label for a failing
// row instead of the raw bytes of the struct.
void PrintTo(const ToWideCase& c, std::ostream* os)
{
    *os << c.label;
}

class ToWide : public ::testing::TestWithParam<ToWideCase> {};

TEST_P(ToWide, ConvertsAndQueriesTheSize)
{
    const ToWideCase& c = GetParam();
    int expectedLength = static_cast<int>(c.expected.size());
    // A null buffer with size 0 only asks for the length, which must equal what the real
    // conversion below returns.
    EXPECT_EQ(MultiByteToWideChar(c.codePage, c.flags, c.input.c_str(), c.inputLength, nullptr, 0), expectedLength);
    // Filled with a marker to show where writing stops. 64 units is longer than any expected text
    // in the table, so the index in the last check stays in range.
    std::vector<WCHAR> buffer(64, u'#');
    ASSERT_EQ(MultiByteToWideChar(c.codePage, c.flags, c.input.c_str(), c.inputLength, buffer.data(), 64),
              expectedLength);
    EXPECT_EQ(std::u16string(buffer.data(), c.expected.size()), c.expected);
    EXPECT_EQ(buffer[c.expected.size()], u'#'); // nothing beyond the result is written
}

// Six bytes of "h\xc3\xa9\xe2\x82\xac" make 3 units, or 4 with the terminator. Strings that
// contain a NUL are built with an explicit length, because the plain constructor would stop at it.
// A lead byte without its trail byte becomes '?' in page 936, whereas a cut UTF-8 sequence becomes
// U+FFFD.
INSTANTIATE_TEST_SUITE_P(Table, ToWide, ::testing::Values(
    ToWideCase{"utf8_terminated", CP_UTF8, 0, "h\xc3\xa9\xe2\x82\xac", -1, std::u16string(u"h\u00e9\u20ac\0", 4)},
    ToWideCase{"utf8_counted", CP_UTF8, 0, "h\xc3\xa9\xe2\x82\xac", 6, u"h\u00e9\u20ac"},
    ToWideCase{"utf8_outside_bmp", CP_UTF8, 0, "\xf0\x9f\x98\x80", 4, u"\U0001F600"},
    ToWideCase{"utf8_embedded_nul", CP_UTF8, MB_ERR_INVALID_CHARS, std::string("a\0b", 3), 3, std::u16string(u"a\0b", 3)},
    ToWideCase{"utf8_invalid_byte", CP_UTF8, 0, "a\xff" "b", 3, u"a\uFFFDb"},
    ToWideCase{"utf8_cut_sequence", CP_UTF8, 0, "\xe2\x82", 2, u"\uFFFD"},
    ToWideCase{"utf8_cut_then_ascii", CP_UTF8, 0, "\xe2\x82" "A", 3, u"\uFFFDA"},
    ToWideCase{"utf8_overlong", CP_UTF8, 0, "\xc0\x80", 2, u"\uFFFD\uFFFD"},
    ToWideCase{"utf8_surrogate", CP_UTF8, 0, "\xed\xa0\x80", 3, u"\uFFFD\uFFFD\uFFFD"},
    ToWideCase{"utf8_above_max", CP_UTF8, 0, "\xf4\x90\x80\x80", 4, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    ToWideCase{"acp_1252", CP_ACP, 0, "\xe9\x80", 2, u"\u00e9\u20ac"},
    ToWideCase{"acp_precomposed", CP_ACP, MB_PRECOMPOSED, "caf\xe9", -1, std::u16string(u"caf\u00e9\0", 5)},
    ToWideCase{"explicit_1252", 1252, 0, "\x80", 1, u"\u20ac"},
    ToWideCase{"explicit_936", 936, 0, "\xc4\xe3" "a", 3, u"\u4f60a"},
    ToWideCase{"cut_double_byte_936", 936, 0, "a\xc4", 2, u"a?"},
    ToWideCase{"oem_437", CP_OEMCP, 0, "\x82", 1, u"\u00e9"}));

// usedDefault is compared only for pages other than UTF-8, so its value in the UTF-8 rows has no
// effect.
struct ToMultiByteCase {
    const char* label;
    UINT codePage;
    std::u16string input;
    int inputLength;
    const char* defaultChar;
    std::string expected;
    BOOL usedDefault;
};
void PrintTo(const ToMultiByteCase& c, std::ostream* os)
{
    *os << c.label;
}

class ToMultiByte : public ::testing::TestWithParam<ToMultiByteCase> {};

TEST_P(ToMultiByte, ConvertsAndReportsTheDefaultCharacter)
{
    const ToMultiByteCase& c = GetParam();
    // UTF-8 conversions reject a used-default pointer with ERROR_INVALID_PARAMETER (row
    // wc_utf8_used_default), so these rows must pass null.
    bool utf8 = c.codePage == CP_UTF8;
    int expectedLength = static_cast<int>(c.expected.size());
    // 2 is neither TRUE nor FALSE, so a call that leaves the flag untouched is noticed.
    BOOL used = 2;
    EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, c.input.c_str(), c.inputLength, nullptr, 0, c.defaultChar,
                                  utf8 ? nullptr : &used),
              expectedLength);
    std::vector<char> buffer(64, '#');
    // Set again because the size query above was given the same pointer and may have changed it.
    used = 2;
    ASSERT_EQ(WideCharToMultiByte(c.codePage, 0, c.input.c_str(), c.inputLength, buffer.data(), 64, c.defaultChar,
                                  utf8 ? nullptr : &used),
              expectedLength);
    EXPECT_EQ(std::string(buffer.data(), c.expected.size()), c.expected);
    EXPECT_EQ(buffer[c.expected.size()], '#');
    if (!utf8) {
        EXPECT_EQ(used, c.usedDefault);
        // Without the flag pointer the text is the same.
        EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, c.input.c_str(), c.inputLength, buffer.data(), 64, c.defaultChar,
                                      nullptr),
                  expectedLength);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ToMultiByte, ::testing::Values(
    ToMultiByteCase{"utf8_terminated", CP_UTF8, u"\u00e9\u20ac\U0001F600", -1, nullptr,
                    std::string("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\0", 10), FALSE},
    ToMultiByteCase{"utf8_unpaired_surrogates", CP_UTF8, u"a\xD800" u"b\xDC00", 4, nullptr,
                    "a\xef\xbf\xbd" "b\xef\xbf\xbd", FALSE},
    ToMultiByteCase{"acp_1252", CP_ACP, u"\u00e9\u20ac", 2, nullptr, "\xe9\x80", FALSE},
    ToMultiByteCase{"acp_unmappable", CP_ACP, u"a\u65e5b", -1, nullptr, std::string("a?b\0", 4), TRUE},
    ToMultiByteCase{"acp_own_default", CP_ACP, u"a\u65e5b", 3, "#", "a#b", TRUE},
    ToMultiByteCase{"acp_outside_bmp", CP_ACP, u"\U0001F600", 2, nullptr, "??", TRUE},
    ToMultiByteCase{"explicit_936", 936, u"\u4f60a\u20ac", 3, nullptr, "\xc4\xe3" "a\x80", FALSE},
    ToMultiByteCase{"oem_437", CP_OEMCP, u"\u00e9\u20ac", 2, nullptr, "\x82?", TRUE}));

// These values hold only while no test has switched the device; ChineseDevice changes the setting
// and puts 1252 back in its TearDown.
TEST(CodePages, DeviceAnsiAndOemCodePages)
{
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
}

struct RoundTrip {
    UINT codePage;
    std::u16string text;
};
class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodePageRoundTrip, TextSurvivesBothWays)
{
    const RoundTrip& c = GetParam();
    char bytes[64];
    // Length -1 converts the terminator too, so byteCount includes it. Both default-character
    // arguments are null because the table also has UTF-8 rows, which would fail with them.
    int byteCount = WideCharToMultiByte(c.codePage, 0, c.text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    // Guards the index byteCount - 1 on the next line.
    ASSERT_GT(byteCount, 0);
    EXPECT_EQ(bytes[byteCount - 1], '\0');
    WCHAR back[64];
    // Passes the exact count, so the terminator travels as ordinary data. MB_ERR_INVALID_CHARS
    // turns bad bytes from the first step into a failure instead of a silent replacement.
    int units = MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, bytes, byteCount, back, 64);
    // size() leaves out the terminator, hence the + 1. For the row "x\U0001F600y\U00010348" the
    // text is 1 + 2 + 1 + 2 = 6 units, so 7 are expected.
    ASSERT_EQ(units, static_cast<int>(c.text.size()) + 1);
    EXPECT_EQ(std::u16string(back), c.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, CodePageRoundTrip, ::testing::Values(
    RoundTrip{CP_UTF8, u"\u00e9\u20ac"},
    RoundTrip{CP_UTF8, u"x\U0001F600y\U00010348"},
    RoundTrip{CP_UTF8, u"plain ASCII"},
    RoundTrip{CP_ACP, u"\u00e9\u20ac"},
    RoundTrip{1252, u"Stra\u00dfe \u2013 \u201cq\u201d"},
    RoundTrip{936, u"\u4f60\u597d, \u20ac"}));

// ASCII text in the single-byte Windows code pages, both ways, whole and cut short by the
// buffer; the shift-free pages convert it without the C library's iconv modules.
struct AsciiCase {
    UINT codePage;
};
void PrintTo(const AsciiCase& c, std::ostream* os)
{
    *os << "cp" << c.codePage;
}

class AsciiText : public ::testing::TestWithParam<AsciiCase> {};

// The maps file lists each file mapped into the process, and iconv loads its converters as shared
// objects, so a module in use shows up by name. If the file cannot be opened, the loop does not
// run and the result is false.
bool iconvModuleLoaded(UINT codePage)
{
    std::ifstream maps("/proc/self/maps");
    // The leading slash and the ".so" pin the whole file name, so a longer name that merely
    // contains the number does not match.
    const std::string module = "/CP" + std::to_string(codePage) + ".so";
    std::string line;
    while (std::getline(maps, line))
        if (line.find(module) != std::string::npos)
            return true;
    return false;
}

TEST_P(AsciiText, ConvertsUnitForUnit)
{
    const AsciiCase& c = GetParam();
    // Must be read before the first conversion, or a module loaded by this test would look like
    // one that was there already.
    const bool loadedBefore = iconvModuleLoaded(c.codePage);
    // 27 characters, including a control character and 0x7F, the highest ASCII code.
    const std::string ascii = "\\Storage Card\\debug.ini ~\x01\x7f";
    // Widens each char on its own, which gives the right text only because every character is
    // below 0x80.
    const std::u16string wideAscii(ascii.begin(), ascii.end());
    const int length = static_cast<int>(ascii.size());

    WCHAR wide[64];
    std::fill(std::begin(wide), std::end(wide), u'#');
    // The return value counts the terminator: 27 + 1 = 28.
    ASSERT_EQ(MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, ascii.c_str(), -1, wide, 64), length + 1);
    EXPECT_EQ(std::u16string(wide, ascii.size() + 1), std::u16string(wideAscii.c_str(), ascii.size() + 1));
    EXPECT_EQ(wide[ascii.size() + 1], u'#');
    EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, ascii.c_str(), length, nullptr, 0), length);

    char bytes[64];
    std::fill(std::begin(bytes), std::end(bytes), '#');
    // Starts as TRUE, so the call has to clear it itself for the check below to pass.
    BOOL usedDefault = TRUE;
    ASSERT_EQ(WideCharToMultiByte(c.codePage, 0, wideAscii.c_str(), -1, bytes, 64, nullptr, &usedDefault), length + 1);
    EXPECT_EQ(std::string(bytes, ascii.size() + 1), std::string(ascii.c_str(), ascii.size() + 1));
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, wideAscii.c_str(), length, nullptr, 0, nullptr, nullptr), length);

    // Too small: what fits is written, nothing after it.
    std::fill(std::begin(wide), std::end(wide), u'#');
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, ascii.c_str(), length, wide, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Four units fit and the fifth keeps its marker, giving "\\Sto#".
    EXPECT_EQ(std::u16string(wide, 5), wideAscii.substr(0, 4) + u"#");
    std::fill(std::begin(bytes), std::end(bytes), '#');
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, wideAscii.c_str(), length, bytes, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(bytes, 5), ascii.substr(0, 4) + "#");

    if (!loadedBefore) { // an earlier test in this process may have needed the module
        // Has to come before the accented text below, which goes through iconv and may load the
        // module.
        EXPECT_FALSE(iconvModuleLoaded(c.codePage));
    }

    // Text beyond ASCII still goes through iconv and comes back unchanged.
    const char* accented = "caf\xe9";
    // The byte 0xE9 stands for different letters in these pages, so the wide text is not compared
    // with a fixed value; only the return to the same byte is checked.
    ASSERT_EQ(MultiByteToWideChar(c.codePage, 0, accented, 4, wide, 64), 4);
    EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, wide, 4, bytes, 64, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(bytes, 4), accented);
}

INSTANTIATE_TEST_SUITE_P(Table, AsciiText, ::testing::Values(
    AsciiCase{1250}, AsciiCase{1251}, AsciiCase{1252}, AsciiCase{1253}, AsciiCase{1254}, AsciiCase{1256},
    AsciiCase{1257}));

TEST(CodePageBuffers, TooSmallFailsAfterWritingWhatFits)
{
    WCHAR wide[8];
    std::fill(std::begin(wide), std::end(wide), u'#');
    SetLastError(0);
    // The text needs 6 units with its terminator and only 3 fit. The call returns 0, yet the first
    // three are left in the buffer.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xc3\xa9llo", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(wide, 3), u"h\u00e9l");
    EXPECT_EQ(wide[3], u'#');

    // A surrogate pair is never split.
    std::fill(std::begin(wide), std::end(wide), u'#');
    // 'a' plus a surrogate pair needs 3 units. With room for 2, the second unit stays untouched
    // rather than receiving half of the pair.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xf0\x9f\x98\x80", 5, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[1], u'#');

    // The terminator counts.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Three letters and the terminator fill the 4 units exactly, so an exact fit succeeds.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);

    char bytes[8];
    std::fill(std::begin(bytes), std::end(bytes), '#');
    SetLastError(0);
    // 'h' takes one byte and the accented letter two, so a 2-byte buffer has room only for the
    // 'h'.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"h\u00e9llo", 5, bytes, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(bytes[0], 'h');
    EXPECT_EQ(bytes[1], '#'); // half of the two-byte "\xc3\xa9" is never written

    std::fill(std::begin(bytes), std::end(bytes), '#');
    SetLastError(0);
    // In a single-byte page each character is one byte, so the cut falls exactly at the buffer
    // size.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abcdef", 6, bytes, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(bytes, 4), "abc#");

    std::fill(std::begin(bytes), std::end(bytes), '#');
    // Needs 1 + 2 = 3 bytes in page 936, and the free second byte is left alone.
    EXPECT_EQ(WideCharToMultiByte(936, 0, u"a\u4f60", 2, bytes, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(bytes, 2), "a#"); // half of a double-byte character is never written
}

TEST(CodePageErrors, InvalidCharactersFailOnRequest)
{
    WCHAR wide[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    SetLastError(0);
    // The size query checks the input as well; it does not return a length for text that the
    // conversion would refuse.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    SetLastError(0);
    // The cut_double_byte_936 row converts the same bytes without the flag and gets "a?".
    EXPECT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, "a\xc4", 2, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

    char bytes[8];
    SetLastError(0);
    // Without the flag an unpaired surrogate is replaced by U+FFFD, as the
    // utf8_unpaired_surrogates row shows.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xD800", 2, bytes, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

// (call, code page, flags, whether to pass default-character arguments) -> last error
struct ArgumentCase {
    const char* label;
    // Holds the complete call, so one table can cover both functions although their parameters
    // differ.
    std::function<int()> call;
    DWORD error;
};
void PrintTo(const ArgumentCase& c, std::ostream* os)
{
    *os << c.label;
}
class CodePageArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(CodePageArguments, FailWithTheWindowsError)
{
    // Cleared first, so the error read below must come from this call.
    SetLastError(0);
    EXPECT_EQ(GetParam().call(), 0);
    EXPECT_EQ(GetLastError(), GetParam().error);
}

// Targets at namespace scope, which lambdas can use without capturing anything. Every row expects
// a failure, so their contents do not matter.
WCHAR g_wide[8];
char g_bytes[8];
BOOL g_used;

// Bad pointers, lengths and code pages give ERROR_INVALID_PARAMETER; flags that the code page or
// the function does not accept give ERROR_INVALID_FLAGS. Of the negative lengths only -1 has a
// meaning, so -2 and -5 fail. A defined flag can be refused as well: MB_COMPOSITE fails even on
// its own.
INSTANTIATE_TEST_SUITE_P(Table, CodePageArguments, ::testing::Values(
    ArgumentCase{"mb_null_input", [] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 3, g_wide, 8); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"mb_zero_length", [] { return MultiByteToWideChar(CP_ACP, 0, "abc", 0, g_wide, 8); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"mb_length_below_minus_one", [] { return MultiByteToWideChar(CP_ACP, 0, "abc", -2, g_wide, 8); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"mb_negative_output", [] { return MultiByteToWideChar(CP_ACP, 0, "abc", 3, g_wide, -1); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"mb_null_output", [] { return MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 8); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"mb_same_buffer", [] { return MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<char*>(g_wide), 2, g_wide, 8); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"mb_unknown_code_page", [] { return MultiByteToWideChar(12345, 0, "abc", 3, g_wide, 8); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"mb_utf8_precomposed", [] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, g_wide, 8); }, ERROR_INVALID_FLAGS},
    ArgumentCase{"mb_precomposed_and_composite", [] { return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED | MB_COMPOSITE, "abc", 3, g_wide, 8); }, ERROR_INVALID_FLAGS},
    ArgumentCase{"mb_composite", [] { return MultiByteToWideChar(CP_ACP, MB_COMPOSITE, "abc", 3, g_wide, 8); }, ERROR_INVALID_FLAGS},
    ArgumentCase{"mb_unknown_flag", [] { return MultiByteToWideChar(CP_ACP, 0x100, "abc", 3, g_wide, 8); }, ERROR_INVALID_FLAGS},
    ArgumentCase{"wc_null_input", [] { return WideCharToMultiByte(CP_ACP, 0, nullptr, 3, g_bytes, 8, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"wc_zero_length", [] { return WideCharToMultiByte(CP_ACP, 0, u"abc", 0, g_bytes, 8, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"wc_length_below_minus_one", [] { return WideCharToMultiByte(CP_ACP, 0, u"abc", -5, g_bytes, 8, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"wc_negative_output", [] { return WideCharToMultiByte(CP_ACP, 0, u"abc", 3, g_bytes, -1, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"wc_null_output", [] { return WideCharToMultiByte(CP_ACP, 0, u"abc", 3, nullptr, 8, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"wc_unknown_code_page", [] { return WideCharToMultiByte(12345, 0, u"abc", 3, g_bytes, 8, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"wc_utf8_default_char", [] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, g_bytes, 8, "?", nullptr); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"wc_utf8_used_default", [] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, g_bytes, 8, nullptr, &g_used); }, ERROR_INVALID_PARAMETER},
    ArgumentCase{"wc_utf8_best_fit_flag", [] { return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, u"abc", 3, g_bytes, 8, nullptr, nullptr); }, ERROR_INVALID_FLAGS},
    ArgumentCase{"wc_acp_invalid_chars_flag", [] { return WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, u"abc", 3, g_bytes, 8, nullptr, nullptr); }, ERROR_INVALID_FLAGS},
    ArgumentCase{"wc_composite_check", [] { return WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, u"abc", 3, g_bytes, 8, nullptr, nullptr); }, ERROR_INVALID_FLAGS}));

TEST(CodePageArguments, NoBestFitFlagIsAccepted)
{
    char bytes[8];
    BOOL used = TRUE;
    // U+0101 is not in page 1252. Best-fit mapping would turn it into a plain 'a', but with the
    // flag it must become the default character.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, u"a\u0101", 2, bytes, 8, nullptr, &used), 2);
    EXPECT_EQ(std::string(bytes, 2), "a?");
    EXPECT_TRUE(used);
}

TEST(CodePageArguments, UnsupportedRequestsLeaveADebugLine)
{
    // Empties the log first, so the line found below can only come from the call in this test.
    wince::debug::clear();
    WCHAR wide[4];
    // The result is ignored here because the mb_unknown_code_page row already checks the return
    // value and the error.
    MultiByteToWideChar(12345, 0, "abc", 3, wide, 4);
    EXPECT_NE(wince::debug::text().find(u"code page 12345 is not supported"), std::u16string::npos);
}

// Another ANSI code page on the device changes CP_ACP and the formatter's conversions.
class ChineseDevice : public ::testing::Test {
protected:
    // The setting outlives the test, and the tests that expect CP_ACP to be 1252 depend on
    // TearDown. GoogleTest runs TearDown even after a failed assertion, so the setting is put back
    // in that case too.
    void SetUp() override { format_test::setAnsiCodePage("936"); }
    void TearDown() override { format_test::setAnsiCodePage("1252"); }
};

TEST_F(ChineseDevice, AnsiCodePageFollowsTheDeviceSetting)
{
    EXPECT_EQ(GetACP(), 936u);
    // The OEM page moves along with the ANSI page here instead of staying at 437.
    EXPECT_EQ(GetOEMCP(), 936u);
    WCHAR wide[8];
    // Two double-byte characters: 4 bytes in, 2 units out.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xc4\xe3\xba\xc3", 4, wide, 8), 2);
    EXPECT_EQ(std::u16string(wide, 2), u"\u4f60\u597d");

    WCHAR formatted[16];
    // %hs takes a narrow argument and converts it through the ANSI page: two bytes become one
    // unit, so the result is 3 units with the brackets.
    EXPECT_EQ(_snwprintf(formatted, 16, u"[%hs]", "\xc4\xe3"), 3);
    EXPECT_EQ(std::u16string(formatted), u"[\u4f60]");
    char narrow[16];
    // The opposite direction: one wide unit becomes two bytes, so the count is 4.
    EXPECT_EQ(_snprintf(narrow, 16, "[%ls]", u"\u4f60"), 4);
    EXPECT_EQ(std::string(narrow), "[\xc4\xe3]");
    // The precision limits the bytes written, not the characters. One byte cannot hold this
    // two-byte character, so only the brackets remain.
    EXPECT_EQ(_snprintf(narrow, 16, "[%.1ls]", u"\u4f60"), 2); // half a character is never printed
    EXPECT_EQ(std::string(narrow), "[]");
}

// Each thread does round trips while switching between two code pages, so the threads keep using
// the same converters at the same time.
TEST(CodePageThreads, ConcurrentConversionsShareConvertersSafely)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The counter is captured by reference and shared, hence atomic; t is copied because the
        // loop changes it while the threads run.
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 300; ++i) {
                WCHAR wide[8];
                char bytes[8];
                // Neighbouring threads start on different pages and every thread alternates:
                // thread 0 begins with 1252, thread 1 with 936.
                UINT codePage = (t + i) % 2 ? 936 : 1252;
                // Both inputs are two bytes long. They make one unit in page 936 and two in 1252,
                // but both must come back as 2 bytes.
                const char* input = codePage == 936 ? "\xc4\xe3" : "\xe9\x80";
                int units = MultiByteToWideChar(codePage, 0, input, 2, wide, 8);
                int back = WideCharToMultiByte(codePage, 0, wide, units, bytes, 8, nullptr, nullptr);
                // The count is tested first, so bytes is read only after both have been written.
                // If the first conversion fails, units is 0, the second call then returns 0 as
                // well, and the round is counted as a failure.
                if (back != 2 || std::string(bytes, 2) != input)
                    ++failures;
            }
        });
    }
    // All threads must end before the counter is read, and destroying a thread that is still
    // joinable would terminate the program.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
