// registry.reg: what is read from it, what is written back, and malformed files.
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

#include "registry_test_root.h"
#include "case_name.h"

using regtest::Key;
using regtest::utf16Bytes;

namespace {

// Asks for the size and type first and then for the data. A failure gives three 0xEE bytes, which
// no test here expects, so the caller's comparison fails. An empty result could not serve as the
// mark, since some values rightly have no bytes.
std::vector<BYTE> queryBytes(HKEY key, const char16_t* name, DWORD* type = nullptr)
{
    DWORD cb = 0;
    if (RegQueryValueExW(key, name, nullptr, type, nullptr, &cb) != ERROR_SUCCESS)
        return { 0xEE, 0xEE, 0xEE };
    std::vector<BYTE> data(cb);
    // For a value without bytes data() may be null, which turns this into a second size query;
    // that too must succeed.
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, type, data.data(), &cb), ERROR_SUCCESS);
    return data;
}

class RegistryFile : public ::testing::Test {
protected:
    // Cleared so that a report found in the debug text stems from the running test.
    void SetUp() override { wince::debug::clear(); }
};

TEST_F(RegistryFile, ChangesAreWrittenBackAsReadableRegedit4)
{
    // Starts with a value and a comment already in the file: the write rebuilds the whole text, so
    // the value has to survive and the comment is lost.
    regtest::useRegistryFile("REGEDIT4\n\n; a comment that is not kept\n[HKEY_LOCAL_MACHINE\\Information]\n"
                             "\"Hardware\"=\"FARLIN_A6110\"\n");
    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, key.out()), ERROR_SUCCESS);
    const DWORD build = 42;
    // The false leaves off the terminating NUL. Quoted text would come back with one, so this
    // value has to be written as hex(1).
    const auto raw = utf16Bytes(u"AB", false);
    const auto path = utf16Bytes(u"%A%");
    // The explicit length is needed because a view made from the bare literal would end at the
    // first NUL. The four units and the NUL that utf16Bytes adds make five, the ten bytes of the
    // hex(7) line below.
    const auto list = utf16Bytes(std::u16string_view(u"a\0b\0", 4));
    const BYTE blob[] = { 1, 2 };
    const auto text = utf16Bytes(u"C:\\dir \"q\"");
    const auto fallback = utf16Bytes(u"d");
    ASSERT_EQ(RegSetValueExW(key, u"Build", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&build), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Raw", 0, REG_SZ, raw.data(), static_cast<DWORD>(raw.size())), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Path", 0, REG_EXPAND_SZ, path.data(), static_cast<DWORD>(path.size())), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"List", 0, REG_MULTI_SZ, list.data(), static_cast<DWORD>(list.size())), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob, 2), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Text", 0, REG_SZ, text.data(), static_cast<DWORD>(text.size())), ERROR_SUCCESS);
    // A null name addresses the key's default value, which the file writes as @.
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, fallback.data(), static_cast<DWORD>(fallback.size())), ERROR_SUCCESS);
    Key created;
    // Creates Settings on the way to Empty. Neither has a value, yet each must get a header, or it
    // would be lost at the next load.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Settings\\Empty", 0, nullptr, 0, 0, nullptr, created.out(), nullptr),
              ERROR_SUCCESS);

    // Values stand in the order in which they were set, after the one read from the file, and an
    // empty line separates the keys. 42 appears as eight hex digits, 0000002a.
    EXPECT_EQ(regtest::registryFileText(), "REGEDIT4\n"
                                           "\n"
                                           "[HKEY_LOCAL_MACHINE\\Information]\n"
                                           "\"Hardware\"=\"FARLIN_A6110\"\n"
                                           "\"Build\"=dword:0000002a\n"
                                           "\"Raw\"=hex(1):41,00,42,00\n"
                                           "\"Path\"=hex(2):25,00,41,00,25,00,00,00\n"
                                           "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
                                           "\"Blob\"=hex:01,02\n"
                                           "\"Text\"=\"C:\\\\dir \\\"q\\\"\"\n"
                                           "@=\"d\"\n"
                                           "\n"
                                           "[HKEY_CURRENT_USER\\Settings]\n"
                                           "\n"
                                           "[HKEY_CURRENT_USER\\Settings\\Empty]\n");
    // Written through a temporary file that is renamed over registry.reg: nothing is left beside it.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(regtest::root()))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string> { "device.ini", "fs", "registry.reg" }));
}

// The bytes are what is stored and must come back unchanged; the line is the form in which the
// file has to hold them in between.
struct RoundTripCase {
    const char* what;
    DWORD type;
    std::vector<BYTE> bytes;
    std::string line; // the value's line in the file
};
void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << caseName(c.what);
}

// Text is quoted only when reading it back gives the same bytes: valid UTF-16 that ends in its one
// NUL and has no line break. Anything else goes to hex with the type in parentheses, itself in
// hex, so 0x42 gives hex(42). For example AB without terminator is 41,00,42,00; as "AB" it would
// return two bytes longer. Likewise a REG_DWORD gets the dword: form only with exactly four bytes.
// Quoted text is stored as UTF-8, which turns U+20AC into E2 82 AC.
std::vector<RoundTripCase> roundTripCases()
{
    return {
        { "terminated text", REG_SZ, utf16Bytes(u"plain"), "\"v\"=\"plain\"" },
        { "empty text", REG_SZ, utf16Bytes(u""), "\"v\"=\"\"" },
        { "text without terminator", REG_SZ, utf16Bytes(u"AB", false), "\"v\"=hex(1):41,00,42,00" },
        { "text with an inner NUL", REG_SZ, utf16Bytes(std::u16string_view(u"a\0b", 3)), "\"v\"=hex(1):61,00,00,00,62,00,00,00" },
        { "text with a line break", REG_SZ, utf16Bytes(u"a\nb"), "\"v\"=hex(1):61,00,0a,00,62,00,00,00" },
        { "unpaired surrogate", REG_SZ, utf16Bytes(u"\xD800"), "\"v\"=hex(1):00,d8,00,00" },
        { "odd byte count", REG_SZ, { 0x41, 0, 0 }, "\"v\"=hex(1):41,00,00" },
        { "no bytes at all", REG_SZ, {}, "\"v\"=hex(1):" },
        { "non-ASCII text", REG_SZ, utf16Bytes(u"Gr\u00fc\u00dfe \u20ac"), "\"v\"=\"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\"" },
        { "surrogate pair", REG_SZ, utf16Bytes(u"\U0001F600"), "\"v\"=\"\xF0\x9F\x98\x80\"" },
        { "short dword", REG_DWORD, { 1, 2, 3 }, "\"v\"=hex(4):01,02,03" },
        { "full dword", REG_DWORD, { 0xff, 0xff, 0xff, 0xff }, "\"v\"=dword:ffffffff" },
        { "big-endian dword", REG_DWORD_BIG_ENDIAN, { 0, 0, 0, 1 }, "\"v\"=hex(5):00,00,00,01" },
        { "unknown type", 0x42, { 0xab }, "\"v\"=hex(42):ab" },
        { "no type", REG_NONE, {}, "\"v\"=hex(0):" },
    };
}

class ValueRoundTrip : public RegistryFile, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(ValueRoundTrip, WrittenAsExpectedAndReadBackExactly)
{
    const RoundTripCase& c = GetParam();
    regtest::useRegistryFile("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Round]\n");
    {
        // This key's scope ends before the reload, so the reading below uses a handle opened on
        // the reloaded data.
        Key key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Round", 0, 0, key.out()), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"v", 0, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size())), ERROR_SUCCESS);
    }
    const std::string file = regtest::registryFileText();
    // The line breaks on both sides pin the whole line. Without the last one, the row with no
    // bytes, which ends in hex(1):, would also accept a line with data after it.
    EXPECT_NE(file.find("\n" + c.line + "\n"), std::string::npos) << c.what << "\n" << file;
    // Drops what is in memory, so the second half tests the reader and not the values just set.
    wince::registry::reload();
    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Round", 0, 0, key.out()), ERROR_SUCCESS);
    // No row has this type, so a query that failed to fill it in would show.
    DWORD type = 0xdead;
    EXPECT_EQ(queryBytes(key, u"v", &type), c.bytes) << c.what;
    EXPECT_EQ(type, c.type) << c.what;
}

INSTANTIATE_TEST_SUITE_P(RawForms, ValueRoundTrip, ::testing::ValuesIn(roundTripCases()),
                         ::testing::PrintToStringParamName());

TEST_F(RegistryFile, LongListsWrapAndOddNamesSurvive)
{
    regtest::useRegistryFile("REGEDIT4\n");
    std::vector<BYTE> big(300);
    // Since 7 and 256 have no common factor, the low byte runs through all 256 values before it
    // repeats (i = 37 gives 259, stored as 3). A byte lost or moved at a line break therefore
    // changes the result.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i * 7);
    // The ] inside the name must not end the key header early, and the quote and the backslash in
    // the value's name need escaping in the file. The letters beyond ASCII check that key names
    // are stored as UTF-8 too.
    const char16_t* keyPath = u"Odd]Name\\\u00dcn\u00efcode";
    const char16_t* valueName = u"we\"ird\\name";
    {
        Key key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, 0, nullptr, key.out(), nullptr), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, valueName, 0, REG_BINARY, big.data(), static_cast<DWORD>(big.size())), ERROR_SUCCESS);
    }
    std::istringstream lines(regtest::registryFileText());
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
        // Counts bytes, not characters, as the line is UTF-8.
        EXPECT_LE(line.size(), 80u) << line;
        ++count;
    }
    // Two digits and a comma for each of 300 bytes make about 900 characters, which need at least
    // 12 lines of no more than 80.
    EXPECT_GT(count, 10u) << "300 bytes take several lines";
    wince::registry::reload();
    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, 0, key.out()), ERROR_SUCCESS);
    EXPECT_EQ(queryBytes(key, valueName), big);
}

TEST_F(RegistryFile, ReadsEveryRegedit4Form)
{
    // One file holds the forms a reader must accept: a byte order mark, CRLF line ends, values
    // directly under a root key, a short dword in capitals, a hex list continued after a
    // backslash, and spaces around names and data. Entries take effect in file order: "gone"=-
    // removes the value set above it, and [-...] removes a key already read. The lower-case header
    // goes back to the existing key A, where the last three values join the earlier ones.
    regtest::useRegistryFile("\xEF\xBB\xBFREGEDIT4\r\n"
                             "\r\n"
                             "; comment\r\n"
                             "[HKEY_LOCAL_MACHINE]\r\n"
                             "\"RootValue\"=DWORD:1\r\n"
                             "[HKEY_LOCAL_MACHINE\\A]\r\n"
                             "\"keep\"=\"1\"\r\n"
                             "\"gone\"=\"2\"\r\n"
                             "\"long\"=hex:01,02,\\\r\n"
                             "   03,04\r\n"
                             "\"gone\"=-\r\n"
                             "[HKEY_LOCAL_MACHINE\\A\\B]\r\n"
                             "\"x\"=\"y\"\r\n"
                             "[-HKEY_LOCAL_MACHINE\\A\\B]\r\n"
                             "[hkey_local_machine\\a]\r\n"
                             "\"merged\"=hex(7):\r\n"
                             "  \"spaced\" = \"ok\" \r\n"
                             "\"path\"=\"ends in a backslash\\\\\"\r\n");
    DWORD type = 0;
    // The single digit 1 is a full 32-bit number, stored with its low byte first.
    EXPECT_EQ(queryBytes(HKEY_LOCAL_MACHINE, u"RootValue", &type), (std::vector<BYTE> { 1, 0, 0, 0 }));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    Key a, b;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, 0, a.out()), ERROR_SUCCESS);
    EXPECT_EQ(queryBytes(a, u"keep"), utf16Bytes(u"1"));
    EXPECT_EQ(queryBytes(a, u"long"), (std::vector<BYTE> { 1, 2, 3, 4 }));
    // Without a buffer or a size the call only tells whether the value exists.
    EXPECT_EQ(RegQueryValueExW(a, u"gone", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    // An empty list is a value with no bytes, not a missing one; queryBytes would have returned
    // its 0xEE mark for that.
    EXPECT_EQ(queryBytes(a, u"merged", &type), std::vector<BYTE> {});
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(queryBytes(a, u"spaced"), utf16Bytes(u"ok"));
    // The file has two backslashes before the closing quote. They must be read as a pair; taking
    // the second one together with the quote would miss the end of the text.
    EXPECT_EQ(queryBytes(a, u"path"), utf16Bytes(u"ends in a backslash\\"));
    EXPECT_EQ(RegOpenKeyExW(a, u"B", 0, 0, b.out()), ERROR_FILE_NOT_FOUND);
}

struct MalformedCase {
    const char* text;
    // Only a beginning, so a row need not repeat the whole message, but it does fix the line
    // number.
    const char16_t* report; // the debug line's beginning after "wince: "
};
void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << caseName(c.report);
}

class MalformedFile : public RegistryFile, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedFile, NamesTheLineAndEveryCallFailsWithBadDb)
{
    const MalformedCase& c = GetParam();
    regtest::useRegistryFile(c.text);
    Key key;
    // In many rows the header of A is well formed and only a later line is wrong. The open must
    // fail all the same: nothing read before the error may be used.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, 0, key.out()), ERROR_BADDB);
    EXPECT_TRUE(regtest::debugChannelHas(std::u16string(u"wince: ") + c.report)) << c.text;
    EXPECT_TRUE(regtest::debugChannelHas(u"registry calls fail with ERROR_BADDB"));
    DWORD cb = 0;
    // A root key needs no opening, so this shows that the failure applies to calls on predefined
    // handles as well.
    EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"x", nullptr, nullptr, nullptr, &cb), ERROR_BADDB);
    // Creating a key is a change that would normally rewrite the file, which makes the comparison
    // below meaningful.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"New", 0, nullptr, 0, 0, nullptr, key.out(), nullptr), ERROR_BADDB);
    EXPECT_EQ(regtest::registryFileText(), c.text) << "a malformed file is never overwritten";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedFile,
    ::testing::Values(
        MalformedCase { "", u"registry.reg line 1: the file does not start with REGEDIT4" },
        MalformedCase { "REGEDIT5\n", u"registry.reg line 1: the file does not start with REGEDIT4" },
        MalformedCase { "\n\nWindows Registry Editor Version 5.00\n", u"registry.reg line 3: the file does not start" },
        MalformedCase { "REGEDIT4\n\"a\"=\"b\"\n", u"registry.reg line 2: a value must follow a [key] header" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=dword:123456789\n", u"registry.reg line 3: dword:" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,zz\n", u"registry.reg line 3: a hex list" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,,02\n", u"registry.reg line 3: a hex list" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex(7:00\n", u"registry.reg line 3: hex(N):" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a=\"b\"\n", u"registry.reg line 3: expected =" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\n", u"registry.reg line 3: a quoted text has no closing quote" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\\n\"\n", u"registry.reg line 3: only" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\" c\n", u"registry.reg line 3: unexpected text" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"\xff\"\n", u"registry.reg line 3: the text is not valid UTF-8" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=text\n", u"registry.reg line 3: unrecognised value data" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,\\\n", u"registry.reg line 3: the value goes on past the end" },
        MalformedCase { "REGEDIT4\n\n[HKEY_NOWHERE\\A]\n", u"registry.reg line 3: unknown root key" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n", u"registry.reg line 2: a key header must end with ]" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\\\A]\n", u"registry.reg line 2: the key path has an empty name" },
        MalformedCase { "REGEDIT4\n[-HKEY_LOCAL_MACHINE]\n", u"registry.reg line 2: a root key cannot be deleted" },
        MalformedCase { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\njunk\n", u"registry.reg line 3: expected a [key] header" }),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(RegistryFile, MissingFileStartsEmptyAndIsCreatedByTheFirstChange)
{
    // Unlike a malformed file, a missing one is no error: the calls work on an empty registry, and
    // only the debug text mentions it.
    std::filesystem::remove(regtest::root() / "registry.reg");
    wince::registry::reload();
    // Starts at a wrong number so that the 0 checked below must have been written by the call.
    DWORD subkeys = 99;
    ASSERT_EQ(RegQueryInfoKeyW(HKEY_LOCAL_MACHINE, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
    EXPECT_TRUE(regtest::debugChannelHas(u"registry.reg not found in the device root"));
    Key key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, nullptr, 0, 0, nullptr, key.out(), nullptr),
              ERROR_SUCCESS);
    // The first change creates the file, header line included, without any earlier step to set it
    // up.
    EXPECT_EQ(regtest::registryFileText(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Information]\n");
}

// When registry.reg cannot be written the change is undone and the call fails.
struct UndoCase {
    const char* what;
    // Makes one change under the open Information key and returns that call's own result, which
    // the test expects to be ERROR_CANTWRITE.
    LONG (*change)(HKEY information);
};
void PrintTo(const UndoCase& c, std::ostream* out)
{
    *out << caseName(c.what);
}

// One row for each kind of change, since each needs something else restored: a value that must
// vanish again, old data, a removed value, two new key levels at once, and a key together with the
// value Inner inside it.
const UndoCase kUndoCases[] = {
    { "new value", [](HKEY k) { const BYTE b = 7; return RegSetValueExW(k, u"New", 0, REG_BINARY, &b, 1); } },
    { "replaced value", [](HKEY k) { const BYTE b = 7; return RegSetValueExW(k, u"Keep", 0, REG_BINARY, &b, 1); } },
    { "deleted value", [](HKEY k) { return RegDeleteValueW(k, u"Keep"); } },
    { "created keys", [](HKEY k) { Key n; return RegCreateKeyExW(k, u"New\\Deeper", 0, nullptr, 0, 0, nullptr, n.out(), nullptr); } },
    { "deleted key", [](HKEY k) { return RegDeleteKeyW(k, u"Sub"); } },
};

class FailedWrite : public RegistryFile, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(FailedWrite, UndoesTheChange)
{
    // Written exactly as the program itself writes it, down to the empty lines and the order. The
    // last comparison is made after a rewrite, and any difference in layout would fail there.
    const char* text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Information]\n\"Keep\"=\"1\"\n\"Other\"=\"2\"\n\n"
                       "[HKEY_LOCAL_MACHINE\\Information\\Sub]\n\"Inner\"=\"3\"\n";
    regtest::useRegistryFile(text);
    Key information;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, information.out()), ERROR_SUCCESS);
    // A folder where the temporary file must go makes the write fail.
    auto blocker = regtest::root() / ("registry.reg.tmp" + std::to_string(getpid()));
    // The name, process id included, has to be the one the writer uses; otherwise the write would
    // succeed and there would be nothing to undo.
    std::filesystem::create_directory(blocker);
    EXPECT_EQ(GetParam().change(information), ERROR_CANTWRITE) << GetParam().what;
    // Must go before the next change, which is expected to succeed.
    std::filesystem::remove(blocker);
    EXPECT_TRUE(regtest::debugChannelHas(u"registry.reg could not be written"));
    // The failure comes before the rename, so registry.reg still has its old content.
    EXPECT_EQ(regtest::registryFileText(), text);

    // Memory agrees with the file: the next successful change writes the old state back.
    ASSERT_EQ(RegSetValueExW(information, u"Other", 0, REG_SZ, utf16Bytes(u"2").data(), 4), ERROR_SUCCESS);
    // The call above set Other to the text it already had, so the file was rewritten from memory
    // without a real difference. A trace of the failed change would show now: a leftover New, or
    // Keep missing or put back after Other.
    EXPECT_EQ(regtest::registryFileText(), text);
}

INSTANTIATE_TEST_SUITE_P(EveryChange, FailedWrite, ::testing::ValuesIn(kUndoCases), ::testing::PrintToStringParamName());

} // namespace
