// The tree's shape after parsing, its operations, and the named-entity table.
#include "xml_test_support.h"

#include "plat_alloc.h"

#include <gtest/gtest.h>

namespace {

using xml_test::parse;

// Gives a node one comparable string. The kind is tested before value is read, as it tells which
// part of value holds; the # prefix keeps a text apart from an element of the same name, and
// whitespace-only text comes out as a bare #. An element must already have a name, since a null
// one cannot build a string.
std::u16string nameOf(const TxmlNode* node)
{
    if (!node)
        return u"(none)";
    if (node->kind == TXML_TEXT)
        return u"#" + std::u16string(node->value.text.string);
    return node->value.element.name;
}

// Names of the children of node, in order.
std::vector<std::u16string> childNames(const TxmlNode* node)
{
    // Follows the next links alone, so a test that cares about previous or lastChild has to check
    // those itself.
    std::vector<std::u16string> names;
    for (const TxmlNode* child = node->firstChild; child; child = child->next)
        names.push_back(nameOf(child));
    return names;
}

using Names = std::vector<std::u16string>;

TEST(ParsedTree, SkeletonShape)
{
    TxmlNode* top = parse(u"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<device>\r\n</device>\r\n");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(nameOf(top), u"?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?");
    EXPECT_EQ(top->parent, nullptr);
    EXPECT_EQ(top->next, nullptr);
    // The line break after the declaration is a child of the declaration, which stays the open
    // parent up to the end of the input; the one after the closing device tag leaves no node.
    ASSERT_EQ(childNames(top), (Names { u"#", u"device" }));
    EXPECT_EQ(top->firstChild->kind, TXML_TEXT);
    EXPECT_EQ(top->firstChild->value.text.whitespace, 1);
    TxmlNode* device = top->lastChild;
    ASSERT_EQ(childNames(device), (Names { u"#" }));
    EXPECT_EQ(device->firstChild->value.text.whitespace, 1);
    EXPECT_EQ(device->parent, top);
    txmlDestroyNode(top);
}

TEST(ParsedTree, WordsCarryTheWhitespaceFlag)
{
    TxmlNode* top = parse(u"<?p?><a>one two<b/> three</a>");
    ASSERT_NE(top, nullptr);
    TxmlNode* a = top->firstChild;
    // The blanks before two and three live on as a flag on the word that follows, not as nodes or
    // as part of the string.
    ASSERT_EQ(childNames(a), (Names { u"#one", u"#two", u"b", u"#three" }));
    const TxmlNode* one = a->firstChild;
    EXPECT_EQ(one->value.text.whitespace, 0);
    EXPECT_EQ(one->next->value.text.whitespace, 1);
    EXPECT_EQ(a->lastChild->value.text.whitespace, 1);
    txmlDestroyNode(top);
}

TEST(ParsedTree, MarkupKeptAsElementsNamedByTheirText)
{
    TxmlNode* top = parse(u"<?p?><a><!--c--><![CDATA[<d>]]><!X><x/></!X></a>");
    ASSERT_NE(top, nullptr);
    TxmlNode* a = top->firstChild;
    ASSERT_EQ(childNames(a), (Names { u"!--c--", u"![CDATA[<d>]]", u"!X" }));
    // A declaration becomes the current parent, as a processing instruction does.
    EXPECT_EQ(childNames(a->lastChild), (Names { u"x" }));
    txmlDestroyNode(top);
}

TEST(ParsedTree, SupplementaryReferenceIsASurrogatePair)
{
    TxmlNode* top = parse(u"<?p?><a>&#x1F600;</a>");
    ASSERT_NE(top, nullptr);
    // 0x1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    EXPECT_EQ(std::u16string(top->firstChild->firstChild->value.text.string), u"\xD83D\xDE00");
    txmlDestroyNode(top);
}

TEST(ParsedTree, ManyAttributesStayInOrderAndDuplicatesAreFound)
{
    std::u16string tag = u"<?p?><e";
    // Each name encodes i as digit + 10 * second letter + 260 * third letter, so no two match. For
    // 2999 that is 9, then 299 % 26 = 13 for n, then 11 for l: a9nl. The repeat further down,
    // a5ef, is 5 + 40 + 1300 = 1345, well inside the list.
    for (int i = 0; i < 3000; ++i)
        tag += u" a" + std::u16string(1, u'0' + i % 10) + std::u16string(1, u'a' + (i / 10) % 26) +
               std::u16string(1, u'a' + i / 260) + u"=\"v\"";
    TxmlNode* top = parse(tag + u"/>");
    ASSERT_NE(top, nullptr);
    const TxmlNode* e = top->firstChild;
    ASSERT_EQ(e->value.element.attributeCount, 3000);
    EXPECT_EQ(std::u16string(e->value.element.attributes[0].name), u"a0aa");
    EXPECT_EQ(std::u16string(e->value.element.attributes[2999].name), u"a9nl");
    txmlDestroyNode(top);

    xml_test::Messages messages;
    EXPECT_EQ(parse(tag + u" a5ef=\"again\"/>"), nullptr);
    EXPECT_EQ(messages.all(), (std::vector<std::u16string> { u"Attribute 'a5ef' written twice in element e!" }));
}

TEST(TreeOperations, NewNodesAppendAsLastChild)
{
    TxmlNode* root = txmlNewNode(nullptr, TXML_ELEMENT);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->kind, TXML_ELEMENT);
    EXPECT_EQ(root->value.element.name, nullptr);
    TxmlNode* a = txmlAddElement(root, u"a");
    TxmlNode* text = txmlNewText(root, 1, u"t");
    TxmlNode* b = txmlAddElement(root, u"b");
    EXPECT_EQ(root->firstChild, a);
    EXPECT_EQ(root->lastChild, b);
    EXPECT_EQ(a->next, text);
    EXPECT_EQ(text->previous, a);
    EXPECT_EQ(text->value.text.whitespace, 1);
    EXPECT_EQ(b->previous, text);
    // A null name or text is refused without touching the tree, which the unchanged lastChild
    // below confirms.
    EXPECT_EQ(txmlAddElement(root, nullptr), nullptr);
    EXPECT_EQ(txmlNewText(root, 0, nullptr), nullptr);
    EXPECT_EQ(root->lastChild, b);
    WCHAR* copy = txmlCopyText(u"copy");
    EXPECT_EQ(std::u16string(copy), u"copy");
    // The copy belongs to the caller and goes back through os_free, not delete or free.
    os_free(copy, __FILE__, __LINE__);
    EXPECT_EQ(txmlCopyText(nullptr), nullptr);
    txmlDestroyNode(root);
    txmlDestroyNode(nullptr);
}

TEST(TreeOperations, UnlinkMendsNeighbours)
{
    const struct {
        const char* which;
        int index;
        Names remaining;
    } cases[] = { { "first", 0, { u"b", u"c" } }, { "middle", 1, { u"a", u"c" } }, { "last", 2, { u"a", u"b" } } };
    for (const auto& c : cases) {
        TxmlNode* root = txmlAddElement(nullptr, u"r");
        // Braced initialisers run from left to right, so a, b and c are appended in that order and
        // the index matches the position.
        TxmlNode* children[] = { txmlAddElement(root, u"a"), txmlAddElement(root, u"b"), txmlAddElement(root, u"c") };
        TxmlNode* removed = children[c.index];
        txmlUnlinkNode(removed);
        EXPECT_EQ(childNames(root), c.remaining) << c.which;
        EXPECT_EQ(nameOf(root->firstChild), c.remaining.front()) << c.which;
        EXPECT_EQ(nameOf(root->lastChild), c.remaining.back()) << c.which;
        EXPECT_EQ(root->firstChild->previous, nullptr);
        EXPECT_EQ(root->lastChild->next, nullptr);
        EXPECT_EQ(removed->parent, nullptr);
        EXPECT_EQ(removed->next, nullptr);
        EXPECT_EQ(removed->previous, nullptr);
        txmlUnlinkNode(removed); // without a parent: left alone
        // Unlinking does not free: the removed node is now a tree of its own, and destroying root
        // no longer reaches it, so both need destroying.
        txmlDestroyNode(removed);
        txmlDestroyNode(root);
    }
}

TEST(TreeOperations, WalkInDocumentOrderWithinTop)
{
    TxmlNode* top = parse(u"<?p?><r><a><a1/><a2>t</a2></a><b/><c><c1/></c></r>");
    ASSERT_NE(top, nullptr);
    TxmlNode* r = top->firstChild;
    Names walked;
    // The walk begins after r because the call returns the successor of its first argument; the
    // second argument is the boundary at which it ends.
    for (TxmlNode* n = txmlNextInTree(r, r, TRUE); n; n = txmlNextInTree(n, r, TRUE))
        walked.push_back(nameOf(n));
    EXPECT_EQ(walked, (Names { u"a", u"a1", u"a2", u"#t", u"b", u"c", u"c1" }));

    TxmlNode* a = r->firstChild;
    // Without descending: the next sibling, else an ancestor's, never beyond top.
    EXPECT_EQ(nameOf(txmlNextInTree(a, r, FALSE)), u"b");
    // Neither the text t nor its parent a2 has a next sibling, so the climb goes on to a, whose
    // next sibling is b.
    EXPECT_EQ(nameOf(txmlNextInTree(a->lastChild->firstChild, r, FALSE)), u"b");
    EXPECT_EQ(txmlNextInTree(a, a, TRUE), a->firstChild);
    // The same climb bounded by a stops there, although a itself has a next sibling.
    EXPECT_EQ(txmlNextInTree(a->lastChild, a, FALSE), nullptr);
    EXPECT_EQ(txmlNextInTree(r, r, FALSE), nullptr);

    EXPECT_EQ(nameOf(txmlFindNamedElement(top, top, u"c1")), u"c1");
    EXPECT_EQ(nameOf(txmlFindNamedElement(top, top, nullptr)), u"r");
    EXPECT_EQ(txmlFindNamedElement(a, a, u"b"), nullptr); // b lies outside a
    EXPECT_EQ(txmlFindNamedElement(r, r, u"r"), nullptr); // the given node is never returned
    EXPECT_EQ(nameOf(txmlFindNamedElement(a->firstChild, top, u"a2")), u"a2");
    txmlDestroyNode(top);
}

TEST(TreeOperations, Attributes)
{
    TxmlNode* e = txmlAddElement(nullptr, u"e");
    txmlPutAttribute(e, u"a", u"1");
    txmlPutAttribute(e, u"b", nullptr);
    txmlPutAttribute(e, u"c", u"3");
    ASSERT_EQ(e->value.element.attributeCount, 3);
    EXPECT_EQ(std::u16string(txmlAttributeValue(e, u"a")), u"1");
    EXPECT_EQ(txmlAttributeValue(e, u"b"), nullptr); // present without a value
    // Null comes back both for b, which has no value, and for x, which is absent, so the result
    // alone does not tell the two apart.
    EXPECT_EQ(txmlAttributeValue(e, u"x"), nullptr);
    EXPECT_EQ(txmlAttributeValue(e, nullptr), nullptr);

    txmlPutAttribute(e, u"a", u"one");
    txmlPutAttribute(e, u"b", u"two");
    // Putting a null value clears the old one but keeps the attribute, so the count stays at 3.
    txmlPutAttribute(e, u"c", nullptr);
    EXPECT_EQ(e->value.element.attributeCount, 3);
    EXPECT_EQ(std::u16string(txmlAttributeValue(e, u"a")), u"one");
    EXPECT_EQ(std::u16string(txmlAttributeValue(e, u"b")), u"two");
    EXPECT_EQ(txmlAttributeValue(e, u"c"), nullptr);
    txmlPutAttribute(e, nullptr, u"v");
    EXPECT_EQ(e->value.element.attributeCount, 3);

    EXPECT_EQ(txmlDropAttribute(e, u"b"), 0);
    ASSERT_EQ(e->value.element.attributeCount, 2);
    // Removal closes the gap and keeps the order: c moves from index 2 to 1.
    EXPECT_EQ(std::u16string(e->value.element.attributes[1].name), u"c");
    EXPECT_EQ(txmlDropAttribute(e, u"b"), -1);
    EXPECT_EQ(txmlDropAttribute(e, nullptr), -1);
    EXPECT_EQ(txmlDropAttribute(e, u"a"), 0);
    EXPECT_EQ(txmlDropAttribute(e, u"c"), 0);
    EXPECT_EQ(e->value.element.attributeCount, 0);
    EXPECT_EQ(e->value.element.attributes, nullptr);
    // Growing again after the array was given back.
    for (int i = 0; i < 40; ++i)
        txmlPutAttribute(e, (u"n" + std::u16string(1, u'A' + i)).c_str(), u"v");
    // The suffixes run from A to h, 40 different characters, so no put replaces an earlier
    // attribute.
    EXPECT_EQ(e->value.element.attributeCount, 40);

    TxmlNode* text = txmlNewText(nullptr, 0, u"t");
    // A text node takes no attributes: the put is ignored, and the lookup and the drop report
    // nothing found.
    txmlPutAttribute(text, u"a", u"1");
    EXPECT_EQ(txmlAttributeValue(text, u"a"), nullptr);
    EXPECT_EQ(txmlDropAttribute(text, u"a"), -1);
    txmlDestroyNode(text);
    txmlDestroyNode(e);
}

TEST(EntityTable, NamesAndCodePoints)
{
    // Lookup is case-sensitive, so yuml and Yuml are two characters and AMP is unknown. An unknown
    // or empty name gives -1, and so does apos.
    const struct {
        const char16_t* name;
        int codePoint;
    } cases[] = {
        { u"amp", 38 }, { u"lt", 60 }, { u"gt", 62 }, { u"quot", 34 }, { u"nbsp", 160 }, { u"yuml", 255 },
        { u"AElig", 198 }, { u"Yuml", 376 }, { u"fnof", 402 }, { u"Omega", 937 }, { u"thetasym", 977 },
        { u"euro", 8364 }, { u"diams", 9830 }, { u"zwj", 8205 }, { u"brkbar", 166 }, { u"die", 168 },
        { u"Dstrok", 208 }, { u"hibar", 175 }, { u"apos", -1 }, { u"AMP", -1 }, { u"", -1 }, { u"zzzz", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(txmlEntityValue(c.name), c.codePoint) << std::u16string(c.name).size();
    EXPECT_EQ(g_txmlEntityCallbacks[0], &txmlEntityValue);
}

} // namespace
