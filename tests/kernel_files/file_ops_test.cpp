// DeleteFileW, MoveFileW, CopyFileW, CreateDirectoryW, RemoveDirectoryW and the
// attribute calls.
#include "files_fixture.h"

namespace files_test {
namespace {

// A path argument: null, absolute as written, or "@name" inside the test folder.
class Ops : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        hostWrite(host("file.txt"), "file");
        hostWrite(host("other.txt"), "other");
        hostWrite(host("readonly.txt"), "readonly");
        std::filesystem::permissions(host("readonly.txt"), std::filesystem::perms::owner_read);
        std::filesystem::create_directories(host("Folder/Inner"));
        std::filesystem::create_directories(host("Empty"));
    }
    std::u16string arg(const char16_t* path) const
    {
        if (path && path[0] == u'@')
            return ce(path + 1);
        return path ? std::u16string(path) : std::u16string();
    }
    const WCHAR* ptr(const char16_t* path, const std::u16string& storage) const { return path ? storage.c_str() : nullptr; }
};

struct OneArgCase {
    const char16_t* path;
    BOOL result;
    DWORD error; // when the call fails
};

TEST_F(Ops, DeleteFile)
{
    HANDLE held = open(u"other.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const OneArgCase cases[] = {
        { nullptr, FALSE, ERROR_INVALID_PARAMETER },
        { u"", FALSE, ERROR_PATH_NOT_FOUND },
        { u"@missing.txt", FALSE, ERROR_FILE_NOT_FOUND },
        { u"@missing\\file.txt", FALSE, ERROR_PATH_NOT_FOUND },
        { u"@Folder", FALSE, ERROR_ACCESS_DENIED },
        { u"@readonly.txt", FALSE, ERROR_ACCESS_DENIED },
        { u"@other.txt", FALSE, ERROR_SHARING_VIOLATION }, // CE has no FILE_SHARE_DELETE
        { u"\\", FALSE, ERROR_ACCESS_DENIED },
        { u"@*.txt", FALSE, ERROR_INVALID_NAME },
        { u"@FILE.TXT", TRUE, 0 },
        { u"@file.txt", FALSE, ERROR_FILE_NOT_FOUND },
    };
    for (const auto& c : cases) {
        std::u16string path = arg(c.path);
        SetLastError(0);
        EXPECT_EQ(DeleteFileW(ptr(c.path, path)), c.result) << narrow(path);
        if (!c.result) {
            EXPECT_EQ(lastError(), c.error) << narrow(path);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(host("file.txt")));
    EXPECT_EQ(hostRead(host("readonly.txt")), "readonly");
    CloseHandle(held);
    EXPECT_TRUE(DeleteFileW(ce(u"other.txt").c_str()));
}

struct TwoArgCase {
    const char16_t* from;
    const char16_t* to;
    BOOL result;
    DWORD error;
};

TEST_F(Ops, MoveFileErrorsLeaveBothSidesAlone)
{
    HANDLE held = open(u"other.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const TwoArgCase cases[] = {
        { nullptr, u"@x.txt", FALSE, ERROR_INVALID_PARAMETER },
        { u"@file.txt", nullptr, FALSE, ERROR_INVALID_PARAMETER },
        { u"@missing.txt", u"@x.txt", FALSE, ERROR_FILE_NOT_FOUND },
        { u"@missing\\a.txt", u"@x.txt", FALSE, ERROR_PATH_NOT_FOUND },
        { u"@file.txt", u"@missing\\x.txt", FALSE, ERROR_PATH_NOT_FOUND },
        { u"@file.txt", u"@readonly.txt", FALSE, ERROR_ALREADY_EXISTS },
        { u"@file.txt", u"@OTHER.TXT", FALSE, ERROR_ALREADY_EXISTS },
        { u"@file.txt", u"@Folder", FALSE, ERROR_ALREADY_EXISTS },
        { u"@other.txt", u"@x.txt", FALSE, ERROR_SHARING_VIOLATION },
        { u"\\", u"@x", FALSE, ERROR_ACCESS_DENIED },
        { u"@file.txt", u"\\..\\out.txt", FALSE, ERROR_ACCESS_DENIED },
        { u"@file.txt", u"@x*.txt", FALSE, ERROR_INVALID_NAME },
    };
    for (const auto& c : cases) {
        std::u16string from = arg(c.from), to = arg(c.to);
        SetLastError(0);
        EXPECT_EQ(MoveFileW(ptr(c.from, from), ptr(c.to, to)), c.result) << narrow(from) << " -> " << narrow(to);
        EXPECT_EQ(lastError(), c.error) << narrow(from) << " -> " << narrow(to);
    }
    EXPECT_EQ(hostRead(host("file.txt")), "file");
    EXPECT_EQ(hostRead(host("other.txt")), "other");
    EXPECT_EQ(hostRead(host("readonly.txt")), "readonly");
    CloseHandle(held);
}

TEST_F(Ops, MoveFileRenamesFilesAndFolders)
{
    EXPECT_TRUE(MoveFileW(ce(u"FILE.txt").c_str(), ce(u"Folder\\moved.txt").c_str()));
    EXPECT_EQ(hostRead(host("Folder/moved.txt")), "file");
    EXPECT_FALSE(std::filesystem::exists(host("file.txt")));
    // A read-only file moves like any other.
    EXPECT_TRUE(MoveFileW(ce(u"readonly.txt").c_str(), ce(u"ro.txt").c_str()));
    EXPECT_EQ(hostRead(host("ro.txt")), "readonly");
    // Folders move with their contents.
    EXPECT_TRUE(MoveFileW(ce(u"folder").c_str(), ce(u"Renamed").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(host("Renamed/Inner")));
    EXPECT_EQ(hostRead(host("Renamed/moved.txt")), "file");
    // A change of case only renames the object to the new spelling.
    EXPECT_TRUE(MoveFileW(ce(u"other.txt").c_str(), ce(u"OTHER.txt").c_str()));
    EXPECT_EQ(hostRead(host("OTHER.txt")), "other");
    EXPECT_FALSE(std::filesystem::exists(host("other.txt")));
    EXPECT_TRUE(MoveFileW(ce(u"OTHER.txt").c_str(), ce(u"OTHER.txt").c_str()));
    EXPECT_EQ(hostRead(host("OTHER.txt")), "other");
}

TEST_F(Ops, CopyFile)
{
    // Copies contents, the read-only attribute and the last write time.
    EXPECT_TRUE(CopyFileW(ce(u"readonly.txt").c_str(), ce(u"copy.txt").c_str(), TRUE));
    EXPECT_EQ(hostRead(host("copy.txt")), "readonly");
    EXPECT_EQ(GetFileAttributesW(ce(u"copy.txt").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(std::filesystem::last_write_time(host("copy.txt")), std::filesystem::last_write_time(host("readonly.txt")));

    const TwoArgCase cases[] = {
        { nullptr, u"@x.txt", FALSE, ERROR_INVALID_PARAMETER },
        { u"@missing.txt", u"@x.txt", FALSE, ERROR_FILE_NOT_FOUND },
        { u"@Folder", u"@x.txt", FALSE, ERROR_ACCESS_DENIED },
        { u"@file.txt", u"@other.txt", FALSE, ERROR_FILE_EXISTS }, // bFailIfExists
        { u"@file.txt", u"@missing\\x.txt", FALSE, ERROR_PATH_NOT_FOUND },
    };
    for (const auto& c : cases) {
        std::u16string from = arg(c.from), to = arg(c.to);
        EXPECT_FALSE(CopyFileW(ptr(c.from, from), ptr(c.to, to), TRUE)) << narrow(from);
        EXPECT_EQ(lastError(), c.error) << narrow(from) << " -> " << narrow(to);
    }
    EXPECT_EQ(hostRead(host("other.txt")), "other");
    EXPECT_FALSE(std::filesystem::exists(host("x.txt")));

    // Without bFailIfExists the target is replaced, unless it is read-only or in use.
    EXPECT_TRUE(CopyFileW(ce(u"file.txt").c_str(), ce(u"OTHER.TXT").c_str(), FALSE));
    EXPECT_EQ(hostRead(host("other.txt")), "file");
    EXPECT_FALSE(CopyFileW(ce(u"file.txt").c_str(), ce(u"copy.txt").c_str(), FALSE));
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(CopyFileW(ce(u"file.txt").c_str(), ce(u"FILE.txt").c_str(), FALSE));
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(hostRead(host("file.txt")), "file");
    HANDLE writer = open(u"file.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    EXPECT_FALSE(CopyFileW(ce(u"file.txt").c_str(), ce(u"new.txt").c_str(), FALSE));
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(writer);
}

TEST_F(Ops, CreateAndRemoveFolders)
{
    const OneArgCase creates[] = {
        { nullptr, FALSE, ERROR_INVALID_PARAMETER },
        { u"", FALSE, ERROR_PATH_NOT_FOUND },
        { u"@New", TRUE, 0 },
        { u"@NEW", FALSE, ERROR_ALREADY_EXISTS },
        { u"@file.txt", FALSE, ERROR_ALREADY_EXISTS },
        { u"@missing\\child", FALSE, ERROR_PATH_NOT_FOUND },
        { u"@New\\Child", TRUE, 0 },
        { u"\\", FALSE, ERROR_ALREADY_EXISTS },
        { u"@bad|name", FALSE, ERROR_INVALID_NAME },
        { u"\\..\\escape", FALSE, ERROR_ACCESS_DENIED },
    };
    for (const auto& c : creates) {
        std::u16string path = arg(c.path);
        SetLastError(0);
        EXPECT_EQ(CreateDirectoryW(ptr(c.path, path), nullptr), c.result) << narrow(path);
        if (!c.result) {
            EXPECT_EQ(lastError(), c.error) << narrow(path);
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(host("New/Child")));
    EXPECT_FALSE(std::filesystem::exists(deviceRoot() / "escape"));

    const OneArgCase removes[] = {
        { nullptr, FALSE, ERROR_INVALID_PARAMETER },
        { u"@new", FALSE, ERROR_DIR_NOT_EMPTY },
        { u"@file.txt", FALSE, ERROR_DIRECTORY },
        { u"@missing", FALSE, ERROR_FILE_NOT_FOUND },
        { u"@missing\\child", FALSE, ERROR_PATH_NOT_FOUND },
        { u"\\", FALSE, ERROR_ACCESS_DENIED },
        { u"@NEW\\CHILD", TRUE, 0 },
        { u"@new", TRUE, 0 },
        { u"@empty\\", TRUE, 0 },
    };
    for (const auto& c : removes) {
        std::u16string path = arg(c.path);
        SetLastError(0);
        EXPECT_EQ(RemoveDirectoryW(ptr(c.path, path)), c.result) << narrow(path);
        if (!c.result) {
            EXPECT_EQ(lastError(), c.error) << narrow(path);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(host("New")));
    EXPECT_FALSE(std::filesystem::exists(host("Empty")));
}

TEST_F(Ops, Attributes)
{
    struct AttributeCase {
        const char16_t* path;
        DWORD attributes;
        DWORD error;
    };
    const AttributeCase cases[] = {
        { nullptr, INVALID_FILE_ATTRIBUTES, ERROR_INVALID_PARAMETER },
        { u"", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND },
        { u"@FILE.TXT", FILE_ATTRIBUTE_ARCHIVE, 0 },
        { u"@readonly.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0 },
        { u"@folder", FILE_ATTRIBUTE_DIRECTORY, 0 },
        { u"@folder\\", FILE_ATTRIBUTE_DIRECTORY, 0 },
        { u"\\", FILE_ATTRIBUTE_DIRECTORY, 0 },
        { u"@missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND },
        { u"@missing\\x.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND },
        { u"@file.txt\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND },
        { u"@f*.txt", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME },
    };
    for (const auto& c : cases) {
        std::u16string path = arg(c.path);
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(ptr(c.path, path)), c.attributes) << narrow(path);
        EXPECT_EQ(lastError(), c.error) << narrow(path);
    }

    // Only read-only is recorded; it protects the file until cleared.
    EXPECT_TRUE(SetFileAttributesW(ce(u"file.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(ce(u"file.txt").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(open(u"file.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(SetFileAttributesW(ce(u"file.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(ce(u"file.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(DeleteFileW(ce(u"file.txt").c_str()));

    const struct {
        const char16_t* path;
        DWORD attributes;
        DWORD error;
    } failures[] = {
        { nullptr, FILE_ATTRIBUTE_NORMAL, ERROR_INVALID_PARAMETER },
        { u"@missing.txt", FILE_ATTRIBUTE_NORMAL, ERROR_FILE_NOT_FOUND },
        { u"@other.txt", 0x2 /* hidden */, ERROR_INVALID_PARAMETER },
        { u"@Folder", FILE_ATTRIBUTE_READONLY, ERROR_INVALID_PARAMETER },
    };
    for (const auto& c : failures) {
        std::u16string path = arg(c.path);
        EXPECT_FALSE(SetFileAttributesW(ptr(c.path, path), c.attributes)) << narrow(path);
        EXPECT_EQ(lastError(), c.error) << narrow(path);
    }
    EXPECT_TRUE(SetFileAttributesW(ce(u"Folder").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(ce(u"other.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE);
}

} // namespace
} // namespace files_test
