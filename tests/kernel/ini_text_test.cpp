// The INI line reader and text helpers that device.ini, device_library.ini and the
// Bluetooth world file share.
#include <wince/ini_text.h>

#include <gtest/gtest.h>

namespace {

using wince::text::IniLine;
using wince::text::readIniLine;
using Kind = IniLine::Kind;

// Feeds single lines to the INI reader and compares the kind, name and value it returns, then
// checks the trimming and lower-casing helpers on their own. Each row of the table runs as one
// parameterized test, and its inlineComments flag selects whether a ';' in the middle of a line
// starts a comment. Fields that do not apply to a kind are expected to be empty.
struct LineCase {
    const char* line;
    bool inlineComments;
    Kind kind;
    const char* name;
    const char* value;
};

class IniLines : public ::testing::TestWithParam<LineCase> { };

TEST_P(IniLines, ReadAsTheDeviceRootsFilesExpect)
{
    const LineCase& c = GetParam();
    IniLine line = readIniLine(c.line, c.inlineComments);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.name, c.name);
    EXPECT_EQ(line.value, c.value);
}

// Comments are recognized after leading blanks are dropped, and before a '=' is looked for, so ";
// a comment = not a key" is Blank. Only lines with neither a closed header nor a '=' become Other.
// The row "name = A;B" appears under both flag settings: it gives "A;B" without inline comments
// and "A" with them.
INSTANTIATE_TEST_SUITE_P(Lines, IniLines,
    ::testing::Values(LineCase { "", false, Kind::Blank, "", "" },
        LineCase { " \t\r", false, Kind::Blank, "", "" },
        LineCase { "; a comment = not a key", false, Kind::Blank, "", "" },
        LineCase { "  # also a comment", false, Kind::Blank, "", "" },
        LineCase { "[Platform]", false, Kind::Section, "Platform", "" },
        LineCase { " [ device 06:05:04:03:02:01 ] \r", false, Kind::Section, "device 06:05:04:03:02:01", "" },
        LineCase { "[]", false, Kind::Section, "", "" },
        LineCase { "Ansi_Code_Page = 1252\r", false, Kind::Entry, "Ansi_Code_Page", "1252" },
        LineCase { "key=", false, Kind::Entry, "key", "" },
        LineCase { "=value", false, Kind::Entry, "", "value" },
        LineCase { "a = b = c", false, Kind::Entry, "a", "b = c" }, // split at the first '='
        LineCase { "name = A;B", false, Kind::Entry, "name", "A;B" }, // ';' inside a value stays
        LineCase { "[open=1", false, Kind::Entry, "[open", "1" }, // not a header: no ']' at the end
        LineCase { "[open", false, Kind::Other, "", "" },
        LineCase { "[", false, Kind::Other, "", "" },
        LineCase { "no equals sign", false, Kind::Other, "", "" },
        // device_library.ini: a ';' anywhere starts a comment.
        LineCase { "name=FARLIN ; getDeviceName", true, Kind::Entry, "name", "FARLIN" },
        LineCase { "[sku]    ; four strings", true, Kind::Section, "sku", "" },
        LineCase { "  ; only a comment", true, Kind::Blank, "", "" },
        LineCase { "name = A;B", true, Kind::Entry, "name", "A" }));

TEST(IniLines, TextIsTheTrimmedLineWithoutItsComment)
{
    // An entry's text keeps the spaces around '=' that its name and value lose.
    EXPECT_EQ(readIniLine("  [open = 1 \r").text, "[open = 1");
    EXPECT_EQ(readIniLine("key = v ; note", true).text, "key = v");
    // Leaving out the second argument means no inline comments, so the note stays.
    EXPECT_EQ(readIniLine("key = v ; note").text, "key = v ; note");
}

TEST(IniText, LowerFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(wince::text::lower("Ansi_Code_PAGE 1252"), "ansi_code_page 1252");
    EXPECT_EQ(wince::text::lower("\xC3\x84rger"), "\xC3\x84rger"); // UTF-8 bytes are kept
    EXPECT_EQ(wince::text::lower(""), "");
}

TEST(IniText, TrimRemovesSpacesTabsAndLineEnds)
{
    // Only the ends are trimmed; the double space inside the value survives.
    EXPECT_EQ(wince::text::trim(" \t value with  spaces \r\n"), "value with  spaces");
    EXPECT_EQ(wince::text::trim(" \t\r\n"), "");
    EXPECT_EQ(wince::text::trim("x"), "x");
}

} // namespace
