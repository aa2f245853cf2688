// The serial-port page's lines from the blocks its reader receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReceivedText.h"

namespace {

using Lines = std::vector<std::u16string>;

Lines take(CReceivedText& text, const std::string& bytes)
{
    return text.Take(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

TEST(ReceivedText, BlocksBecomeLines)
{
    struct Case {
        const char* what;
        std::vector<std::string> blocks;
        Lines lines;
    };
    const Case cases[] = {
        { "one block", { "hello" }, { u"hello" } },
        { "two reads, two lines", { "hel", "lo" }, { u"hel", u"lo" } },
        { "an empty read shows an empty line", { "" }, { u"" } },
        { "up to the first NUL", { std::string("ab\0cd", 5) }, { u"ab" } },
        { "two-byte sequence split", { "caf\xC3", "\xA9!" }, { u"caf", u"\u00E9!" } },
        { "three-byte sequence split twice", { "\xE4", "\xB8", "\xAD" }, { u"\u4E2D" } },
        { "four-byte sequence split", { "x\xF0\x9F", "\x98\x80y" }, { u"x", u"\U0001F600y" } },
        { "a broken sequence is shown, not held", { "a\xC3" "b" }, { u"a\uFFFDb" } },
        { "a held start that nothing finishes", { "a\xC3", "b" }, { u"a", u"\uFFFDb" } },
    };
    for (const Case& c : cases) {
        CReceivedText text;
        Lines lines;
        for (const auto& block : c.blocks)
            for (auto& line : take(text, block))
                lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(ReceivedText, LongBlocksBecomeSeveralFullLines)
{
    CReceivedText text;
    std::string block;
    for (int i = 0; i < 1000; ++i)
        block += static_cast<char>('a' + i % 26);
    Lines lines = take(text, block);
    ASSERT_EQ(lines.size(), 4u);
    std::u16string joined;
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), CReceivedText::kLineUnits);
        joined += line;
    }
    EXPECT_EQ(joined, std::u16string(block.begin(), block.end()));
    EXPECT_EQ(lines[0].size(), 255u);
    EXPECT_EQ(lines[3].size(), 1000u - 3 * 255);
}

TEST(ReceivedText, ASurrogatePairIsNeverCutBetweenLines)
{
    CReceivedText text;
    // 254 units, then a character of two units: it does not fit the first line.
    std::string block = std::string(254, 'x') + "\xF0\x9F\x98\x80" + "z";
    Lines lines = take(text, block);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::u16string(254, u'x'));
    EXPECT_EQ(lines[1], u"\U0001F600z");
}

} // namespace
