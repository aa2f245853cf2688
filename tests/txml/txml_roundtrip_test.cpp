// Parse then write gives the engine's fixed output form, byte for byte.
#include "xml_test_support.h"

#include <gtest/gtest.h>

namespace {

using xml_test::repeat;
using xml_test::roundTrip;

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
struct RoundTrip {
    const char* name;
    std::u16string input;
    std::u16string output;
};

// Must stay above kRoundTrips: namespace-scope strings in one file are built from top to bottom,
// and the table copies from this one and from kTen while it is being built.
const std::u16string kDeclaration = u"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>";
const std::u16string kTen = u"aaaaaaaaaa";

// A ?p? instruction counts by its own five units, whereas an ?xml declaration sends the column
// past 72 and so turns the next whitespace into a line feed. In TextWrapsPastColumn72 the two
// opening tags end at 8, the first word at 18, and each further word adds 11: 29, 40, 51, 62, 73.
// The seventh word, starting from 73, goes to a new line. In AttributeWrapsPastColumn72 the first
// attribute ends at 61, and the second with its blank would reach 85.
const RoundTrip kRoundTrips[] = {
    { "Skeleton", kDeclaration + u"\r\n<device>\r\n</device>\r\n", kDeclaration + u"\n<device> </device>" },
    { "DeclarationDoctypeCommentCdata",
      u"<?xml version=\"1.0\"?>\n<!DOCTYPE note>\n<note><!-- a comment --><![CDATA[x < y]]><to>Tove</to></note>",
      u"<?xml version=\"1.0\"?>\n<!DOCTYPE note> <note><!-- a comment --><![CDATA[x < y]]><to>Tove</to></note>" },
    // The declaration puts the column at 72, so the first whitespace-led word breaks the line.
    { "EntitiesAndCharacterReferences",
      u"<?xml?><a>&lt;x&gt; &amp; &quot;q&quot; &#65;&#x42;&eacute;&euro;</a>",
      u"<?xml?><a>&lt;x&gt;\n&amp; &quot;q&quot; AB\u00e9\u20ac</a>" },
    { "CharacterReferenceAboveBmp", u"<?p?><a>&#x1F600;&#128512;</a>", u"<?p?><a>\U0001F600\U0001F600</a>" },
    { "Attributes", u"<?p?><a b=\"1\" c='2' d e=f/>", u"<?p?><a b=\"1\" c=\"2\" d e=\"f\" />" },
    { "AttributeEntities", u"<?p?><a v=\"&lt;&amp;&gt;&quot;'\"/>", u"<?p?><a v=\"&lt;&amp;&gt;&quot;'\" />" },
    { "AttributeWithoutValueThenValue", u"<?p?><a b b=\"2\"/>", u"<?p?><a b=\"2\" />" },
    { "QuotedAttributeName", u"<?p?><a \"x y\"/>", u"<?p?><a \"x y\" />" },
    { "EmptyElements", u"<?p?><r><a></a><b/><c> </c></r>", u"<?p?><r><a /><b /><c> </c></r>" },
    { "TextSplitIntoWords", u"<?p?><a>one   two\n three </a>", u"<?p?><a>one two three </a>" },
    { "WordsBeforeAndAfterChildren", u"<?p?><a>x <b>y</b> z</a>", u"<?p?><a>x <b>y</b> z</a>" },
    { "CommentClosedOnlyAfterTwoDashes", u"<?p?><a><!-- x --->y--></a>", u"<?p?><a><!-- x --->y--></a>" },
    { "TextOutsideElementsDropped", u"junk<?p?><a>in</a>", u"<?p?><a>in</a>" },
    { "TopLevelCommentBeforeDeclarationDropped", u"<!-- c --><?p?><a/>", u"<?p?><a />" },
    { "AttributeWrapsPastColumn72",
      u"<?p?><e aaaaaaaaaa=\"0123456789012345678901234567890123456789\" bbbbbbbbbb=\"0123456789\"/>",
      u"<?p?><e aaaaaaaaaa=\"0123456789012345678901234567890123456789\"\nbbbbbbbbbb=\"0123456789\" />" },
    { "TextWrapsPastColumn72", u"<?p?><t>" + repeat(kTen + u" ", 8) + u"</t>",
      u"<?p?><t>" + repeat(kTen + u" ", 5) + kTen + u"\n" + kTen + u" " + kTen + u" </t>" },
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> { };

TEST_P(RoundTripTest, WritesFixedForm)
{
    xml_test::Messages messages;
    EXPECT_EQ(roundTrip(GetParam().input), GetParam().output);
    EXPECT_TRUE(messages.all().empty());
}

TEST_P(RoundTripTest, OutputIsStable)
{
    // The fixed form reads back to itself.
    const std::u16string once = roundTrip(GetParam().input);
    // A line feed put in by wrapping comes back as the same whitespace flag a blank gives, so the
    // second pass wraps at the same places.
    EXPECT_EQ(roundTrip(once), once);
}

INSTANTIATE_TEST_SUITE_P(Documents, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(Writer, ColumnRulesForWhitespaceText)
{
    TxmlNode* root = txmlAddElement(nullptr, u"a");
    TxmlNode* word = txmlNewText(root, 1, u"w");
    // Column 0: nothing before; 1..72: a blank; 73 and above: a line feed.
    const struct {
        int column;
        std::u16string output;
        int end;
    } cases[] = { { 0, u"w", 1 }, { 1, u" w", 3 }, { 72, u" w", 74 }, { 73, u"\nw", 1 }, { 200, u"\nw", 1 } };
    // One node is written five times from different start columns. From 72 the blank and the word
    // end at 74; from 73 the line feed restarts the count, so the word ends at 1.
    for (const auto& c : cases) {
        int end = 0;
        EXPECT_EQ(xml_test::write(word, c.column, &end), c.output) << "column " << c.column;
        EXPECT_EQ(end, c.end) << "column " << c.column;
    }
    txmlDestroyNode(root);
}

TEST(Writer, EmptyElementAndDeclarationColumns)
{
    TxmlNode* declaration = txmlAddElement(nullptr, u"?xml version=\"1.0\"?");
    TxmlNode* root = txmlAddElement(declaration, u"r");
    txmlNewText(root, 0, u"t");
    int end = 0;
    // The output is 29 units long, yet the end column is 101: the declaration's name sets 72
    // before its own length is added.
    EXPECT_EQ(xml_test::write(declaration, 0, &end), u"<?xml version=\"1.0\"?><r>t</r>");
    // 72 after the declaration's name, + name + 1 + '>', then "<r" "> " "t" "</r>".
    EXPECT_EQ(end, 72 + 19 + 1 + 1 + 2 + 1 + 1 + 4);
    txmlDestroyNode(declaration);
}

TEST(Writer, WritesFollowingSiblingsButNotAncestors)
{
    TxmlNode* root = txmlAddElement(nullptr, u"r");
    txmlAddElement(root, u"a");
    TxmlNode* b = txmlAddElement(root, u"b");
    txmlAddElement(root, u"c");
    txmlNewText(txmlAddElement(b, u"inner"), 0, u"x");
    // Starting at b takes in its subtree and then c, its following sibling; a lies before it and r
    // above it, so neither appears.
    EXPECT_EQ(xml_test::write(b), u"<b><inner>x</inner></b><c />");
    txmlDestroyNode(root);
}

TEST(Writer, DropsWhatXmlCannotHold)
{
    TxmlNode* root = txmlAddElement(nullptr, u"r");
    // The literal is split after the first control character because a hex escape takes every hex
    // digit that follows, and b is one.
    txmlNewText(root, 0, u"a\x01" u"b\tc\rd\ne\x1f");
    // The first two surrogates stand alone and each becomes U+FFFD; the last two form a pair and
    // stay as they are.
    txmlNewText(root, 1, u"x\xD800y\xDC00z\xD83D\xDE00");
    txmlPutAttribute(root, u"v", u"\x02q\xDBFF");
    EXPECT_EQ(xml_test::write(root), u"<r v=\"q\xFFFD\">ab\tc\rd\ne x\xFFFDy\xFFFDz\xD83D\xDE00</r>");
    txmlDestroyNode(root);
}

TEST(Writer, StopsAtOnceWhenTheSinkFails)
{
    TxmlNode* root = txmlAddElement(nullptr, u"root");
    txmlNewText(root, 0, u"text");
    // The whole output is 17 units, so each limit falls inside it: before the first unit, in the
    // name, on the start tag's closing bracket, on the last letter of the text and inside the end
    // tag.
    for (long failAfter : { 0L, 1L, 5L, 9L, 14L }) {
        xml_test::TextSink sink;
        sink.failAfter = failAfter;
        EXPECT_EQ(txmlWriteTree(root, &sink, 0, xml_test::TextSink::put), -1) << failAfter;
        EXPECT_EQ((long)sink.text.size(), failAfter);
    }
    txmlDestroyNode(root);
}

TEST(Writer, DeepNestingNeedsNoStack)
{
    // Parse, write and free a quarter of a million levels: none of it may recurse.
    const int depth = 250000;
    const std::u16string input = u"<?p?>" + repeat(u"<a>", depth) + repeat(u"</a>", depth);
    TxmlNode* top = xml_test::parse(input);
    ASSERT_NE(top, nullptr);
    const std::u16string output = xml_test::write(top);
    // The innermost element has no children and takes the short form, which leaves depth - 1 pairs
    // around it. No line feed appears however far the column runs, since the tree has no attribute
    // or whitespace-led text to break at.
    EXPECT_EQ(output, u"<?p?>" + repeat(u"<a>", depth - 1) + u"<a />" + repeat(u"</a>", depth - 1));
    txmlDestroyNode(top);
}

} // namespace
