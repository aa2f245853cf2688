// Bounded texts from library data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KavrenText.h"

namespace {

std::u16string str(const CString& text)
{
    return std::u16string(static_cast<LPCWSTR>(text), static_cast<size_t>(text.GetLength()));
}

TEST(AddressText, ShowsByteFiveFirst)
{
    const BYTE addr[6] = { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06 };
    EXPECT_EQ(str(AddressText(addr)), u"06:05:04:03:02:01");
    const BYTE high[6] = { 0xAB, 0x00, 0xFF, 0x10, 0x7C, 0xE0 };
    EXPECT_EQ(str(AddressText(high)), u"E0:7C:10:FF:00:AB");
}

TEST(IsNullAddress, OnlyAllZerosIsNoDevice)
{
    const BYTE zero[6] = {};
    const BYTE last[6] = { 0, 0, 0, 0, 0, 1 };
    const BYTE first[6] = { 1, 0, 0, 0, 0, 0 };
    EXPECT_TRUE(IsNullAddress(zero));
    EXPECT_FALSE(IsNullAddress(last));
    EXPECT_FALSE(IsNullAddress(first));
}

TEST(FieldText, StopsAtTheTerminatorOrTheFieldsEnd)
{
    WCHAR field[4] = { u'a', u'b', 0, u'z' };
    EXPECT_EQ(str(FieldText(field, 4)), u"ab");
    WCHAR full[4] = { u'w', u'x', u'y', u'z' };
    EXPECT_EQ(str(FieldText(full, 4)), u"wxyz") << "an unterminated field is read to its end, not beyond";
    EXPECT_EQ(str(FieldText(full, 0)), u"");
    EXPECT_EQ(str(FieldText(nullptr, 4)), u"");
}

struct Conversion {
    const char* what;
    std::string utf8;
    int capacity;
    std::u16string expected;
};

void PrintTo(const Conversion& c, std::ostream* os)
{
    *os << c.what;
}

class Utf8Bounded : public ::testing::TestWithParam<Conversion> {};

TEST_P(Utf8Bounded, CutsOnACharacterBoundaryAndTerminates)
{
    const Conversion& c = GetParam();
    std::vector<WCHAR> out(static_cast<size_t>(c.capacity) + 4, u'#');
    int written = Utf8ToBoundedText(c.utf8.c_str(), out.data(), c.capacity);
    EXPECT_EQ(std::u16string(out.data()), c.expected);
    EXPECT_EQ(written, static_cast<int>(c.expected.size()));
    EXPECT_EQ(out[static_cast<size_t>(c.capacity)], u'#') << "nothing is written past the buffer";
}

std::string repeat(const std::string& unit, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Bounded,
    ::testing::Values(
        Conversion { "Short", "Hello", 50, u"Hello" },
        Conversion { "Empty", "", 50, u"" },
        Conversion { "Exactly49", repeat("a", 49), 50, std::u16string(49, u'a') },
        Conversion { "Fifty", repeat("a", 50), 50, std::u16string(49, u'a') },
        Conversion { "Long", repeat("b", 259), 50, std::u16string(49, u'b') },
        Conversion { "TwoByteCharacters", repeat("\xC3\xA9", 60), 50, std::u16string(49, u'\u00E9') },
        // 48 units, then a pair that would take units 49 and 50: the whole pair goes.
        Conversion { "SurrogatePairAtTheCut", repeat("a", 48) + "\xF0\x9F\x98\x80" + "z", 50,
                     std::u16string(48, u'a') },
        Conversion { "PairBeforeTheCut", repeat("a", 47) + "\xF0\x9F\x98\x80" + "zz", 50,
                     std::u16string(47, u'a') + u"\U0001F600" },
        Conversion { "InvalidBytes", "a\xFF" "b", 50, u"a\uFFFDb" }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Utf8Bounded, NullTextIsEmpty)
{
    WCHAR out[8] = { u'x' };
    EXPECT_EQ(Utf8ToBoundedText(nullptr, out, 8), 0);
    EXPECT_EQ(out[0], 0);
}

struct WholeCase {
    const char* what;
    std::string utf8;
    int capacity;
    BOOL whole;
    std::u16string expected;
};

TEST(Utf8Whole, ConvertsAllOfTheTextOrNothing)
{
    const WholeCase cases[] = {
        { "Short", "0123", 255, TRUE, u"0123" },
        { "Empty", "", 255, TRUE, u"" },
        { "Fills", repeat("9", 254), 255, TRUE, std::u16string(254, u'9') },
        { "OneTooMany", repeat("9", 255), 255, FALSE, u"" },
        { "TwoByteCharacters", repeat("\xC3\xA9", 254), 255, TRUE, std::u16string(254, u'\u00E9') },
        { "PairAtTheEnd", repeat("1", 253) + "\xF0\x9F\x98\x80", 255, FALSE, u"" },
        { "PairThatFits", repeat("1", 252) + "\xF0\x9F\x98\x80", 255, TRUE, std::u16string(252, u'1') + u"\U0001F600" },
        { "InvalidBytes", "1\xFF" "2", 8, TRUE, u"1\uFFFD2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<WCHAR> out(static_cast<size_t>(c.capacity) + 1, u'#');
        EXPECT_EQ(Utf8ToWholeText(c.utf8.c_str(), out.data(), c.capacity), c.whole);
        EXPECT_EQ(std::u16string(out.data()), c.expected);
        if (!c.whole) {
            for (int i = 0; i < c.capacity; ++i)
                ASSERT_EQ(out[static_cast<size_t>(i)], 0) << "nothing of a cut text stays, unit " << i;
        }
        EXPECT_EQ(out[static_cast<size_t>(c.capacity)], u'#') << "nothing is written past the buffer";
    }
    WCHAR none[4] = { u'x', u'x', u'x', u'x' };
    EXPECT_TRUE(Utf8ToWholeText(nullptr, none, 4));
    EXPECT_EQ(none[0], 0);
}

} // namespace
