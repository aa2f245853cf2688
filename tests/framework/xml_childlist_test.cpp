// Child lists over a fixture document: contents, cursor, references, adding and removing.
#include "platform.h"
#include "xml_test_support.h"
#include "xmlfile.h"

#include <gtest/gtest.h>

namespace {

using namespace tamrix;
using xml_test::logText;

// A path on the device. hostPath turns it into the host file that the tests write beforehand and
// compare afterwards.
const std::u16string kPath = u"\\My Flash Disk\\paths.xml";
// Kept apart from the fixture so that a test can find these exact pieces and cut them out of the
// expected text.
const std::string kLeaf = "<leaf>text</leaf>";
const std::string kNested = "<group><name>nested</name></group>";
// The root has five children that count as entries: two groups, the CDATA section, leaf and other.
// The comment does not count. The tests rely on this 5, on the order and on a further group nested
// in other.
const std::string kFixture = "<?xml version=\"1.0\"?><paths>"
                             "<group><name>oxbrin</name><basepath>\\A</basepath><files><file>a.bin</file></files></group>"
                             "<!-- between -->"
                             "<group><name>quenta</name><basepath>\\Q</basepath></group>"
                             "<![CDATA[raw]]>" +
                             kLeaf + "<other>" + kNested + "</other></paths>";

// Matches part of the text anywhere in the log, so a line logged before the call under test would
// satisfy it as well.
bool logHas(const std::u16string& text)
{
    return logText().find(text) != std::u16string::npos;
}

// Borrows the node and leaves its count alone. The text for a failure is no name in the fixture,
// so it stands out in a comparison.
std::u16string nameOf(IXmlNode* node)
{
    WCHAR name[64];
    DWORD size = 64;
    return node->getName(name, &size) ? std::u16string(name) : u"(failed)";
}

// The names of all entries from the first, leaving the cursor past the end.
std::vector<std::u16string> namesOf(IXmlChildList* list)
{
    std::vector<std::u16string> names;
    IXmlNode* node = nullptr;
    // TRUE in the first round alone rewinds the cursor. getNext hands out a reference with the
    // node, which is given back once the name is copied.
    for (BOOL restart = TRUE; list->getNext(restart, &node); restart = FALSE) {
        names.push_back(nameOf(node));
        node->Release();
    }
    return names;
}

using Names = std::vector<std::u16string>;

// Writes the fixture file afresh for each test and opens it, so a test may change and close the
// document without affecting the next one.
class ChildListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xml_test::writeHostFile(xml_test::hostPath(kPath), kFixture);
        // A failed assertion here keeps the test body from running with an empty file holder.
        ASSERT_TRUE(XmlFile::create(kPath.c_str(), FALSE, m_file.address()));
        m_paths = node(u"paths");
    }
    void TearDown() override
    {
        // The node goes before the file it came from. Tests that compare the written file have
        // released m_paths already, and releasing an empty holder does nothing.
        m_paths.release();
        m_file.release();
    }
    // Finds the first element on the path: of the two groups, "group" gives the one named oxbrin.
    // A failure is recorded, but the caller still gets a holder, an empty one.
    InterfacePtr<IXmlNode> node(const char16_t* path)
    {
        WCHAR name[64];
        DWORD size = 64;
        InterfacePtr<IXmlNode> found;
        EXPECT_TRUE(m_file->getNodePtr(path, name, &size, found));
        return found;
    }
    // The text of the first child named name.
    std::u16string childText(IXmlNode* parent, const char16_t* name)
    {
        InterfacePtr<IXmlChildList> list;
        InterfacePtr<IXmlNode> child;
        // An empty list counts as success for getChildListByName, so a missing child shows up as a
        // failing getNextPtr.
        if (!getChildListByName(parent, name, list) || !list->getNextPtr(TRUE, child))
            return u"(none)";
        WCHAR text[64];
        DWORD size = 64;
        return child->getText(text, &size) ? std::u16string(text) : u"(failed)";
    }

    // Declared before m_paths and therefore destroyed after it, the same order as in TearDown.
    InterfacePtr<IXmlFile> m_file;
    InterfacePtr<IXmlNode> m_paths;
};

TEST_F(ChildListTest, AllElementChildrenInOrderWithoutComments)
{
    InterfacePtr<IXmlChildList> list;
    ASSERT_TRUE(getChildList(m_paths.get(), list));
    // The CDATA section is an entry whose name is its whole marker with the content; the comment
    // leaves no entry.
    EXPECT_EQ(namesOf(list.get()), (Names { u"group", u"group", u"![CDATA[raw]]", u"leaf", u"other" }));
    EXPECT_EQ(list->size(), 5u);
    DWORD count = 0;
    EXPECT_TRUE(list->getCount(&count));
    EXPECT_EQ(count, 5u);
}

TEST_F(ChildListTest, ByNameOnlyDirectChildren)
{
    InterfacePtr<IXmlChildList> groups;
    ASSERT_TRUE(getChildListByName(m_paths.get(), u"group", groups));
    // The group nested in other would make this 3.
    ASSERT_EQ(groups->size(), 2u);
    Names names;
    InterfacePtr<IXmlNode> group;
    for (BOOL restart = TRUE; groups->getNextPtr(restart, group); restart = FALSE) {
        names.push_back(childText(group.get(), u"name"));
        group.release();
    }
    EXPECT_EQ(names, (Names { u"oxbrin", u"quenta" }));
}

// The first group has siblings after it and a file element one level down. Neither may turn up
// among its three children.
TEST_F(ChildListTest, NeitherFollowingSiblingsNorOtherBranches)
{
    InterfacePtr<IXmlNode> first = node(u"group");
    InterfacePtr<IXmlChildList> list;
    ASSERT_TRUE(getChildList(first.get(), list));
    EXPECT_EQ(namesOf(list.get()), (Names { u"name", u"basepath", u"files" }));

    InterfacePtr<IXmlNode> other = node(u"other");
    InterfacePtr<IXmlChildList> nested;
    ASSERT_TRUE(getChildListByName(other.get(), u"group", nested));
    ASSERT_EQ(nested->size(), 1u);
    InterfacePtr<IXmlNode> group;
    ASSERT_TRUE(nested->getNextPtr(TRUE, group));
    EXPECT_EQ(childText(group.get(), u"name"), u"nested");
}

// An element without child elements makes getChildList fail, while XmlChildList::create with no
// name gives an empty list. Asking by a name that matches nothing also succeeds with an empty
// list.
TEST_F(ChildListTest, ListsOfALeaf)
{
    InterfacePtr<IXmlNode> leaf = node(u"leaf");
    InterfacePtr<IXmlChildList> list;
    EXPECT_FALSE(getChildList(leaf.get(), list));
    EXPECT_EQ(list.get(), nullptr);
    EXPECT_TRUE(logHas(u"ERROR, getChildList failed"));
    EXPECT_TRUE(logHas(u"ERROR, XmlChildList::create failed"));

    ASSERT_TRUE(XmlChildList::create(leaf.get(), nullptr, list.address()));
    EXPECT_EQ(list->size(), 0u);
    // The end of a list is logged as a trace line, so the level is raised before the call that
    // reaches it.
    g_logLevel = 7;
    IXmlNode* none = nullptr;
    EXPECT_FALSE(list->getNext(TRUE, &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(logHas(u"TRACE, End of the child list"));

    InterfacePtr<IXmlChildList> named;
    EXPECT_TRUE(getChildListByName(m_paths.get(), u"nothing", named));
    EXPECT_EQ(named->size(), 0u);
}

TEST_F(ChildListTest, CursorRestarts)
{
    InterfacePtr<IXmlChildList> list;
    ASSERT_TRUE(getChildList(m_paths.get(), list));
    // This walk leaves the cursor past the end. Going on from there fails, and a restart brings
    // the first entry back.
    EXPECT_EQ(namesOf(list.get()).size(), 5u);
    IXmlNode* node = nullptr;
    EXPECT_FALSE(list->getNext(FALSE, &node));
    ASSERT_TRUE(list->getNext(TRUE, &node));
    EXPECT_EQ(nameOf(node), u"group");
    node->Release();
}

TEST_F(ChildListTest, TheListHoldsOneReferencePerEntry)
{
    IXmlChildList* list = nullptr;
    ASSERT_TRUE(XmlChildList::create(m_paths.get(), nullptr, &list));
    IXmlNode* first = nullptr;
    ASSERT_TRUE(list->getNext(TRUE, &first));
    EXPECT_EQ(first->AddRef(), 3u); // the list's, ours, this one
    EXPECT_EQ(first->Release(), 2u);
    // The count of first drops from 2 to 1 with the list, so the AddRef after it answers 2 and the
    // node stays usable.
    EXPECT_EQ(list->Release(), 0u); // releases its entries
    EXPECT_EQ(first->AddRef(), 2u);
    EXPECT_EQ(first->Release(), 1u);
    EXPECT_EQ(nameOf(first), u"group");
    // Ours was the last reference: neither the file nor m_paths keeps one to the child's node
    // object.
    EXPECT_EQ(first->Release(), 0u);
}

// The call yields two things to release, the new node and a list holding just that node.
TEST_F(ChildListTest, AddXmlNodeGivesAListOfOne)
{
    IXmlNode* added = nullptr;
    IXmlChildList* list = nullptr;
    ASSERT_TRUE(addXmlNode(m_paths.get(), u"added", &added, &list));
    EXPECT_EQ(list->size(), 1u);
    EXPECT_EQ(added->AddRef(), 3u); // ours, the list's, this one
    added->Release();
    IXmlNode* entry = nullptr;
    // On a new list the cursor stands before the first entry, so no restart is needed. The entry
    // is the same node object, not a second one for the element.
    ASSERT_TRUE(list->getNext(FALSE, &entry));
    EXPECT_EQ(entry, added);
    entry->Release();
    DWORD count = 0;
    m_paths->getChildCount(&count);
    // The fixture's five and the added one; the comment is not counted here either.
    EXPECT_EQ(count, 6u);

    IXmlNode* second = nullptr;
    // addNode both creates the element in the document and appends its node to the list.
    ASSERT_TRUE(list->addNode(m_paths.get(), u"second", &second));
    EXPECT_EQ(list->size(), 2u);
    // The cursor stayed where it was, just past the first entry: on the new one now.
    ASSERT_TRUE(list->getNext(FALSE, &entry));
    EXPECT_EQ(entry, second);
    entry->Release();
    EXPECT_EQ(namesOf(list), (Names { u"added", u"second" }));
    second->Release();
    added->Release();
    list->Release();

    // With the last node given up, close succeeds and the changes are in the file.
    m_paths.release();
    EXPECT_TRUE(m_file->close());
    std::string expected = kFixture;
    // New elements go in behind the last child, right before the root's closing tag, and being
    // empty they are written in the short form.
    expected.insert(expected.rfind("</paths>"), "<added /><second />");
    EXPECT_EQ(xml_test::readHostFile(xml_test::hostPath(kPath)), expected);
}

TEST_F(ChildListTest, RemoveNodeUnlinksTheElement)
{
    InterfacePtr<IXmlChildList> list;
    ASSERT_TRUE(getChildList(m_paths.get(), list));
    InterfacePtr<IXmlNode> leaf;
    // The fourth entry is leaf, after two groups and the CDATA section. The name is checked before
    // anything is removed, in case the fixture changes.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(list->getNextPtr(i == 0, leaf));
    ASSERT_EQ(nameOf(leaf.get()), u"leaf");
    // The entry leaves the list and the element leaves the document, so both counts go from 5 to
    // 4.
    EXPECT_TRUE(list->removeNode(m_paths.get(), leaf.get()));
    EXPECT_EQ(list->size(), 4u);
    DWORD count = 0;
    m_paths->getChildCount(&count);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(namesOf(list.get()), (Names { u"group", u"group", u"![CDATA[raw]]", u"other" }));
    // The removed element stays readable while a node stands for it.
    EXPECT_EQ(nameOf(leaf.get()), u"leaf");
    WCHAR text[32];
    DWORD size = 32;
    EXPECT_TRUE(leaf->getText(text, &size));
    EXPECT_EQ(std::u16string(text), u"text");

    // A child from elsewhere: its element is unlinked, the list does not change.
    InterfacePtr<IXmlNode> other = node(u"other");
    InterfacePtr<IXmlChildList> nested;
    ASSERT_TRUE(getChildList(other.get(), nested));
    InterfacePtr<IXmlNode> group;
    ASSERT_TRUE(nested->getNextPtr(TRUE, group));
    EXPECT_TRUE(list->removeNode(other.get(), group.get()));
    EXPECT_EQ(list->size(), 4u);
    // The nested list was not the one asked to remove, so it keeps its entry although the element
    // is unlinked.
    EXPECT_EQ(nested->size(), 1u);

    group.release();
    nested.release();
    other.release();
    leaf.release();
    list.release();
    m_paths.release();
    EXPECT_TRUE(m_file->close());
    std::string expected = kFixture;
    expected.erase(expected.find(kLeaf), kLeaf.size());
    // Replaces 7 characters of opening tag, 34 of content and 8 of closing tag, 49 in all. Without
    // its group, other is written as an empty element.
    expected.replace(expected.find("<other>" + kNested + "</other>"), 7 + kNested.size() + 8, "<other />");
    EXPECT_EQ(xml_test::readHostFile(xml_test::hostPath(kPath)), expected);
}

TEST_F(ChildListTest, FailuresAreReported)
{
    InterfacePtr<IXmlChildList> list;
    ASSERT_TRUE(getChildList(m_paths.get(), list));
    EXPECT_FALSE(list->removeNode(m_paths.get(), nullptr));
    EXPECT_TRUE(logHas(u"ERROR, getXmlDomNode failed"));
    IXmlNode* node = nullptr;
    EXPECT_FALSE(list->addNode(m_paths.get(), nullptr, &node));
    EXPECT_TRUE(logHas(u"ERROR, addChildNode failed"));
    // Neither the removal without a node nor the addition without a name changed the list.
    EXPECT_EQ(list->size(), 5u);

    IXmlChildList* added = nullptr;
    EXPECT_FALSE(addXmlNode(m_paths.get(), nullptr, &node, &added));
    // Both outputs are still null after the failure, so there is nothing to release.
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(added, nullptr);
    EXPECT_TRUE(logHas(u"ERROR, addNode failed"));
    EXPECT_FALSE(XmlChildList::create(nullptr, nullptr, &added));
    EXPECT_TRUE(logHas(u"DEBUG, getXmlDomDoc failed"));
}

} // namespace
