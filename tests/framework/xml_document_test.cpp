// XML documents and nodes: creating, loading, reading, editing and saving.
#include "xml_test_support.h"
#include "xmlfile.h"

#include <gtest/gtest.h>
#include <wince/fault.h>

#include <filesystem>

namespace {

using namespace tamrix;
using xml_test::hostPath;
using xml_test::logText;
using xml_test::readHostFile;
using xml_test::writeHostFile;

// Both forms a file can take start with these 55 bytes, so the text carries no line end of its
// own: createNew follows it with CRLF, a saved document with a single LF.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>";
const std::u16string kDocumentPath = u"\\My Flash Disk\\device.xml";

// The bytes createNew writes for a root name. For "device" they are 55 for the declaration, 2 + 8
// + 2 + 9 + 2 for the tags and their line ends, 78 in all, the number that ShortWriteIsReported
// expects in the log.
std::string skeleton(const std::string& root)
{
    return kDeclaration + "\r\n<" + root + ">\r\n</" + root + ">\r\n";
}

// Searches the whole collected log for a part of a line, so a match may stem from an earlier step
// of the same test. Call resetLog first where that matters, as RootNameLimit does.
bool documentLogHas(const std::u16string& text)
{
    return logText().find(text) != std::u16string::npos;
}

// Opens a document written from bytes; null when it does not load.
IXmlFile* openDocument(const std::string& bytes, BOOL readOnly = FALSE, const std::u16string& path = kDocumentPath)
{
    // The bytes go to the host file exactly as given, so a test can compare the file with them
    // afterwards. Since readOnly defaults to FALSE, a document opened with the default is written
    // back when it is closed or last released.
    writeHostFile(hostPath(path), bytes);
    IXmlFile* file = nullptr;
    // The caller owns the one reference returned and has to release it.
    return XmlFile::create(path.c_str(), readOnly, &file) ? file : nullptr;
}

// A node on the first element of that name; fails the test when there is none.
IXmlNode* nodeOf(IXmlFile* file, const char16_t* path)
{
    WCHAR name[64];
    DWORD size = 64;
    IXmlNode* node = nullptr;
    // The ASSERT macros return from the function without a value, which a function that returns a
    // pointer does not allow. The test therefore runs on after a failure here, and a caller that
    // goes on to use the node should check it for null.
    EXPECT_TRUE(file->getNode(path, name, &size, &node)) << std::u16string(path).size();
    return node;
}

// A refused read gives "(failed)" and an empty element gives "", so a comparison tells the two
// apart. The buffer takes 255 units and the terminator.
std::u16string textOf(IXmlNode* node)
{
    WCHAR buffer[256];
    DWORD size = 256;
    return node->getText(buffer, &size) ? std::u16string(buffer) : u"(failed)";
}

TEST(Skeleton, ExactBytes)
{
    // An existing, longer file is replaced.
    writeHostFile(hostPath(kDocumentPath), std::string(500, 'x'));
    // The new content is 78 bytes and the old was 500, so writing over the file without truncating
    // it would leave x characters after the root's end tag.
    ASSERT_TRUE(XmlFile::createNew(kDocumentPath.c_str(), u"device"));
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)), skeleton("device"));
}

// Closing a writable document rewrites it even without an edit, and the result differs from the
// skeleton: the declaration ends in LF, the line break inside the root becomes one space, and the
// line end after the root is gone.
TEST(Skeleton, OpenedAndClosedUnchangedGivesTheFixedForm)
{
    ASSERT_TRUE(XmlFile::createNew(kDocumentPath.c_str(), u"device"));
    IXmlFile* file = nullptr;
    ASSERT_TRUE(XmlFile::create(kDocumentPath.c_str(), FALSE, &file));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)), kDeclaration + "\n<device> </device>");
    // Zero shows that create handed out a single reference and that close did not use it up.
    EXPECT_EQ(file->Release(), 0u);
}

// The limit of 96 is counted in UTF-8 bytes, not in characters: 48 letters of two bytes each are
// accepted, while 49 of them make 98 bytes and are refused.
TEST(Skeleton, RootNameLimit)
{
    const struct {
        std::u16string root;
        bool created;
    } cases[] = {
        { std::u16string(96, u'r'), true },
        { std::u16string(97, u'r'), false },
        { std::u16string(48, u'\u00e9'), true }, // 96 bytes of UTF-8
        { std::u16string(49, u'\u00e9'), false },
    };
    for (const auto& c : cases) {
        // The file of the previous case would make the check for existence pass, and the previous
        // refusal would still be found in the log, so both are cleared for each case.
        std::filesystem::remove(hostPath(kDocumentPath));
        xml_test::resetLog();
        EXPECT_EQ(XmlFile::createNew(kDocumentPath.c_str(), c.root.c_str()) != FALSE, c.created) << c.root.size();
        EXPECT_EQ(std::filesystem::exists(hostPath(kDocumentPath)), c.created);
        // Refused with an ERROR line, never cut short.
        EXPECT_EQ(documentLogHas(u"ERROR, XmlFilePrivate::fileCreate(): Error: root name of"), !c.created);
    }
}

TEST(Skeleton, CreateFailsWhereNoFileCanBe)
{
    // The path has a folder that does not exist, so the file cannot be opened at all. The log line
    // names the path as the caller passed it.
    EXPECT_FALSE(XmlFile::createNew(u"\\No Such Folder\\x.xml", u"device"));
    EXPECT_TRUE(documentLogHas(u"XmlFilePrivate::fileCreate(): Error: 3\tFailed to create file on \\No Such Folder\\x.xml!"));
}

TEST(Skeleton, ShortWriteIsReported)
{
    // The checks up to clear() use EXPECT on purpose of order: an ASSERT that failed would return
    // early and leave the fault set for the tests that follow.
    wince::fault::set("WriteFile", 0, ERROR_DISK_FULL, 1);
    EXPECT_FALSE(XmlFile::createNew(kDocumentPath.c_str(), u"device"));
    wince::fault::clear();
    // The injected code comes back as a number, ERROR_DISK_FULL being 112, next to the count
    // written and the 78 bytes of the skeleton for "device".
    EXPECT_TRUE(documentLogHas(u"XmlFilePrivate::fileCreate(): Error: 112\tWritten 0 bytes, Suppose to write 78 bytes"));
}

// Builds device > kernel > version = 1.2 and a few other values, as the generator does.
TEST(Writing, DeviceDescriptionForm)
{
    ASSERT_TRUE(XmlFile::createNew(kDocumentPath.c_str(), u"device"));
    IXmlFile* file = nullptr;
    ASSERT_TRUE(XmlFile::create(kDocumentPath.c_str(), FALSE, &file));
    IXmlNode* device = nodeOf(file, u"device");
    ASSERT_NE(device, nullptr);

    IXmlNode* kernel = nullptr;
    IXmlChildList* kernelList = nullptr;
    // addXmlNode hands out two references, the new node and a child list for adding below it. Each
    // has to be released, also where the list is not used, as with versionList.
    ASSERT_TRUE(addXmlNode(device, u"kernel", &kernel, &kernelList));
    IXmlNode* version = nullptr;
    IXmlChildList* versionList = nullptr;
    ASSERT_TRUE(addXmlNode(kernel, u"version", &version, &versionList));
    EXPECT_TRUE(version->setText(u"1.2"));

    IXmlNode* other = nullptr;
    IXmlChildList* otherList = nullptr;
    ASSERT_TRUE(addXmlNode(device, u"other", &other, &otherList));
    IXmlNode* added[3] = {};
    const char16_t* names[3] = { u"empty", u"unset", u"escaped" };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(otherList->addNode(other, names[i], &added[i]));
    // Setting an empty text is not the same as setting none: this element is saved as a start and
    // an end tag, while "unset", which is never given a text, is saved as <unset />.
    EXPECT_TRUE(added[0]->setText(u""));
    // Covers each character that is escaped on saving (&, <, > and the double quote) and one
    // outside ASCII, which is saved as the two bytes C3 A9.
    EXPECT_TRUE(added[2]->setText(u"a&b<c>\"d\" \u00e9"));

    for (IXmlNode* node : added)
        node->Release();
    // Nodes and lists are of different types, so the list has to name their common base IObject;
    // the element type could not be deduced. All of them are given back before the file.
    for (IObject* object : std::initializer_list<IObject*> { other, otherList, version, versionList, kernel, kernelList, device })
        object->Release();
    EXPECT_EQ(file->Release(), 0u); // the last release writes the document
    // New elements are saved without line breaks between them. The one space after <device> is the
    // skeleton's line break between its root tags, which was loaded as white space and stays ahead
    // of the first added child.
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)),
              kDeclaration + "\n<device> <kernel><version>1.2</version></kernel><other><empty></empty><unset />"
                             "<escaped>a&amp;b&lt;c&gt;&quot;d&quot; \xC3\xA9</escaped></other></device>");
}

// One path to open and its outcome. The log line is the cause of a refusal and is compared only
// when loads is false.
struct Load {
    const char* name;
    std::u16string path;
    bool loads;
    std::u16string logLine;
};

// The rows show that the extension is compared without regard to case and only by its beginning:
// .XML and .xmlbak load, while .xm is too short to match. A missing extension has a message of its
// own.
const Load kLoads[] = {
    { "LowerCase", u"\\My Flash Disk\\a.xml", true, u"" },
    { "UpperCaseExtension", u"\\My Flash Disk\\a.XML", true, u"" },
    { "ExtensionOnlyBeginsWithXml", u"\\My Flash Disk\\a.xmlbak", true, u"" },
    { "NoExtension", u"\\My Flash Disk\\a", false, u"ERROR, must specify file extension" },
    { "TextExtension", u"\\My Flash Disk\\a.txt", false, u"ERROR, unknown extension .txt" },
    { "ShortExtension", u"\\My Flash Disk\\a.xm", false, u"ERROR, unknown extension .xm" },
};

class LoadTest : public ::testing::TestWithParam<Load> { };

TEST_P(LoadTest, ByExtension)
{
    // Each row gets the same valid document, so only the path can decide the outcome. It is opened
    // read-only, so that the release below writes nothing.
    IXmlFile* file = openDocument(skeleton("device"), TRUE, GetParam().path);
    EXPECT_EQ(file != nullptr, GetParam().loads);
    if (file)
        file->Release();
    if (!GetParam().loads) {
        EXPECT_TRUE(documentLogHas(GetParam().logLine)) << GetParam().name;
        // A refusal leaves two lines, first the cause and then the general one from create with
        // the full path.
        EXPECT_TRUE(documentLogHas(u"ERROR, XmlFile::create " + GetParam().path + u" failed"));
    }
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Paths, LoadTest, ::testing::ValuesIn(kLoads),
                         [](const ::testing::TestParamInfo<Load>& info) { return std::string(info.param.name); });

// The content is a std::string and not a character pointer because one of the documents has zero
// bytes in it.
struct BadDocument {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> logLines;
};

// The first row is well-formed but lacks a declaration, which is enough for a refusal. In
// Latin1Text the byte E9 would open a longer UTF-8 sequence, but "<" follows it. The UTF-16 row
// passes its length, 11 units of 2 bytes or 22, because a string built from the bare literal would
// end at the first zero byte.
const BadDocument kBadDocuments[] = {
    { "FirstMarkupIsAnElement", "<a><b/></a>", { u"ERROR, txmlLoadData(\\My Flash Disk\\device.xml) returned NULL" } },
    { "CutShort", kDeclaration + "\r\n<device><kernel>1",
      { u"ERROR, Early EOF: element <kernel> not closed!", u"ERROR, txmlLoadData(\\My Flash Disk\\device.xml) returned NULL",
        u"ERROR, loadXmlFile \\My Flash Disk\\device.xml failed" } },
    { "Latin1Text", kDeclaration + "\r\n<device>caf\xE9</device>",
      { u"ERROR, Coding error in the input under parent <device>!" } },
    { "BadAttribute", kDeclaration + "\r\n<device a=\"1\" a=\"2\"/>",
      { u"ERROR, Attribute 'a' written twice in element device!" } },
    { "Utf16WithoutByteOrderMark", std::string("<\0?\0x\0m\0l\0?\0>\0<\0a\0/\0>\0", 22),
      { u"ERROR, txmlLoadData(\\My Flash Disk\\device.xml) returned NULL" } },
};

class BadDocumentTest : public ::testing::TestWithParam<BadDocument> { };

TEST_P(BadDocumentTest, RefusedAndNeverWrittenBack)
{
    // The document is opened as writable, the case in which a partly read tree could replace the
    // file. The comparison at the end shows that a failed load leaves the bytes alone.
    EXPECT_EQ(openDocument(GetParam().bytes), nullptr);
    for (const std::u16string& line : GetParam().logLines)
        EXPECT_TRUE(documentLogHas(line)) << GetParam().name;
    EXPECT_TRUE(documentLogHas(u"ERROR, XmlFile::create \\My Flash Disk\\device.xml failed"));
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, BadDocumentTest, ::testing::ValuesIn(kBadDocuments),
                         [](const ::testing::TestParamInfo<BadDocument>& info) { return std::string(info.param.name); });

TEST(Loading, MissingFile)
{
    IXmlFile* file = nullptr;
    // The out pointer is still null after the failure, so there is nothing to release.
    EXPECT_FALSE(XmlFile::create(u"\\My Flash Disk\\missing.xml", TRUE, &file));
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(documentLogHas(u"ERROR, Cannot open \\My Flash Disk\\missing.xml"));
}

TEST(Loading, ReadErrorIsAFailedLoad)
{
    std::string big = kDeclaration + "\r\n<device>";
    // The start has 65 bytes and each element adds 25, so the loop stops at 20,015 after 798
    // rounds, and the end tag makes 20,024. The document is well-formed, which leaves the injected
    // read error as the only reason to fail.
    while (big.size() < 20000)
        big += "<value>0123456789</value>";
    big += "</device>";
    writeHostFile(hostPath(kDocumentPath), big);
    wince::fault::set("ReadFile", 1, ERROR_READ_FAULT, 1);
    IXmlFile* file = nullptr;
    EXPECT_FALSE(XmlFile::create(kDocumentPath.c_str(), FALSE, &file));
    wince::fault::clear();
    // What was read before the error must not be saved as if it were the whole document, although
    // the file was opened as writable.
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)), big);
}

// The byte order mark selects the byte order. Neither the mark nor UTF-16 survives saving, and the
// declaration is written back without an encoding, just as it was read.
TEST(Loading, Utf16DocumentsAreWrittenBackAsUtf8)
{
    const std::u16string text = u"<?xml version=\"1.0\"?>\r\n<r a=\"\u00e9\">\U0001F600 x</r>";
    const std::string expected = "<?xml version=\"1.0\"?>\n<r a=\"\xC3\xA9\">\xF0\x9F\x98\x80 x</r>";
    for (bool bigEndian : { false, true }) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        // Goes unit by unit, so U+1F600 is written as its surrogate pair D83D DE00. Loading has to
        // join the two again, or the saved text would not have the four bytes F0 9F 98 80.
        for (char16_t unit : text) {
            const char high = (char)(unit >> 8);
            const char low = (char)(unit & 0xFF);
            // Braces build a string of exactly two characters and so keep a zero byte: U+00E9
            // gives 00 E9 in big-endian order and E9 00 in little-endian order.
            bytes += bigEndian ? std::string { high, low } : std::string { low, high };
        }
        IXmlFile* file = openDocument(bytes);
        ASSERT_NE(file, nullptr) << bigEndian;
        EXPECT_TRUE(file->close());
        EXPECT_EQ(readHostFile(hostPath(kDocumentPath)), expected) << bigEndian;
        file->Release();
    }
}

TEST(Loading, Utf8ByteOrderMarkIsIgnored)
{
    // The mark is dropped on loading and not restored on saving, so the result is the same as for
    // a skeleton without it.
    IXmlFile* file = openDocument("\xEF\xBB\xBF" + skeleton("device"));
    ASSERT_NE(file, nullptr);
    file->close();
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)), kDeclaration + "\n<device> </device>");
    file->Release();
}

TEST(Saving, ReadOnlyIsNeverWritten)
{
    const std::string original = kDeclaration + "\r\n<device><a>old</a></device>";
    IXmlFile* file = openDocument(original, TRUE);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isReadOnly());
    IXmlNode* a = nodeOf(file, u"a");
    // Read-only protects the file and not the tree: the edit is accepted in memory, and close also
    // answers TRUE although it writes nothing.
    EXPECT_TRUE(a->setText(u"new"));
    a->Release();
    EXPECT_TRUE(file->close());
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)), original);
    EXPECT_EQ(file->Release(), 0u);
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)), original);

    // Nor by its last release.
    file = openDocument(original, TRUE);
    ASSERT_NE(file, nullptr);
    a = nodeOf(file, u"a");
    a->setText(u"new");
    a->Release();
    // There was no close this time, so this is the release that would save a writable document, as
    // in the DeviceDescriptionForm test.
    EXPECT_EQ(file->Release(), 0u);
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)), original);
}

TEST(Saving, WritableIsWrittenOnce)
{
    IXmlFile* file = openDocument(kDeclaration + "\r\n<device><a>old</a></device>");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->isReadOnly());
    IXmlNode* a = nodeOf(file, u"a");
    EXPECT_TRUE(a->setText(u"new"));
    a->Release();
    EXPECT_TRUE(file->close());
    EXPECT_TRUE(documentLogHas(u"DEBUG, Writing file \\My Flash Disk\\device.xml"));
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)), kDeclaration + "\n<device><a>new</a></device>");
    // Marks the file so that another save would be noticed. Both the second close and the last
    // release have to leave this text in place.
    writeHostFile(hostPath(kDocumentPath), "changed since");
    EXPECT_TRUE(file->close()); // nothing left to write
    EXPECT_EQ(file->Release(), 0u);
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)), "changed since");
}

TEST(Saving, FailedWriteIsReportedByClose)
{
    const std::string original = skeleton("device");
    IXmlFile* file = openDocument(original);
    ASSERT_NE(file, nullptr);
    // Here the file can be opened and the write itself fails, which gives a different log line
    // from the one in UnwritablePathIsReportedByClose.
    wince::fault::set("WriteFile", 0, ERROR_DISK_FULL);
    EXPECT_FALSE(file->close());
    wince::fault::clear();
    EXPECT_TRUE(documentLogHas(u"ERROR, Writing file \\My Flash Disk\\device.xml failed"));
    EXPECT_EQ(file->Release(), 0u);
}

TEST(Saving, UnwritablePathIsReportedByClose)
{
    const std::u16string path = u"\\My Flash Disk\\gone\\doc.xml";
    // The folder has to exist while the document is loaded and is removed before the close, so
    // that loading succeeds and only the opening for writing fails.
    std::filesystem::create_directories(hostPath(u"\\My Flash Disk\\gone"));
    IXmlFile* file = openDocument(skeleton("device"), FALSE, path);
    ASSERT_NE(file, nullptr);
    std::filesystem::remove_all(hostPath(u"\\My Flash Disk\\gone"));
    EXPECT_FALSE(file->close());
    EXPECT_TRUE(documentLogHas(u"ERROR, Cannot write \\My Flash Disk\\gone\\doc.xml"));
    file->Release();
}

TEST(Saving, FileName)
{
    IXmlFile* file = openDocument(skeleton("device"), TRUE);
    ASSERT_NE(file, nullptr);
    // Sizes count the terminator: the path has 25 units, so 26 is the smallest size that fits.
    // With 25 the call fails and sets size to 26, ready for a second try.
    const DWORD exact = (DWORD)kDocumentPath.size() + 1;
    WCHAR buffer[64];
    DWORD size = exact;
    EXPECT_TRUE(file->getFileName(buffer, &size));
    EXPECT_EQ(std::u16string(buffer), kDocumentPath);
    EXPECT_EQ(size, exact);
    size = exact - 1;
    EXPECT_FALSE(file->getFileName(buffer, &size));
    EXPECT_EQ(size, exact);
    EXPECT_TRUE(documentLogHas(u"DEBUG, buffer not big enough"));
    file->Release();
}

// The document behind the node tests. It has a comment ahead of the root, an attribute without a
// value, and five children under the root, of which four differ in their white space or lack of
// text. It is opened as writable, so an edit reaches the file at close or at the last release.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file = openDocument(kDeclaration +
                              "\r\n<!-- first -->\r\n<device version=\"2\" flag>"
                              "<group a=\"1\" bb=\"22\"><x/></group>"
                              "<two>x  y</two><trailing>x  y </trailing><leading>  x</leading><none></none>"
                              "</device>");
        // A fatal failure in SetUp skips the test body, but TearDown still runs, which is why it
        // checks the pointer before it releases the file.
        ASSERT_NE(m_file, nullptr);
    }
    void TearDown() override
    {
        if (m_file)
            m_file->Release();
    }
    IXmlFile* m_file = nullptr;
};

TEST_F(NodeTest, PathsWithLeadingSlashes)
{
    // Any number of leading slashes from none to three finds the same element. The count of five
    // covers direct children only; x, which lies below group, is not among them.
    for (const char16_t* path : { u"device", u"//device", u"///device", u"/device" }) {
        WCHAR name[16];
        DWORD size = 16;
        InterfacePtr<IXmlNode> node;
        EXPECT_TRUE(m_file->getNodePtr(path, name, &size, node));
        EXPECT_EQ(std::u16string(name), u"device");
        DWORD children = 0;
        EXPECT_TRUE(node->getChildCount(&children));
        EXPECT_EQ(children, 5u);
    }
}

TEST_F(NodeTest, AnyElementSkipsComments)
{
    WCHAR name[16];
    DWORD size = 16;
    InterfacePtr<IXmlNode> node;
    // The comment comes before the root in the document, so a search that took the first node of
    // any kind would not arrive at "device".
    ASSERT_TRUE(m_file->getNodePtr(u"*", name, &size, node));
    EXPECT_EQ(std::u16string(name), u"device");
}

TEST_F(NodeTest, NameThatDoesNotFit)
{
    WCHAR name[16];
    // "device" needs 7 units with its terminator. With 6 the call fails although the element
    // exists: it reports 7 and hands out no node, so the caller has nothing to release.
    DWORD size = 6;
    IXmlNode* node = nullptr;
    EXPECT_FALSE(m_file->getNode(u"device", name, &size, &node));
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(node, nullptr);
}

TEST_F(NodeTest, MissingElement)
{
    WCHAR name[16];
    DWORD size = 16;
    IXmlNode* node = nullptr;
    EXPECT_FALSE(m_file->getNode(u"nothing", name, &size, &node));
    EXPECT_EQ(node, nullptr);
    // The same words are logged at two levels, so both prefixes are checked.
    EXPECT_TRUE(documentLogHas(u"ERROR, getNode failed"));
    EXPECT_TRUE(documentLogHas(u"DEBUG, getNode failed"));
}

TEST_F(NodeTest, NestedPathEndsTheProcess)
{
    WCHAR name[16];
    DWORD size = 16;
    IXmlNode* node = nullptr;
    // The call runs in a child process, so the test program survives it. Callers have to look for
    // a single name, since a slash between two names ends the program with code 1 instead of
    // returning FALSE.
    EXPECT_EXIT(m_file->getNode(u"//device/group", name, &size, &node), ::testing::ExitedWithCode(1), "");
}

// Text is put together from words: a run of spaces between them becomes one, a trailing space
// stays and leading ones are dropped. An element that holds only another element has the empty
// text.
TEST_F(NodeTest, TextOfWords)
{
    const struct {
        const char16_t* element;
        std::u16string text;
    } cases[] = { { u"two", u"x y" }, { u"trailing", u"x y " }, { u"leading", u"x" }, { u"none", u"" },
                  { u"group", u"" } };
    for (const auto& c : cases) {
        IXmlNode* node = nodeOf(m_file, c.element);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(textOf(node), c.text);
        // Exactly the needed size fits; one less reports the needed size.
        const DWORD needed = (DWORD)c.text.size() + 1;
        WCHAR buffer[16];
        DWORD size = needed;
        EXPECT_TRUE(node->getText(buffer, &size));
        EXPECT_EQ(std::u16string(buffer), c.text);
        // For an empty text the needed size is 1, so this passes 0 and still expects the failure
        // to report 1.
        size = needed - 1;
        EXPECT_FALSE(node->getText(buffer, &size));
        EXPECT_EQ(size, needed);
        node->Release();
    }
}

TEST_F(NodeTest, SetTextOnlyOnLeaves)
{
    IXmlNode* group = nodeOf(m_file, u"group");
    // The element x lies below group. Both calls are refused while it is there, and each logs its
    // own reason.
    EXPECT_FALSE(group->setText(u"text"));
    EXPECT_TRUE(documentLogHas(u"DEBUG, node had children, can't set text"));
    EXPECT_FALSE(group->removeText());
    EXPECT_TRUE(documentLogHas(u"DEBUG, children for node, can't remove text"));
    group->Release();

    IXmlNode* two = nodeOf(m_file, u"two");
    // The new text replaces all the words of "x  y" and is not added to them.
    EXPECT_TRUE(two->setText(u"one piece"));
    EXPECT_EQ(textOf(two), u"one piece");
    EXPECT_TRUE(two->removeText());
    EXPECT_EQ(textOf(two), u"");
    // Null is refused, unlike the empty text, which is a valid value.
    EXPECT_FALSE(two->setText(nullptr));
    EXPECT_TRUE(documentLogHas(u"ERROR, txmlNewText failed"));
    two->Release();
}

TEST_F(NodeTest, Attributes)
{
    IXmlNode* device = nodeOf(m_file, u"device");
    WCHAR value[16];
    DWORD size = 16;
    EXPECT_TRUE(device->getAttribute(u"version", value, &size));
    EXPECT_EQ(std::u16string(value), u"2");
    // The value "2" needs two units with its terminator, so 1 fails and comes back as 2. As size
    // is both input and output, it is set again before the next call.
    size = 1;
    EXPECT_FALSE(device->getAttribute(u"version", value, &size));
    EXPECT_EQ(size, 2u);
    EXPECT_TRUE(documentLogHas(u"DEBUG, Buffer not big enough"));
    size = 16;
    EXPECT_FALSE(device->getAttribute(u"flag", value, &size)); // present without a value
    EXPECT_TRUE(documentLogHas(u"WARNING, Can't find attribute flag"));
    // Attribute names are compared with regard to case, so "Version" does not find "version".
    EXPECT_FALSE(device->getAttribute(u"Version", value, &size));
    EXPECT_TRUE(documentLogHas(u"WARNING, Can't find attribute Version"));

    // setAttribute adds a name that is missing and replaces the value of one that exists.
    EXPECT_TRUE(device->setAttribute(u"new", u"v"));
    EXPECT_TRUE(device->setAttribute(u"version", u"3"));
    EXPECT_TRUE(device->getAttribute(u"version", value, &size));
    EXPECT_EQ(std::u16string(value), u"3");
    EXPECT_TRUE(device->removeAttribute(u"flag"));
    // Removing an attribute that is already gone is a failure, not a silent success.
    EXPECT_FALSE(device->removeAttribute(u"flag"));
    EXPECT_TRUE(documentLogHas(u"ERROR, removeAttribute failed"));
    device->Release();

    IXmlNode* leaf = nodeOf(m_file, u"x");
    size = 16;
    // An element with no attributes at all takes a path of its own and logs "no attributes for
    // node" instead of a missing name.
    EXPECT_FALSE(leaf->getAttribute(u"a", value, &size));
    EXPECT_FALSE(leaf->removeAttribute(u"a"));
    EXPECT_TRUE(documentLogHas(u"DEBUG, no attributes for node"));
    leaf->Release();

    m_file->close();
    const std::string written =
        kDeclaration + "\n<!-- first --> <device version=\"3\" new=\"v\"><group a=\"1\" bb=\"22\"><x />";
    // A changed attribute keeps its place, an added one goes to the end, and flag is gone. Only
    // the beginning of the file is compared, up to <x />.
    EXPECT_EQ(readHostFile(hostPath(kDocumentPath)).substr(0, written.size()), written);
}

TEST_F(NodeTest, NextAttributeRetriesWithTheReturnedSizes)
{
    IXmlNode* group = nodeOf(m_file, u"group");
    WCHAR name[8];
    WCHAR value[8];
    DWORD nameSize = 8;
    // Two units hold "1" and its terminator but not "22", which needs three. The failed call must
    // not move on to the next attribute, otherwise the retry would find the end of the list
    // instead of "bb".
    DWORD valueSize = 2;
    EXPECT_TRUE(group->getNextAttribute(name, &nameSize, value, &valueSize, TRUE));
    EXPECT_EQ(std::u16string(name), u"a");
    EXPECT_EQ(std::u16string(value), u"1");
    EXPECT_FALSE(group->getNextAttribute(name, &nameSize, value, &valueSize, FALSE));
    EXPECT_EQ(valueSize, 3u);
    EXPECT_TRUE(group->getNextAttribute(name, &nameSize, value, &valueSize, FALSE));
    EXPECT_EQ(std::u16string(name), u"bb");
    EXPECT_EQ(std::u16string(value), u"22");
    EXPECT_FALSE(group->getNextAttribute(name, &nameSize, value, &valueSize, FALSE));
    EXPECT_TRUE(documentLogHas(u"DEBUG, End of the attributes list"));
    // Names only, from the start again.
    EXPECT_TRUE(group->getNextAttribute(name, &nameSize, nullptr, nullptr, TRUE));
    EXPECT_EQ(std::u16string(name), u"a");
    group->Release();

    IXmlNode* device = nodeOf(m_file, u"device");
    valueSize = 8;
    EXPECT_TRUE(device->getNextAttribute(name, &nameSize, value, &valueSize, TRUE));
    // The walk gives an attribute without a value as a success with empty text, while getAttribute
    // treats the same one as not found.
    EXPECT_TRUE(device->getNextAttribute(name, &nameSize, value, &valueSize, FALSE));
    EXPECT_EQ(std::u16string(name), u"flag");
    EXPECT_EQ(std::u16string(value), u""); // without a value: the empty text
    device->Release();

    IXmlNode* leaf = nodeOf(m_file, u"x");
    EXPECT_FALSE(leaf->getNextAttribute(name, &nameSize, value, &valueSize, TRUE));
    EXPECT_TRUE(documentLogHas(u"DEBUG, no attributes for node"));
    leaf->Release();
}

TEST_F(NodeTest, ReservedOperationsAndTreeAccess)
{
    IXmlNode* group = nodeOf(m_file, u"group");
    EXPECT_FALSE(group->reserved1());
    EXPECT_FALSE(group->reserved2());
    TxmlNode* document = nullptr;
    TxmlNode* element = nullptr;
    EXPECT_TRUE(group->getXmlDomDoc(&document));
    EXPECT_TRUE(group->getXmlDomNode(&element));
    ASSERT_NE(document, nullptr);
    // The document node is the top of the tree, so it has no parent; the element is the one that
    // group stands on.
    EXPECT_EQ(document->parent, nullptr);
    EXPECT_EQ(std::u16string(element->value.element.name), u"group");

    TxmlNode* child = nullptr;
    DWORD count = 0;
    EXPECT_TRUE(group->addChildNode(u"added", &child));
    ASSERT_NE(child, nullptr);
    // The new child goes after x, the one already there, and the count rises from 1 to 2.
    EXPECT_EQ(element->lastChild, child);
    group->getChildCount(&count);
    EXPECT_EQ(count, 2u);
    // A null name clears the out pointer, which still held the child added above, and leaves the
    // count at 2.
    EXPECT_FALSE(group->addChildNode(nullptr, &child));
    EXPECT_EQ(child, nullptr);
    group->getChildCount(&count);
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(group->decrementChildCount());
    EXPECT_TRUE(group->decrementChildCount());
    // The count goes 2, 1, 0 and stays at 0: the third call also succeeds, and the unsigned number
    // does not wrap around.
    EXPECT_TRUE(group->decrementChildCount());
    group->getChildCount(&count);
    EXPECT_EQ(count, 0u);
    group->Release();
}

TEST(Nodes, UnpositionedNodeRefusesWork)
{
    IXmlNode* node = nullptr;
    // A node can be made without a position in a tree. Its operations then answer FALSE, and it
    // still has to be released like any other.
    ASSERT_TRUE(XmlNode::create(nullptr, &node));
    WCHAR buffer[8];
    DWORD size = 8;
    EXPECT_FALSE(node->getName(buffer, &size));
    EXPECT_FALSE(node->getText(buffer, &size));
    EXPECT_FALSE(node->setText(u"x"));
    EXPECT_FALSE(node->setAttribute(u"a", u"b"));
    TxmlNode* child = nullptr;
    EXPECT_FALSE(node->addChildNode(u"c", &child));
    EXPECT_FALSE(node->getNode(u"x", buffer, &size));
    EXPECT_EQ(node->Release(), 0u);

    // The form of create that takes a tree node does not accept null, unlike the one above, and
    // logs the reason.
    EXPECT_FALSE(XmlNode::create(nullptr, nullptr, &node));
    EXPECT_TRUE(documentLogHas(u"ERROR, _pTxmlNode == NULL"));
}

} // namespace
