// The default PIN's way from the settings page to the library and back: the library hands
// it out as UTF-8 and takes it in the ANSI code page (1252 on the test device).
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "PinCode.h"

namespace {

struct ToLibrary {
    const char* what;
    std::u16string pin;
    bool saved;
    std::string bytes; // what the library gets when saved
};

void PrintTo(const ToLibrary& c, std::ostream* os)
{
    *os << c.what;
}

class PinToLibrary : public ::testing::TestWithParam<ToLibrary> {};

TEST_P(PinToLibrary, SavesOnlyWhatReadsBackAsTyped)
{
    char buffer[260];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(PinCodeToLibrary(GetParam().pin.c_str(), buffer, 260) != FALSE, GetParam().saved);
    std::string expected = GetParam().saved ? GetParam().bytes : std::string();
    EXPECT_EQ(std::string(buffer), expected);
    // The rest of the buffer is zeroed: the library gets the whole buffer.
    for (size_t i = expected.size(); i < sizeof(buffer); ++i)
        ASSERT_EQ(buffer[i], 0) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, PinToLibrary,
    ::testing::Values(ToLibrary { "FourDigits", u"1234", true, "1234" },
        ToLibrary { "Empty", u"", true, "" },
        ToLibrary { "AsciiLetters", u"Ab#9", true, "Ab#9" },
        ToLibrary { "LongestThatFits", std::u16string(259, u'7'), true, std::string(259, '7') },
        ToLibrary { "TooLong", std::u16string(260, u'7'), false, "" },
        // 1252 writes é as one byte, UTF-8 as two: it would come back otherwise.
        ToLibrary { "AnsiButNotUtf8", u"12\u00E94", false, "" },
        ToLibrary { "NotInTheCodePage", u"12\u4E2D4", false, "" },
        ToLibrary { "LoneSurrogate", u"12\xD800" u"4", false, "" }),
    [](const auto& info) { return std::string(info.param.what); });

struct FromLibrary {
    const char* what;
    std::string bytes; // the library's buffer, as many bytes as it holds
    int size;
    std::u16string shown;
};

void PrintTo(const FromLibrary& c, std::ostream* os)
{
    *os << c.what;
}

class PinFromLibrary : public ::testing::TestWithParam<FromLibrary> {};

TEST_P(PinFromLibrary, ReadsUtf8WithinItsBuffer)
{
    // Exactly the buffer's bytes on the heap: a read past them is caught.
    std::vector<char> buffer(GetParam().bytes.begin(), GetParam().bytes.end());
    buffer.resize(static_cast<size_t>(GetParam().size), '\0');
    CString shown = PinCodeFromLibrary(buffer.data(), GetParam().size);
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(shown)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, PinFromLibrary,
    ::testing::Values(FromLibrary { "FourDigits", "1234", 256, u"1234" },
        FromLibrary { "Utf8", "\xC3\xA9\xE4\xB8\xAD", 256, u"\u00E9\u4E2D" },
        FromLibrary { "Empty", "", 256, u"" },
        FromLibrary { "Unterminated", std::string(256, '5'), 256, std::u16string(254, u'5') },
        FromLibrary { "UnterminatedShort", "98765", 5, u"98765" }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
