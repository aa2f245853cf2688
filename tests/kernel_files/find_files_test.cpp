// FindFirstFileW / FindNextFileW / FindClose: patterns, order, errors and the find data.
#include "files_fixture.h"

#include <cstring>
#include <vector>

namespace files_test {
namespace {

class Find : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        hostWrite(host("a.txt"), "aaaa");
        hostWrite(host("B.TXT"), "bb");
        hostWrite(host("c.dat"), "");
        hostWrite(host("noext"), "n");
        hostWrite(host("long name.text"), "l");
        std::filesystem::create_directory(host("Sub"));
    }
    // The names a search reports, joined with '|', or "error N".
    std::string names(std::u16string_view pattern)
    {
        std::u16string full = pattern.size() && pattern[0] == u'@' ? ce(pattern.substr(1)) : std::u16string(pattern);
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW(full.c_str(), &data);
        if (search == INVALID_HANDLE_VALUE)
            return "error " + std::to_string(GetLastError());
        std::string joined;
        do {
            if (!joined.empty())
                joined += '|';
            joined += narrow(data.cFileName);
        } while (FindNextFileW(search, &data));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(search));
        return joined;
    }
};

TEST_F(Find, PatternsMatchAsOnWindows)
{
    const struct {
        const char16_t* pattern;
        const char* expected;
    } cases[] = {
        { u"@*", "B.TXT|Sub|a.txt|c.dat|long name.text|noext" },
        { u"@*.*", "B.TXT|Sub|a.txt|c.dat|long name.text|noext" },
        { u"@*.txt", "B.TXT|a.txt" },
        { u"@?.TXT", "B.TXT|a.txt" },
        { u"@*.t*t", "B.TXT|a.txt|long name.text" },
        { u"@*x*", "B.TXT|a.txt|long name.text|noext" },
        { u"@noext.*", "noext" },
        { u"@?????", "B.TXT|a.txt|c.dat|noext" },
        { u"@b.txt", "B.TXT" }, // exact name, stored spelling
        { u"@SUB", "Sub" },
        { u"@sub\\..\\A.TXT", "a.txt" },
        { u"@*.xyz", "error 2" },
        { u"@missing.txt", "error 2" },
        { u"@sub\\", "error 2" },
        { u"@missing\\*", "error 3" },
        { u"@a.txt\\*", "error 3" },
        { u"@*\\a.txt", "error 123" },
        { u"@a|*.txt", "error 123" },
        { u"", "error 3" },
        { u"\\..\\*", "error 5" },
        { u"@sub\\*", "error 2" }, // an empty folder: no "." or ".."
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(c.pattern), c.expected) << narrow(c.pattern);
}

TEST_F(Find, RootListsTheVolumesWithoutDots)
{
    std::string root = names(u"\\*");
    EXPECT_NE(root.find("My Flash Disk"), std::string::npos);
    EXPECT_NE(root.find("Windows"), std::string::npos);
    EXPECT_EQ(root.find("|.|"), std::string::npos);
    EXPECT_NE(root.substr(0, 1), ".");
    EXPECT_EQ(names(u"/my flash disk"), "My Flash Disk");
    EXPECT_EQ(names(u"\\"), "error 2");
}

TEST_F(Find, FindDataDescribesTheEntry)
{
    std::filesystem::permissions(host("B.TXT"), std::filesystem::perms::owner_read);
    WIN32_FIND_DATAW data;
    std::memset(&data, 0xCC, sizeof data);
    HANDLE search = FindFirstFileW(ce(u"b.txt").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(std::u16string(data.cFileName), u"B.TXT");
    FILETIME written {};
    HANDLE file = open(u"B.TXT", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);
    EXPECT_TRUE(FindClose(search));

    search = FindFirstFileW(ce(u"s*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(data.nFileSizeLow, 0u);
    FindClose(search);
}

TEST_F(Find, HandleErrors)
{
    WIN32_FIND_DATAW data;
    EXPECT_EQ(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(FindFirstFileW(ce(u"*").c_str(), nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    HANDLE search = FindFirstFileW(ce(u"*.txt").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileW(search, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(FindNextFileW(search, &data));
    EXPECT_FALSE(FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_FALSE(FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    // Stale search handles and handles of other kinds.
    EXPECT_FALSE(FindClose(search));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE file = open(u"a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(FindClose(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindNextFileW(file, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(file)); // still open after the refused FindClose
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Find, LinksOutOfTheDeviceAreNotListed)
{
    std::filesystem::create_symlink(deviceRoot() / "secret.txt", host("zz out"));
    std::filesystem::create_symlink("a.txt", host("zz in"));
    EXPECT_EQ(names(u"@zz*"), "zz in");
    EXPECT_EQ(names(u"@zz out"), "error 5");
}

} // namespace
} // namespace files_test
