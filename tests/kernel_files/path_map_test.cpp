// Path mapping: CE paths onto fs/, case-insensitive names, confinement to the device.
#include "files_fixture.h"

#include <path_map.h>

namespace files_test {
namespace {

using wince::kernel::cePathOf;
using wince::kernel::mapCePath;

// Plants mixed-case names on the host, so a lookup typed in another case shows whether the on-disk
// spelling comes back.
class PathMap : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        std::filesystem::create_directories(host("Sub Folder"));
        hostWrite(host("Sub Folder/Data.TXT"), "data");
        hostWrite(host("Ärger.txt"), "umlaut");
    }
    // The host path relative to the test folder, or "error N".
    std::string mapped(std::u16string_view relativeCe)
    {
        // The argument is evaluated before describe() runs, so m_error already holds this call's
        // error when describe() reads it.
        return describe(mapCePath(ce(relativeCe), &m_error));
    }
    std::string describe(const std::optional<std::filesystem::path>& path)
    {
        if (!path)
            return "error " + std::to_string(m_error);
        // Purely textual: links are not resolved, so a path that went through a link keeps the
        // link's name.
        return path->lexically_relative(host()).generic_string();
    }
    DWORD m_error = 0;
};

struct MapCase {
    const char16_t* path;
    const char* expected;
};

TEST_F(PathMap, ResolvesNamesCaseInsensitivelyAndKeepsNewSpellings)
{
    // Empty and "." parts vanish and ".." steps back one folder. A missing last name is kept as
    // typed, as with "New File.txt", but a missing parent gives 3 (ERROR_PATH_NOT_FOUND).
    // Wildcards, reserved or control characters and an unpaired surrogate give 123
    // (ERROR_INVALID_NAME).
    const MapCase cases[] = {
        { u"Sub Folder\\Data.TXT", "Sub Folder/Data.TXT" },
        { u"sub folder\\data.txt", "Sub Folder/Data.TXT" },
        { u"SUB FOLDER/DATA.txt", "Sub Folder/Data.TXT" },
        { u"sub folder\\\\.\\data.txt", "Sub Folder/Data.TXT" },
        { u"sub folder\\..\\Sub Folder\\data.txt", "Sub Folder/Data.TXT" },
        { u"ärger.TXT", "Ärger.txt" }, // simple Unicode upper-casing
        { u"sub folder\\New File.txt", "Sub Folder/New File.txt" },
        { u"sub folder\\", "Sub Folder" },
        { u"missing\\file.txt", "error 3" },
        { u"Sub Folder\\Data.TXT\\below", "error 3" }, // a file is no folder
        { u"Sub Folder\\*.txt", "error 123" },
        { u"Sub Folder\\a?b", "error 123" },
        { u"a<b", "error 123" },
        { u"a|b", "error 123" },
        { u"a\"b", "error 123" },
        { u"a:b", "error 123" },
        { u"tab\there", "error 123" },
        { u"bad\xD800surrogate", "error 123" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapped(c.path), c.expected) << narrow(c.path);
}

TEST_F(PathMap, NeverClimbsAboveTheRoot)
{
    // In the fourth path the first ".." returns to the root and the second would leave it. The
    // last path would end inside fs/ again, yet it is refused too: the climb itself counts, not
    // where the path ends.
    const char16_t* escapes[] = { u"\\..", u"\\..\\secret.txt", u"..\\..\\secret.txt", u"\\My Flash Disk\\..\\..\\secret.txt",
        u"/../fs/My Flash Disk" };
    for (const char16_t* path : escapes) {
        // Cleared on each round, so an error left by the previous path cannot satisfy the check.
        m_error = 0;
        EXPECT_FALSE(mapCePath(path, &m_error).has_value());
        EXPECT_EQ(m_error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    m_error = 0;
    EXPECT_FALSE(mapCePath(u"", &m_error).has_value());
    EXPECT_EQ(m_error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(PathMap, RootAndRelativePathsStartAtFs)
{
    DWORD error = 0;
    auto root = mapCePath(u"\\", &error);
    // Must stop here on failure, because the next line dereferences the optional.
    ASSERT_TRUE(root.has_value());
    // Both sides are canonical, so a different spelling of the same folder does not fail the test.
    EXPECT_EQ(std::filesystem::canonical(*root), std::filesystem::canonical(fsRoot()));
    // CE has no current folder: a relative path is taken from the root.
    auto relative = mapCePath(u"my flash disk", &error);
    ASSERT_TRUE(relative.has_value());
    EXPECT_EQ(relative->filename(), "My Flash Disk");
}

TEST_F(PathMap, LinksMustStayInsideTheDevice)
{
    std::filesystem::create_directory_symlink(deviceRoot(), host("to root"));
    std::filesystem::create_symlink(deviceRoot() / "secret.txt", host("secret link"));
    // The target does not exist, so the refusal cannot depend on finding a file at the far end.
    std::filesystem::create_symlink("/nonexistent-wince-target", host("dangling out"));
    std::filesystem::create_directory_symlink(host("Sub Folder"), host("inside"));
    std::filesystem::create_symlink("Sub Folder/Data.TXT", host("relative inside"));

    EXPECT_EQ(mapped(u"to root\\secret.txt"), "error 5");
    // Leads out through the link and back into fs/, and is still refused with 5
    // (ERROR_ACCESS_DENIED).
    EXPECT_EQ(mapped(u"to root\\fs"), "error 5");
    EXPECT_EQ(mapped(u"secret link"), "error 5");
    EXPECT_EQ(mapped(u"dangling out"), "error 5");
    // The result names the link "inside", not its target "Sub Folder", while the part below it
    // takes the on-disk case.
    EXPECT_EQ(mapped(u"INSIDE\\data.txt"), "inside/Data.TXT");
    EXPECT_EQ(mapped(u"relative inside"), "relative inside");

    // The file calls refuse the way out too.
    HANDLE out = open(u"secret link", GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_EQ(out, INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // CREATE_ALWAYS would create the link's target on the host if the link were followed; the
    // exists() check below proves that it was not.
    HANDLE create = open(u"dangling out", GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_EQ(create, INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-wince-target"));
    EXPECT_EQ(GetFileAttributesW(ce(u"to root\\secret.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    HANDLE inside = open(u"relative inside", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(inside, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(inside, buffer, sizeof buffer, &got, nullptr));
    // The read asks for 8 bytes and the file has 4, so the string is built from the count and not
    // from the buffer size.
    EXPECT_EQ(std::string(buffer, got), "data");
    CloseHandle(inside);
}

TEST_F(PathMap, NamesConvertBetweenUtf16AndUtf8)
{
    // Outside the basic plane: a surrogate pair on the device, four bytes on the host.
    hostWrite(host("\xF0\x9F\x98\x80 smile.txt"), "smile");
    EXPECT_EQ(mapped(u"\U0001F600 SMILE.TXT"), "\xF0\x9F\x98\x80 smile.txt");
    // SetUp creates no folder with the euro name, yet the ".." after it cancels it without the
    // error 3 that "missing\\file.txt" gives.
    EXPECT_EQ(mapped(u"\u20AC\\..\\\u00C4RGER.txt"), "\xC3\x84rger.txt");

    using wince::kernel::ceNameOf;
    struct NameCase {
        const char* host;
        const char16_t* ce;
    };
    // A sequence cut short counts as one broken sequence: E2 82 becomes a single U+FFFD. In the
    // overlong and surrogate rows the second byte cannot follow the first, so each byte is
    // replaced on its own.
    const NameCase names[] = {
        { "Data.TXT", u"Data.TXT" },
        { "\xC3\x84rger.txt", u"\u00C4rger.txt" },
        { "\xF0\x9F\x98\x80", u"\U0001F600" },
        // Host names that are not UTF-8: one U+FFFD for each broken sequence.
        { "a\xFF" "b", u"a\uFFFDb" },
        { "cut\xE2\x82", u"cut\uFFFD" },
        { "\xC3(", u"\uFFFD(" },
        { "\xC0\x80", u"\uFFFD\uFFFD" }, // overlong
        { "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" }, // a surrogate's code
    };
    for (const auto& c : names)
        EXPECT_EQ(ceNameOf(c.host), std::u16string(c.ce)) << c.host;
}

TEST_F(PathMap, CePathOfHostPaths)
{
    EXPECT_EQ(cePathOf(host("Sub Folder/Data.TXT")), ce(u"Sub Folder\\Data.TXT"));
    EXPECT_EQ(cePathOf(fsRoot()), u"\\");
    // The ".." is folded away before the path is turned into its CE form.
    EXPECT_EQ(cePathOf(fsRoot() / "Windows" / ".." / "Windows"), u"\\Windows");
    // Lies in the device folder but beside fs/, so it has no CE path.
    EXPECT_EQ(cePathOf(deviceRoot() / "secret.txt"), u"");
    EXPECT_EQ(cePathOf("/etc/passwd"), u"");
}

} // namespace
} // namespace files_test
