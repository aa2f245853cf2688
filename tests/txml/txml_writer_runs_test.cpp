// The writer hands its output over in buffers: texts longer than a buffer, escapes and
// surrogate pairs on a buffer's edge, and sinks failing anywhere must give exactly what
// one character per call gives, whichever sink takes it.
#include "xml_test_support.h"

#include <gtest/gtest.h>

namespace {

using xml_test::repeat;

// The escaping writer's rules, written out plainly as the reference.
std::u16string escaped(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u == u'&')
            out += u"&amp;";
        else if (u == u'<')
            out += u"&lt;";
        else if (u == u'>')
            out += u"&gt;";
        else if (u == u'"')
            out += u"&quot;";
        else if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Takes both halves at once and steps past the low one. This branch has to come before
            // the next, which would turn each half into U+FFFD.
            out += u;
            out += text[++i];
        } else if (u >= 0xD800 && u <= 0xDFFF)
            out += u'\xFFFD';
        else
            out += u;
    }
    return out;
}

// Collects runs; refuses the unit at failAfter and everything after it.
struct RunSink {
    std::u16string text;
    long failAfter = -1;
    int calls = 0;
    static int put(const WCHAR* units, int count, void* context)
    {
        auto* sink = static_cast<RunSink*>(context);
        ++sink->calls;
        // A run can be accepted in part: the units before the limit are kept and then the call
        // fails, so text ends at the same unit as with a one-character sink.
        for (int i = 0; i < count; ++i) {
            if (sink->failAfter >= 0 && (long)sink->text.size() >= sink->failAfter)
                return -1;
            sink->text.push_back(units[i]);
        }
        return 0;
    }
};

std::u16string writeRuns(TxmlNode* node, int column = 0, int* endColumn = nullptr, int* calls = nullptr)
{
    RunSink sink;
    const int end = txmlWriteTreeRuns(node, &sink, column, RunSink::put);
    if (endColumn)
        *endColumn = end;
    if (calls)
        *calls = sink.calls;
    return sink.text;
}

// The writer gathers 4096 units before it hands them on; "<t>" takes the first three.
constexpr int kBuffer = 4096;
const std::u16string kPair = u"\xD83D\xDE00";

struct LongText {
    const char* name;
    std::u16string text;
};

// The start tag takes units 0 to 2, so kBuffer - 4 = 4092 letters fill up to unit 4094 and the
// next character begins at 4095, the last place in the first buffer; a pair there has its low half
// in the second. With kBuffer - 5 an escape begins one unit earlier, and with kBuffer - 3 it
// begins exactly at 4096. The strings must hold no zero unit, since they are passed on as
// null-terminated text.
const LongText kLongTexts[] = {
    { "PlainLongerThanTheBuffer", repeat(u"abcdefgh", 3000) },
    { "EscapeEndsTheFirstBuffer", std::u16string(kBuffer - 4, u'a') + u"&" + std::u16string(100, u'b') },
    { "EscapeStraddlesTheBuffer", std::u16string(kBuffer - 5, u'a') + u"<" + std::u16string(100, u'b') },
    { "EscapeStartsTheSecondBuffer", std::u16string(kBuffer - 3, u'a') + u"\"" + std::u16string(100, u'b') },
    { "RunEndsAtEveryEscape", repeat(u"ab&cd<ef>gh\"", 1000) },
    { "PairSplitByTheBuffer", std::u16string(kBuffer - 4, u'a') + kPair + u"z" },
    { "PairAfterTheBuffer", std::u16string(kBuffer - 3, u'a') + kPair + u"z" },
    { "LoneHighSurrogateAtTheBufferEnd", std::u16string(kBuffer - 4, u'a') + u"\xD800" + u"z" },
    { "LoneLowSurrogateAtTheBufferEnd", std::u16string(kBuffer - 4, u'a') + u"\xDC00" + u"z" },
    { "ControlsDroppedAtTheBufferEnd", std::u16string(kBuffer - 4, u'a') + u"\x01\x02\t" + u"z" },
    { "ManyPairsAndWideUnits", repeat(u"\u00e9\u20ac" + kPair, 3000) },
    { "VeryLong", repeat(u"0123456789", 100000) + u"&" },
};

class LongTextTest : public ::testing::TestWithParam<LongText> { };

TEST_P(LongTextTest, SameUnitsWhicheverSink)
{
    TxmlNode* root = txmlAddElement(nullptr, u"t");
    ASSERT_NE(txmlNewText(root, 0, GetParam().text.c_str()), nullptr);
    const std::u16string expected = u"<t>" + escaped(GetParam().text) + u"</t>";
    int charEnd = 0;
    int runEnd = 0;
    EXPECT_EQ(xml_test::write(root, 0, &charEnd), expected);
    EXPECT_EQ(writeRuns(root, 0, &runEnd), expected);
    // The column counts the units of the string, whatever became of them.
    EXPECT_EQ(charEnd, (int)(3 + GetParam().text.size() + 4));
    // For ControlsDroppedAtTheBufferEnd the text is 4096 units, so both columns are 4103, though
    // just 4101 units are written.
    EXPECT_EQ(runEnd, charEnd);
    txmlDestroyNode(root);
}

INSTANTIATE_TEST_SUITE_P(Texts, LongTextTest, ::testing::ValuesIn(kLongTexts),
                         [](const ::testing::TestParamInfo<LongText>& info) { return std::string(info.param.name); });

TEST(WriterRuns, ManyShortWordsGoOutInFewCalls)
{
    TxmlNode* root = txmlAddElement(nullptr, u"t");
    std::u16string expected = u"<t>w0";
    txmlNewText(root, 0, u"w0");
    int column = 5;
    for (int i = 1; i < 5000; ++i) {
        const std::u16string word = u"w" + std::u16string(1, (char16_t)(u'0' + i % 10));
        txmlNewText(root, 1, word.c_str());
        // A blank before each word, a line feed instead once past column 72.
        expected += (column > 72 ? u"\n" : u" ") + word;
        // Mirrors the writer's count and must follow the line above, which needs the old column. A
        // blank and a word add 3, so the first line goes 5, 8, 11 and so on up to 74; the next
        // word then breaks the line and ends at 2.
        column = (column > 72 ? 0 : column + 1) + 2;
    }
    expected += u"</t>";
    int calls = 0;
    EXPECT_EQ(writeRuns(root, 0, nullptr, &calls), expected);
    EXPECT_EQ(xml_test::write(root), expected);
    // Rounds up: 15006 units need (15006 + 4095) / 4096 = 4 calls, the last one partly filled,
    // instead of one for each of the 5000 words.
    EXPECT_EQ(calls, (int)(expected.size() + kBuffer - 1) / kBuffer);
    txmlDestroyNode(root);
}

TEST(WriterRuns, AttributesAndQuotedNamesAcrossTheBuffer)
{
    TxmlNode* root = txmlAddElement(nullptr, u"r");
    // Sixteen units come before the value, so the run of 4086 letters crosses the 4096 mark, and
    // the escapes and the pair follow in the second buffer.
    const std::u16string value = std::u16string(kBuffer - 10, u'v') + u"&\"<>" + kPair;
    txmlPutAttribute(root, u"'q\"uo'ted", value.c_str());
    txmlPutAttribute(root, u"bare", nullptr);
    // A quoted name ends at its matching quote; both attributes are too wide for a line.
    const std::u16string expected = u"<r\n'q&quot;uo'=\"" + escaped(value) + u"\"\nbare />";
    EXPECT_EQ(xml_test::write(root), expected);
    EXPECT_EQ(writeRuns(root), expected);
    txmlDestroyNode(root);
}

TEST(WriterRuns, StopsWhereTheSinkFirstFails)
{
    TxmlNode* root = txmlAddElement(nullptr, u"root");
    txmlNewText(root, 0, (repeat(u"a&b", 3000) + kPair).c_str());
    const std::u16string full = xml_test::write(root);
    // Keeps each limit below inside the output, which is 21015 units here: 6 for the start tag,
    // 3000 times 7, 2 for the pair and 7 for the end tag. A limit past the end would not make the
    // sink fail.
    ASSERT_GT(full.size(), (size_t)(2 * kBuffer + 2));
    // The limits 4095, 4096 and 4097 place the refusal on the last unit of the first buffer and on
    // the first two of the second.
    for (long failAfter : { 0L, 1L, (long)kBuffer - 1, (long)kBuffer, (long)kBuffer + 1, 2L * kBuffer,
                            (long)full.size() - 1 }) {
        RunSink runs;
        runs.failAfter = failAfter;
        EXPECT_EQ(txmlWriteTreeRuns(root, &runs, 0, RunSink::put), -1) << failAfter;
        EXPECT_EQ(runs.text, full.substr(0, failAfter)) << failAfter;

        xml_test::TextSink chars;
        chars.failAfter = failAfter;
        EXPECT_EQ(txmlWriteTree(root, &chars, 0, xml_test::TextSink::put), -1) << failAfter;
        EXPECT_EQ(chars.text, full.substr(0, failAfter)) << failAfter;
    }
    txmlDestroyNode(root);
}

TEST(WriterRuns, NothingWrittenGivesNoCall)
{
    // Starts at -1 so that the 0 checked below must come from the sink. With a null node the end
    // column is the start column, unchanged.
    int calls = -1;
    int end = 0;
    EXPECT_EQ(writeRuns(nullptr, 5, &end, &calls), u"");
    EXPECT_EQ(end, 5);
    EXPECT_EQ(calls, 0);
}

} // namespace
