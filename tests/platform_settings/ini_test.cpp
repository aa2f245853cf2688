// tamrix::CIniFile: section and key scans over fixture files, the getters, the number
// parser and the appending writes.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"

#include <inifile.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <wince/cstream.h>

namespace {

using tamrix_test::TestDevice;

// Reading tests fill this file before opening it, while the writing tests let MODE_WRITE open it
// and look at its bytes afterwards.
constexpr const char16_t* INI_PATH = u"\\My Flash Disk\\test.ini";

// Reads what follows the stream's position, to see where findSection left it.
class ProbedIni : public tamrix::CIniFile {
public:
    // Reads the stream to its end and so uses up the position it reports. findSection() reads in
    // windows, yet it must leave the stream directly behind the ], because readValue() goes on
    // from there.
    std::string rest()
    {
        std::string bytes;
        char buffer[512];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), m_stream)) > 0)
            bytes.append(buffer, got);
        return bytes;
    }
    int mode() const { return m_mode; }
};

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { TestDevice::process().resetToBaseline(); }

    // A failed ASSERT here leaves only this helper, not the test that called it.
    void openWith(const std::string& content)
    {
        TestDevice::process().writeFile(INI_PATH, content);
        ASSERT_TRUE(m_ini.open(INI_PATH, tamrix::CIniFile::MODE_READ));
    }

    ProbedIni m_ini;
};

std::string repeat(char c, size_t count)
{
    return std::string(count, c);
}

// ---- findSection --------------------------------------------------------------------

struct SectionCase {
    const char* what;
    std::string content;
    std::string name;
    bool found;
    std::string behind; // the first bytes behind the header when found
};

class FindSection : public IniFileTest, public ::testing::WithParamInterface<SectionCase> { };

// When the header is found, only as many bytes as the case lists are compared, so a case need not
// repeat the whole remainder of its file.
TEST_P(FindSection, FindsTheHeaderOutsideComments)
{
    const SectionCase& c = GetParam();
    openWith(c.content);
    EXPECT_EQ(m_ini.findSection(c.name.c_str()), c.found ? TRUE : FALSE) << c.what;
    if (c.found) {
        EXPECT_EQ(m_ini.rest().substr(0, c.behind.size()), c.behind) << c.what;
    }
}

// Several cases sit on the edge of the search window. 254 letters put the opening bracket at byte
// 254, 255 letters split // between bytes 255 and 256, and a name of 254 letters with its brackets
// makes 256 bytes. A header counts anywhere on a line, as long as no comment has begun before it.
INSTANTIATE_TEST_SUITE_P(Cases, FindSection,
    ::testing::Values(
        SectionCase { "case-insensitive name", "[Device]\r\nInternalPath=\\x\r\n", "device", true, "\r\nInternalPath" },
        SectionCase { "header after other text on its line", "a=1 [Device]\nb=2\n", "Device", true, "\nb=2" },
        SectionCase { "header inside a ; comment", "; [Device]\n[Other]\n", "Device", false, "" },
        SectionCase { "header inside a // comment", "x=1 // [Device]\n", "Device", false, "" },
        SectionCase { "a comment ends at its line", "; note\n[Device]\nk=v\n", "Device", true, "\nk=v" },
        SectionCase { "a shorter name does not match", "[Dev]\n[Device2]\n", "Device", false, "" },
        SectionCase { "no blanks inside the brackets", "[ Device ]\n", "Device", false, "" },
        SectionCase { "the second of two sections", "[A]\na=1\r\n[B]\r\nb=2\r\n", "b", true, "\r\nb=2" },
        SectionCase { "empty file", "", "Device", false, "" },
        SectionCase { "file ending in a short header", "[Other]\na=1\n[Dev", "Device", false, "" },
        SectionCase { "file ending in a bare bracket", "[Other]\n[", "Device", false, "" },
        SectionCase { "comment without a line end at the end", "[Other]\n; last words", "Device", false, "" },
        SectionCase { "carriage returns only", "; c\r[Device]\rk=v\r", "Device", true, "\rk=v" },
        SectionCase { "header across the first window", repeat('x', 250) + "\n[Device]\nk=v\n", "Device", true, "\nk=v" },
        SectionCase { "header at the window's end", repeat('x', 254) + "[Device]\n", "Device", true, "\n" },
        SectionCase { "// split by the window", repeat('x', 255) + "//[Device]\n", "Device", false, "" },
        SectionCase { "comment longer than the window", ";" + repeat('c', 600) + "\n[Device]\nk=v\n", "Device", true, "\nk=v" },
        SectionCase { "deep in a large file", repeat('y', 5000) + "\n[Device]\nk=v\n", "Device", true, "\nk=v" },
        SectionCase { "longest name that fits", "[" + repeat('n', 254) + "]\nk=v\n", repeat('N', 254), true, "\nk=v" }),
    [](const ::testing::TestParamInfo<SectionCase>& info) { return "Case" + std::to_string(info.index); });

// With its two brackets this name needs 257 bytes, one more than the longest that fits, so the
// answer is FALSE even though the file does contain the header.
TEST_F(IniFileTest, ANameTooLongForTheWindowIsNotSearched)
{
    openWith("[" + repeat('n', 255) + "]\n");
    EXPECT_FALSE(m_ini.findSection(repeat('n', 255).c_str()));
}

TEST_F(IniFileTest, FindSectionOnAClosedFileAnswersFalse)
{
    EXPECT_FALSE(m_ini.findSection("Device"));
}

// ---- readValue and getString ---------------------------------------------------------

struct ValueCase {
    // One lookup in section S. The size is what getString() is told about its buffer, and value is
    // also given for failed lookups, where the buffer must come back empty.
    const char* what;
    std::string content;
    std::string key;
    int size;
    bool found;
    std::string value;
};

class ReadValue : public IniFileTest, public ::testing::WithParamInterface<ValueCase> { };

TEST_P(ReadValue, ReadsTheFirstKeyLineOfTheSection)
{
    const ValueCase& c = GetParam();
    openWith(c.content);
    // Eight bytes more than the stated size, all filled with #, so that a write past the end
    // changes a visible character instead of damaging other memory.
    std::string out(static_cast<size_t>(c.size) + 8, '#');
    EXPECT_EQ(m_ini.getString("S", c.key.c_str(), out.data(), c.size), c.found ? TRUE : FALSE) << c.what;
    const size_t length = std::strlen(out.c_str());
    // The terminator has to lie within the stated size, also when the value was cut or not found.
    EXPECT_LT(length, static_cast<size_t>(c.size)) << c.what << ": terminated within its size";
    EXPECT_EQ(std::string(out.c_str()), c.value) << c.what;
    EXPECT_EQ(out[static_cast<size_t>(c.size)], '#') << c.what << ": nothing written past the size";
}

// A cut value still counts as found: with size 4, abcdef becomes abc and a terminator, and with
// size 1 only the terminator remains. Blanks around = are skipped but tabs are kept. A remark is
// removed, though not the blank before it, so "\Foo ; remark" gives "\Foo " with its blank.
INSTANTIATE_TEST_SUITE_P(Cases, ReadValue,
    ::testing::Values(
        ValueCase { "blanks around = and a remark", "[S]\r\nInternalPath = \\Foo ; remark\r\n", "internalpath", 260, true, "\\Foo " },
        ValueCase { "a longer key is not the key", "[S]\nEntriesX=1\nEntries=2\n", "Entries", 260, true, "2" },
        ValueCase { "a key alone on its line", "[S]\nKeyOnly\n", "KeyOnly", 260, true, "" },
        ValueCase { "the next section ends the search", "[S]\nother=1\n[T]\nkey=2\n", "key", 260, false, "" },
        ValueCase { "a commented key line", "[S]\n;key=1\nkey=2\n", "key", 260, true, "2" },
        ValueCase { "a // comment and no last line end", "[S]\n// key=1\nkey=3", "key", 260, true, "3" },
        ValueCase { "keys compare without case", "[S]\nKEY=v\n", "key", 260, true, "v" },
        ValueCase { "tabs are not skipped", "[S]\nk=\tv\n", "k", 260, true, "\tv" },
        ValueCase { "CR LF line ends", "[S]\r\nk=v\r\nx=y\r\n", "k", 260, true, "v" },
        ValueCase { "LF line ends", "[S]\nk=v\nx=y\n", "k", 260, true, "v" },
        ValueCase { "the first key line wins", "[S]\nk=1\nk=2\n", "k", 260, true, "1" },
        ValueCase { "a value cut at the size", "[S]\nk=abcdef\n", "k", 4, true, "abc" },
        ValueCase { "a value that just fits", "[S]\nk=abcdef\n", "k", 7, true, "abcdef" },
        ValueCase { "a size of one", "[S]\nk=abcdef\n", "k", 1, true, "" },
        ValueCase { "the key line of a later section is not read", "[S]\n[T]\nk=1\n", "k", 260, false, "" },
        ValueCase { "a key behind blanks", "[S]\n   key =  v\n", "key", 260, true, "v" },
        ValueCase { "a key at the end of the file", "[S]\nkeyX\nkey", "key", 260, true, "" },
        ValueCase { "a missing key", "[S]\na=1\nb=2\n", "c", 260, false, "" },
        ValueCase { "a missing section", "[T]\nk=1\n", "k", 260, false, "" },
        ValueCase { "far behind the header", "[S]\n" + repeat(';', 1) + repeat('c', 6000) + "\nk=far\n", "k", 260, true, "far" },
        ValueCase { "behind many other keys", "[S]\n" + [] {
            // These 400 lines are 5890 bytes, so the key is found only if the search goes on
            // through many windows without losing the start of a line.
            std::string lines;
            for (int i = 0; i < 400; ++i)
                lines += "other" + std::to_string(i) + "=value\n";
            return lines;
        }() + "k=late\n", "k", 260, true, "late" }),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(IniFileTest, ReadValueLeavesTheBufferAloneWhenNotFound)
{
    openWith("[S]\na=1\n");
    // readValue() knows no section name; it searches from where findSection() left the stream, so
    // this call must come first.
    ASSERT_TRUE(m_ini.findSection("S"));
    char out[8] = "keep";
    // Unlike getString(), which empties the buffer on failure, readValue() leaves it untouched, so
    // a default placed there beforehand survives.
    EXPECT_FALSE(m_ini.readValue("missing", out, sizeof(out)));
    EXPECT_STREQ(out, "keep");
}

// The buffer is emptied even though no search can take place, so a caller that ignores the result
// reads an empty text and not old content.
TEST_F(IniFileTest, GetStringWithoutAnOpenFileEmptiesItsBuffer)
{
    char out[8] = "keep";
    EXPECT_FALSE(m_ini.getString("S", "k", out, sizeof(out)));
    EXPECT_STREQ(out, "");
}

// ---- getInt, getBool and the number parser --------------------------------------------

TEST_F(IniFileTest, GetIntParsesTheValueAndLeavesAMissingOneAlone)
{
    openWith("[S]\nhex=0x1F\nneg=-12\nword=abc\n");
    int value = 99;
    EXPECT_TRUE(m_ini.getInt("S", "hex", &value));
    EXPECT_EQ(value, 31);
    EXPECT_TRUE(m_ini.getInt("S", "neg", &value));
    EXPECT_EQ(value, -12);
    // The result says that the key exists, not that its value is a number: abc is found and gives
    // 0.
    EXPECT_TRUE(m_ini.getInt("S", "word", &value));
    EXPECT_EQ(value, 0);
    // Set again so that an untouched variable can be told from one that was written with 0.
    value = 99;
    EXPECT_FALSE(m_ini.getInt("S", "missing", &value));
    EXPECT_EQ(value, 99);
}

struct BoolCase {
    const char* text;
    BOOL result;
    BOOL value;
};

class GetBool : public IniFileTest, public ::testing::WithParamInterface<BoolCase> { };

TEST_P(GetBool, IsTrueExactlyForTheWordTrue)
{
    const BoolCase& c = GetParam();
    openWith(std::string("[S]\n") + c.text + "\n");
    // 77 is neither TRUE nor FALSE, so it shows whether getBool() wrote at all. It writes FALSE
    // even when the key is missing, whereas getInt() leaves its variable alone.
    BOOL value = 77;
    EXPECT_EQ(m_ini.getBool("S", "flag", &value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
}

// The two columns are separate: "flag=1" is found but false, while "other=TRUE" is not found and
// also gives FALSE. "TRUE ; on" fails because the blank before the remark stays in the value.
INSTANTIATE_TEST_SUITE_P(Cases, GetBool,
    ::testing::Values(BoolCase { "flag=yes", TRUE, FALSE }, BoolCase { "flag=true", TRUE, TRUE }, BoolCase { "flag=TRUE", TRUE, TRUE },
        BoolCase { "flag=TrUe", TRUE, TRUE }, BoolCase { "flag=1", TRUE, FALSE }, BoolCase { "flag=TRUE ; on", TRUE, FALSE },
        BoolCase { "flag=truest", TRUE, FALSE }, BoolCase { "other=TRUE", FALSE, FALSE }));

struct NumberCase {
    const char* text;
    int value;
};

class ParseNumber : public ::testing::TestWithParam<NumberCase> { };

TEST_P(ParseNumber, ReadsDecimalAndHexadecimal)
{
    EXPECT_EQ(tamrix::CIniFile::parseNumber(GetParam().text), GetParam().value) << GetParam().text;
}

// Blanks and tabs are skipped, then comes an optional minus, then 0x for hexadecimal. Reading
// stops at the first character that is no digit, so 0xfFz gives 255. Large numbers wrap to 32 bits
// instead of stopping at the limit: 4294967295 becomes -1.
INSTANTIATE_TEST_SUITE_P(Cases, ParseNumber,
    ::testing::Values(NumberCase { " -0x1F", -31 }, NumberCase { "12abc", 12 }, NumberCase { "abc", 0 }, NumberCase { "", 0 },
        NumberCase { "\t 42", 42 }, NumberCase { "0X10", 16 }, NumberCase { "0xfFz", 255 }, NumberCase { "-", 0 },
        NumberCase { "0x", 0 }, NumberCase { "4294967295", -1 }, NumberCase { "2147483648", INT32_MIN }));

// isTrue() compares the whole text, so one trailing blank makes it false. isComment() knows only
// the two slashes; the answer for ; is FALSE, although the section and key searches do treat ; as
// the start of a comment.
TEST(IniText, IsTrueAndIsComment)
{
    EXPECT_TRUE(tamrix::CIniFile::isTrue("tRUE"));
    EXPECT_FALSE(tamrix::CIniFile::isTrue("TRUE "));
    EXPECT_FALSE(tamrix::CIniFile::isTrue(""));
    EXPECT_TRUE(tamrix::CIniFile::isComment("// x"));
    EXPECT_FALSE(tamrix::CIniFile::isComment("; x"));
    EXPECT_FALSE(tamrix::CIniFile::isComment("/x"));
}

// ---- opening, closing, writing --------------------------------------------------------

TEST_F(IniFileTest, OpenAndCloseWriteTheirLines)
{
    TestDevice::process().writeFile(INI_PATH, "[S]\n");
    LogCapture log;
    EXPECT_TRUE(m_ini.open(INI_PATH, tamrix::CIniFile::MODE_READ));
    EXPECT_STREQ(m_ini.path(), "\\My Flash Disk\\test.ini");
    m_ini.close();
    // The earlier file is closed first, so this failed attempt adds one line of its own and
    // nothing about closing.
    EXPECT_FALSE(m_ini.open(u"\\My Flash Disk\\missing.ini", tamrix::CIniFile::MODE_READ));
    EXPECT_FALSE(m_ini.open(INI_PATH, 2)); // no such mode: nothing is tried
    EXPECT_FALSE(m_ini.isOpen());
    // The whole log is compared, not just parts of it, so an additional line fails the test. That
    // is also what proves that the attempt with mode 2 wrote nothing.
    EXPECT_EQ(log.text(),
        "os_fopen(): Opened file \\My Flash Disk\\test.ini in mode rb\r\n"
        "CIniFile::close(): Closed file \\My Flash Disk\\test.ini\r\n"
        "os_fopen(): failed to open file [\\My Flash Disk\\missing.ini] in mode [rb]\r\n");
}

// The path given is 301 characters long. 259 remain, which together with the terminator fills 260
// bytes.
TEST_F(IniFileTest, SetPathCutsALongPath)
{
    const std::u16string longPath = u"\\" + std::u16string(300, u'p');
    m_ini.setPath(longPath.c_str());
    EXPECT_EQ(std::strlen(m_ini.path()), 259u);
}

class IniWriteTest : public IniFileTest {
protected:
    void SetUp() override
    {
        IniFileTest::SetUp();
        // The base SetUp() must run first, since it resets the device's files. If this open fails,
        // gtest does not run the test body.
        ASSERT_TRUE(m_ini.open(INI_PATH, tamrix::CIniFile::MODE_WRITE));
    }
    // Closes the file before reading it, so that buffered bytes have arrived. A test that wants to
    // write more afterwards has to open the file again.
    std::string written()
    {
        m_ini.close();
        return TestDevice::process().readFile(INI_PATH);
    }
};

TEST_F(IniWriteTest, SectionsAndValuesAreAppended)
{
    EXPECT_TRUE(m_ini.setString("A", "name", "value"));
    EXPECT_TRUE(m_ini.setInt("B", "count", -42));
    EXPECT_TRUE(m_ini.setString("A", "late", "x")); // A is found again, the line still lands last
    // A section that is not the first gets an empty line before its header. Values always go to
    // the end of the file, so late=x stands behind count although it was set for A. Callers should
    // therefore write all values of one section before they begin the next.
    EXPECT_EQ(written(), "[A]\r\nname=value\r\n\r\n[B]\r\ncount=-42\r\nlate=x\r\n");
}

struct WrittenValue {
    const char* value;
    const char* line;
};

class WriteValue : public IniWriteTest, public ::testing::WithParamInterface<WrittenValue> { };

TEST_P(WriteValue, StripsOnlyATrailingLineEnd)
{
    // writeValue() takes no section name, so the header is written first. As the first section in
    // the file, it has no empty line before it.
    ASSERT_TRUE(m_ini.createSection("S"));
    EXPECT_TRUE(m_ini.writeValue("k", GetParam().value));
    EXPECT_EQ(written(), std::string("[S]\r\n") + GetParam().line);
}

// Only a line feed at the very end is removed, together with a carriage return directly before it.
// A lone carriage return is kept, so "x\r" ends in two of them once the line's own CR LF is added.
INSTANTIATE_TEST_SUITE_P(Cases, WriteValue,
    ::testing::Values(WrittenValue { "plain", "k=plain\r\n" }, WrittenValue { "crlf\r\n", "k=crlf\r\n" },
        WrittenValue { "lf\n", "k=lf\r\n" }, WrittenValue { "a\rb", "k=a\rb\r\n" }, WrittenValue { "ab", "k=ab\r\n" },
        WrittenValue { "", "k=\r\n" }, WrittenValue { "x\r", "k=x\r\r\n" }));

TEST_F(IniWriteTest, LimitsAreRefusedWithTheirLines)
{
    LogCapture log;
    const std::string longName(250, 's');
    // 249 characters is the longest section name accepted; this one has 250 and is refused with a
    // line in the log.
    EXPECT_FALSE(m_ini.createSection(longName.c_str()));
    EXPECT_TRUE(log.has("createSection(): Error: invalid section name "));
    EXPECT_TRUE(m_ini.createSection(std::string(249, 's').c_str()));
    const std::string longValue(252, 'v'); // k, =, 252 bytes and CR LF make 256
    EXPECT_FALSE(m_ini.writeValue("k", longValue.c_str()));
    // Without its first letter the value has 251 bytes, so the line comes to 255 and is accepted.
    EXPECT_TRUE(m_ini.writeValue("k", longValue.substr(1).c_str()));
    log.stop();
    const std::string file = written();
    // The file holds only the two accepted writes, so a refused call must not leave part of its
    // line behind.
    EXPECT_EQ(file, "[" + std::string(249, 's') + "]\r\nk=" + longValue.substr(1) + "\r\n");
}

// The first call names a section that exists and the second one that does not, so neither adding a
// value nor creating a header may touch a file opened for reading.
TEST_F(IniFileTest, WritingToAFileOpenForReadingChangesNothing)
{
    openWith("[S]\nk=v\n");
    EXPECT_FALSE(m_ini.setString("S", "k", "new"));
    EXPECT_FALSE(m_ini.setInt("T", "n", 1));
    m_ini.close();
    EXPECT_EQ(TestDevice::process().readFile(INI_PATH), "[S]\nk=v\n");
}

TEST_F(IniWriteTest, WrittenFilesReadBack)
{
    ASSERT_TRUE(m_ini.setString("Quenta_CE", "BigMallocBound", "0x10000"));
    ASSERT_TRUE(m_ini.setString("Device", "InternalPath", "\\Flash"));
    // The same object is used for writing and then for reading, so it is closed in between; this
    // also brings the written bytes into the file.
    m_ini.close();
    ASSERT_TRUE(m_ini.open(INI_PATH, tamrix::CIniFile::MODE_READ));
    int bound = 0;
    EXPECT_TRUE(m_ini.getInt("Quenta_CE", "BigMallocBound", &bound));
    // The number was stored as the text 0x10000 and is turned into 65536 only when it is read.
    EXPECT_EQ(bound, 0x10000);
    char path[64];
    EXPECT_TRUE(m_ini.getString("Device", "InternalPath", path, sizeof(path)));
    EXPECT_STREQ(path, "\\Flash");
}

} // namespace
