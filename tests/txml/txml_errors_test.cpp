// Every parse error gives its message and no tree at all.
#include "xml_test_support.h"

#include <gtest/gtest.h>

namespace {

using xml_test::repeat;

// One input and the messages it must produce, in order. An empty list of messages still demands
// that no tree comes back.
struct ParseError {
    const char* name;
    std::u16string input;
    std::vector<std::u16string> messages;
    // Ends the input with a coding error instead of a plain end, so a document that is complete by
    // then is refused too.
    bool codingErrorAtEnd = false;
};

// Must stay above the table: objects in one file are initialised in order, and the table's entries
// are built from this string.
const std::u16string k63 = repeat(u"a", 63);

// The parent in a message is the innermost node still open. A processing instruction stays open,
// hence <?p?> for top-level markup, and <null> where nothing is open. An entity name holds 63
// characters: the 64th gives two messages, the second with the first 63. The reference 4294967361
// is 2^32 + 65, which would pass as 'A' if the value wrapped at 32 bits.
const ParseError kParseErrors[] = {
    { "EarlyEofInComment", u"<?p?><a><!-- x", { u"Early EOF in comment node!" } },
    { "EarlyEofInCdata", u"<?p?><a><![CDATA[ x ]", { u"Early EOF in CDATA node!" } },
    { "EarlyEofInProcessingInstruction", u"<?xml version", { u"Early EOF in processing instruction node!" } },
    { "EarlyEofInDeclaration", u"<?p?><!DOCTYPE x", { u"Early EOF in declaration node!" } },
    { "MismatchedCloseTag", u"<?p?><a></b>", { u"Mismatched close tag </b> under parent <a>!" } },
    { "CloseTagWithNothingOpen", u"</a>", { u"Mismatched close tag </a> under parent <null>!" } },
    { "ProcessingInstructionStaysOpen", u"<?p?><a><?q data?></a>",
      { u"Mismatched close tag </a> under parent <?q data?>!" } },
    { "SlashNotFollowedByGreater", u"<?p?><a/x>", { u"Expected > but got 'x' instead for element <a/>!" } },
    { "AttributesEndWithSlash", u"<?p?><a b=\"1\"/x>", { u"Expected '>' after '/' for element a, but got 'x'!" } },
    { "AttributesEndWithQuestionMark", u"<?p?><a b? >", { u"Expected '>' after '?' for element a, but got ' '!" } },
    { "MissingAttributeValue", u"<?p?><a b=", { u"Missing value for attribute 'b' in element a!" } },
    { "EntityNameTooLong", u"<?p?><a>&" + k63 + u"a;</a>",
      { u"Entity name too long under parent <a>!",
        u"Character entity \"" + k63 + u"\" not terminated under parent <a>!" } },
    { "EntityNameOf63IsLookedUp", u"<?p?><a>&" + k63 + u";</a>",
      { u"Entity name \"" + k63 + u";\" not supported under parent <a>!" } },
    { "EntityNotTerminated", u"<?p?><a>&amp x</a>", { u"Character entity \"amp\" not terminated under parent <a>!" } },
    { "EntityNotSupported", u"<?p?><a>&foo;</a>", { u"Entity name \"foo;\" not supported under parent <a>!" } },
    { "AposIsNotInTheTable", u"<?p?><a>&apos;</a>", { u"Entity name \"apos;\" not supported under parent <a>!" } },
    { "ControlCharacterReference", u"<?p?><a>&#1;</a>",
      { u"Bad control character 0x01 under parent <a> not allowed by XML standard!" } },
    { "CapitalXReadsAsZero", u"<?p?><a>&#X41;</a>",
      { u"Bad control character 0x00 under parent <a> not allowed by XML standard!" } },
    { "ReferenceWithoutDigits", u"<?p?><a>&#;</a>",
      { u"Bad control character 0x00 under parent <a> not allowed by XML standard!" } },
    { "EntityInTagName", u"<?p?><&foo;>", { u"Entity name \"foo;\" not supported under parent <?p?>!" } },
    { "EntityInDeclaration", u"<?p?><!X &foo;>", { u"Entity name \"foo;\" not supported under parent <?p?>!" } },
    { "EntityInAttributeOfTopElement", u"<a b=\"&foo;\"/>", { u"Entity name \"foo;\" not supported under parent <null>!" } },
    { "EntityInAttributeName", u"<?p?><a &foo;=\"1\"/>", { u"Entity name \"foo;\" not supported under parent <?p?>!" } },
    // Numeric references are range-checked.
    { "ReferenceToSurrogate", u"<?p?><a>&#xD800;</a>",
      { u"Character reference \"#xD800;\" out of range under parent <a>!" } },
    { "ReferenceAboveUnicode", u"<?p?><a>&#x110000;</a>",
      { u"Character reference \"#x110000;\" out of range under parent <a>!" } },
    { "ReferenceOverflowing32Bits", u"<?p?><a>&#4294967361;</a>",
      { u"Character reference \"#4294967361;\" out of range under parent <a>!" } },
    // A document cut short is refused, not taken as far as it goes.
    { "ElementLeftOpen", u"<?p?><a><b></b>", { u"Early EOF: element <a> not closed!" } },
    { "ElementLeftOpenWithoutDeclaration", u"<a>", { u"Early EOF: element <a> not closed!" } },
    { "EndInsideStartTag", u"<?p?><a b=\"1\"", { u"Early EOF: element <a> not closed!" } },
    { "EndAfterSlash", u"<?p?><a/", { u"Early EOF: element <a> not closed!" } },
    { "EndInsideName", u"<?p?><r><ab", { u"Early EOF: element <ab> not closed!" } },
    { "AttributeWrittenTwice", u"<?p?><a b=\"1\" b=\"2\"/>", { u"Attribute 'b' written twice in element a!" } },
    { "CodingErrorInsideElement", u"<?p?><a>x", { u"Coding error in the input under parent <a>!" }, true },
    { "CodingErrorAfterCompleteDocument", u"<?p?><a/>", { u"Coding error in the input under parent <?p?>!" }, true },
    { "CodingErrorInsideComment", u"<?p?><!-- x", { u"Coding error in the input under parent <?p?>!" }, true },
    // No message: the first markup is an element and every element was closed.
    { "FirstMarkupIsAnElement", u"<a><b/></a>", {} },
    { "Empty", u"", {} },
    { "OnlyText", u"just words", {} },
};

class ParseErrorTest : public ::testing::TestWithParam<ParseError> { };

// Runs once per table entry and compares the whole list of messages, so an extra message fails as
// much as a missing one.
TEST_P(ParseErrorTest, ReportsAndReturnsNoTree)
{
    xml_test::Messages messages;
    xml_test::TextSource source { GetParam().input };
    source.codingErrorAtEnd = GetParam().codingErrorAtEnd;
    TxmlNode* top = txmlLoadData(&source, xml_test::TextSource::get);
    EXPECT_EQ(top, nullptr);
    // With the expected null there is nothing to free; if a tree does come back, the failed check
    // above does not stop the test and the tree is released here.
    txmlDestroyNode(top);
    EXPECT_EQ(messages.all(), GetParam().messages);
}

// The entry's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Documents, ParseErrorTest, ::testing::ValuesIn(kParseErrors),
                         [](const ::testing::TestParamInfo<ParseError>& info) { return std::string(info.param.name); });

// Each input stops inside a different construct: an attribute value, a close tag, an entity and
// the gap before an attribute. Loops nested in the parser must all pass the end on, not ask for
// another character.
TEST(ParseErrors, TheEndOfInputIsNotReadAgain)
{
    // After -1 the source is not asked again, whatever construct was open.
    struct CountingSource {
        std::u16string text;
        size_t position = 0;
        int callsAfterEnd = 0;
        static int get(void* context, int*)
        {
            auto* self = static_cast<CountingSource*>(context);
            if (self->position >= self->text.size()) {
                // Counts the call that first delivers the end as well, which is why the right
                // total is 1 and not 0.
                ++self->callsAfterEnd;
                return -1;
            }
            // A char16_t becomes a non-negative int, so no character, not even 0xFFFF, can be
            // taken for the -1 of the end.
            return self->text[self->position++];
        }
    };
    for (const char16_t* input : { u"<?p?><a b=\"1", u"<?p?></a", u"<?p?><a>&amp", u"<?p?><a " }) {
        xml_test::Messages messages;
        CountingSource source { input };
        txmlDestroyNode(txmlLoadData(&source, CountingSource::get));
        EXPECT_EQ(source.callsAfterEnd, 1) << std::u16string(input).size();
    }
}

TEST(ParseErrors, LongMessagesArriveInFull)
{
    xml_test::Messages messages;
    // Long enough that a message cut to a small fixed buffer would lose its tail, the parent's
    // name.
    const std::u16string name = repeat(u"n", 400);
    EXPECT_EQ(xml_test::parse(u"<?p?><a></" + name + u">"), nullptr);
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(messages.all().size(), 1u);
    EXPECT_EQ(messages.all()[0], u"Mismatched close tag </" + name + u"> under parent <a>!");
}

// A null format reports nothing, and without a handler a message is dropped without failing. The
// handler is removed last because the earlier checks need it to collect their message.
TEST(ParseErrors, ReportWithoutFormatOrHandler)
{
    xml_test::Messages messages;
    txmlReportError(nullptr);
    EXPECT_TRUE(messages.all().empty());
    // The string and the character are both passed as char16_t, so %ls and %c have to read them at
    // that width.
    txmlReportError(u"%ls and %c and %d", u"text", u'c', 42);
    ASSERT_EQ(messages.all().size(), 1u);
    EXPECT_EQ(messages.all()[0], u"text and c and 42");
    g_txmlErrorHandler = nullptr;
    txmlReportError(u"dropped");
    // Still the one message from before, so the dropped text reached nobody.
    EXPECT_EQ(messages.all().size(), 1u);
}

} // namespace
