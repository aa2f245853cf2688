// The PIN between the library (UTF-8 out, ANSI code page 1252 in on the test device) and
// the settings dialog: bounded reads of the library's buffer, and the refusal of a PIN
// that would not come back unchanged.
#include <afxwin.h>

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "PinCode.h"

namespace {

struct Read {
    const char* what;
    std::string buffer; // the library's bytes; the buffer is exactly this long
    std::u16string text;
};

void PrintTo(const Read& c, std::ostream* os)
{
    *os << c.what;
}

class PinCodeRead : public ::testing::TestWithParam<Read> {};

TEST_P(PinCodeRead, UpToTheTerminatorOrTheBuffersEnd)
{
    std::vector<char> buffer(GetParam().buffer.begin(), GetParam().buffer.end());
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(PinCodeText(buffer.data(), static_cast<int>(buffer.size())))),
              GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, PinCodeRead,
    ::testing::Values(Read { "Terminated", std::string("1234\0\0\0\0", 8), u"1234" },
                      Read { "StopsAtTheFirstNul", std::string("12\0" "34", 5), u"12" },
                      Read { "Utf8", "12\xc3\xa4", u"12\u00e4" },
                      Read { "InvalidUtf8", "1\xe9", u"1\ufffd" },
                      Read { "UnterminatedShort", "4321", u"4321" },
                      // 260 bytes without a terminator: 254 characters and the terminator.
                      Read { "UnterminatedFull", std::string(260, '*'), std::u16string(254, u'*') },
                      Read { "Empty", std::string(1, '\0'), u"" }),
    [](const auto& info) { return std::string(info.param.what); });

struct Save {
    const char* what;
    std::u16string pin;
    bool saved;
    std::string bytes; // the buffer's text when saved
};

void PrintTo(const Save& c, std::ostream* os)
{
    *os << c.what;
}

class PinCodeSave : public ::testing::TestWithParam<Save> {};

TEST_P(PinCodeSave, SavedOnlyWhenItReadsBackUnchanged)
{
    char bytes[260];
    std::memset(bytes, 0x55, sizeof(bytes));
    EXPECT_EQ(PinToLibraryBytes(CString(GetParam().pin.c_str()), bytes, 260) != FALSE, GetParam().saved);
    EXPECT_EQ(std::string(bytes, strnlen(bytes, sizeof(bytes))), GetParam().bytes);
    // Zero-filled behind the text, whatever happened.
    for (size_t i = GetParam().bytes.size(); i < sizeof(bytes); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    if (GetParam().saved) {
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(PinCodeText(bytes, 260))), GetParam().pin);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PinCodeSave,
    ::testing::Values(Save { "Digits", u"4711", true, "4711" }, Save { "Ascii", u"Ab-9 #x~", true, "Ab-9 #x~" },
                      Save { "Empty", u"", true, "" },
                      // The dialog reads 254 characters back at most.
                      Save { "LongestThatReadsBack", std::u16string(254, u'7'), true, std::string(254, '7') },
                      Save { "LongerThanReadBack", std::u16string(255, u'7'), false, "" },
                      Save { "NoRoomForTheTerminator", std::u16string(260, u'7'), false, "" },
                      // In code page 1252 (0xE9, 0x80), but not UTF-8 when read back.
                      Save { "LatinAccent", u"12\u00e94", false, "" }, Save { "EuroSign", u"\u20ac1", false, "" },
                      // Not in code page 1252 at all.
                      Save { "Chinese", u"\u5bc6\u7801", false, "" },
                      Save { "LoneSurrogate", u"1\xd83d", false, "" }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
