// CreateFileW, ReadFile, WriteFile, SetFilePointer, GetFileSize, SetEndOfFile,
// FlushFileBuffers and GetFileTime: Windows' results and last errors.
#include "files_fixture.h"

#include <cstdlib>
#include <ctime>

namespace files_test {
namespace {

// Drives the file calls through device paths and then checks the effect on the host folder behind
// them, so a wrong result and a wrong side effect are both caught. Most behaviour is laid out in
// tables: a row gives the arguments and the expected result, last error and remaining contents,
// and one parameterized test body runs each row. The rest are sequences on a single file, where
// each step depends on the size and pointer left by the previous one. Last errors and output
// counts are often seeded with odd values, to show that a call really wrote them.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// ---- Dispositions on existing and missing files ----

struct DispositionCase {
    const char* name;
    // The disposition under test, tried once with the file present and once without it.
    DWORD disposition;
    bool exists;
    // Success is separate from the error below, because an open that succeeds can still report
    // ERROR_ALREADY_EXISTS.
    bool opens;
    DWORD error;
    // "<missing>" is what the host reader gives when there is no file, so a failed open that
    // created one would be noticed; an empty string means a file of no bytes.
    const char* contentAfter; // host contents after the call (and the handle closed)
};

class Dispositions : public FilesTest, public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(Dispositions, ResultLastErrorAndContents)
{
    const auto& c = GetParam();
    if (c.exists)
        hostWrite(host("file.bin"), "old contents");
    // Seeded so that rows expecting ERROR_SUCCESS prove that a successful open resets the last
    // error and does not merely leave it alone.
    SetLastError(12345);
    HANDLE file = open(u"file.bin", kRW, 0, c.disposition);
    // Checked before the handle is closed, since later calls may change the last error.
    EXPECT_EQ(lastError(), c.error);
    if (c.opens) {
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(CloseHandle(file));
    } else {
        EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(hostRead(host("file.bin")), c.contentAfter);
}

// CREATE_ALWAYS and OPEN_ALWAYS both succeed on an existing file and report ERROR_ALREADY_EXISTS;
// what separates them is that the first empties the file and the second keeps "old contents". The
// two dispositions that need an existing file must not create one when they fail.
const DispositionCase kDispositions[] = {
    { "CreateNewExisting", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old contents" },
    { "CreateNewMissing", CREATE_NEW, false, true, ERROR_SUCCESS, "" },
    { "CreateAlwaysExisting", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "" },
    { "CreateAlwaysMissing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, "" },
    { "OpenExistingExisting", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old contents" },
    { "OpenExistingMissing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>" },
    { "OpenAlwaysExisting", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old contents" },
    { "OpenAlwaysMissing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, "" },
    { "TruncateExistingExisting", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, "" },
    { "TruncateExistingMissing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>" },
};
// The row names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(AllDispositions, Dispositions, ::testing::ValuesIn(kDispositions),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Argument and path errors ----

struct OpenErrorCase {
    const char* name;
    const char16_t* path; // null: a null name; "@" prefix: relative to the test folder
    DWORD access;
    DWORD disposition;
    DWORD flags;
    DWORD error;
};

class OpenErrors : public FilesTest, public ::testing::WithParamInterface<OpenErrorCase> {};

TEST_P(OpenErrors, FailWithWindowsError)
{
    const auto& c = GetParam();
    // The same folder and read-only file are prepared for each row, whether it uses them or not,
    // so a row needs no setup of its own.
    std::filesystem::create_directory(host("folder"));
    hostWrite(host("readonly.txt"), "keep");
    std::filesystem::permissions(host("readonly.txt"), std::filesystem::perms::owner_read);
    std::u16string path;
    // The prefix is stripped before conversion: "@folder" names the folder inside the test
    // directory, while "\\" or "ZZZ9:" is passed on exactly as written.
    if (c.path && c.path[0] == u'@')
        path = ce(c.path + 1);
    else if (c.path)
        path = c.path;
    SetLastError(0);
    // An empty string and a null pointer are different cases here, so the choice is made on c.path
    // and not on whether path is empty.
    HANDLE file = CreateFileW(c.path ? path.c_str() : nullptr, c.access, 0, nullptr, c.disposition, c.flags, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), c.error);
    // No refused open may have touched the read-only file, which matters most for the rows that
    // would truncate or replace it.
    EXPECT_EQ(hostRead(host("readonly.txt")), "keep");
}

// The error depends on the disposition as well as the path: CREATE_NEW over a folder says that the
// name exists, while opening or replacing the folder is denied. A file used as a folder counts as
// a path that is not found. TruncateWithoutWrite is refused for its arguments, before the
// read-only state of the file comes into play.
const OpenErrorCase kOpenErrors[] = {
    { "NullName", nullptr, GENERIC_READ, OPEN_EXISTING, 0, ERROR_INVALID_PARAMETER },
    { "EmptyName", u"", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND },
    { "MissingFolder", u"@missing\\file.txt", GENERIC_READ, OPEN_ALWAYS, 0, ERROR_PATH_NOT_FOUND },
    { "FileAsFolder", u"@readonly.txt\\x", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND },
    { "Folder", u"@folder", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED },
    { "FolderForWriting", u"@FOLDER", kRW, OPEN_ALWAYS, 0, ERROR_ACCESS_DENIED },
    { "NewOverFolder", u"@folder", GENERIC_READ, CREATE_NEW, 0, ERROR_FILE_EXISTS },
    { "NewForWritingOverFolder", u"@Folder", kRW, CREATE_NEW, 0, ERROR_FILE_EXISTS },
    { "ReplaceFolder", u"@folder", kRW, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED },
    { "Root", u"\\", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED },
    { "Wildcard", u"@*.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_INVALID_NAME },
    { "QuestionMark", u"@a?.txt", kRW, CREATE_ALWAYS, 0, ERROR_INVALID_NAME },
    { "AboveRoot", u"\\..\\secret.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED },
    { "DispositionZero", u"@x.txt", GENERIC_READ, 0, 0, ERROR_INVALID_PARAMETER },
    { "DispositionSix", u"@x.txt", GENERIC_READ, 6, 0, ERROR_INVALID_PARAMETER },
    { "OverlappedFlag", u"@x.txt", GENERIC_READ, OPEN_ALWAYS, 0x40000000u, ERROR_INVALID_PARAMETER },
    { "ExecuteAccess", u"@x.txt", 0x20000000u, OPEN_ALWAYS, 0, ERROR_INVALID_PARAMETER },
    { "TruncateWithoutWrite", u"@readonly.txt", GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER },
    { "WriteReadOnlyFile", u"@readonly.txt", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED },
    { "ReplaceReadOnlyFile", u"@readonly.txt", GENERIC_READ, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED },
    { "UnknownDevice", u"ZZZ9:", GENERIC_READ, OPEN_EXISTING, 0, ERROR_DEV_NOT_EXIST },
};
INSTANTIATE_TEST_SUITE_P(Cases, OpenErrors, ::testing::ValuesIn(kOpenErrors), [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, NamesMatchCaseInsensitivelyAndKeepTheirSpelling)
{
    HANDLE created = open(u"Mixed Case.TXT", kRW, 0, CREATE_NEW);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(created, "abc", 3, &put, nullptr));
    CloseHandle(created);
    EXPECT_EQ(hostRead(host("Mixed Case.TXT")), "abc");

    // Builds the whole path in the other case, folders included, so that each component has to be
    // matched without regard to case and not just the file name.
    std::u16string upper = u"\\MY FLASH DISK\\";
    for (char c : m_folder)
        upper += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    upper += u"\\mixed case.txt";
    HANDLE again = CreateFileW(upper.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    char buffer[4] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(again, buffer, sizeof buffer, &got, nullptr));
    // The buffer has room for four bytes but the file holds three, so the string is built from the
    // returned count.
    EXPECT_EQ(std::string(buffer, got), "abc");
    CloseHandle(again);

    EXPECT_EQ(open(u"MIXED CASE.txt", kRW, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // Replacing through another spelling must empty the existing file and not create a neighbour,
    // which a case-sensitive host would allow.
    HANDLE replaced = open(u"mixed case.txt", kRW, 0, CREATE_ALWAYS);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(replaced);
    // One file, still with its first spelling.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host()), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(hostRead(host("Mixed Case.TXT")), "");
}

TEST_F(FilesTest, ReadOnlyAttributeOnCreation)
{
    HANDLE file = open(u"ro.txt", kRW, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(file, "x", 1, &put, nullptr)); // the creating handle may write
    CloseHandle(file);
    // The archive bit comes along although only the read-only attribute was requested.
    EXPECT_EQ(GetFileAttributesW(ce(u"ro.txt").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    // The attribute binds later opens only; the handle that created the file could still write
    // above.
    EXPECT_EQ(open(u"ro.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// ---- Sharing between the opens of the process ----

struct ShareCase {
    const char* name;
    // An open succeeds only if each side's share mode admits the other's access. The order matters
    // to the table: the second open is checked against what the first allows, and must in turn
    // allow what the first already does.
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
};
class Sharing : public FilesTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(Sharing, ConflictingOpensFail)
{
    const auto& c = GetParam();
    hostWrite(host("shared.txt"), "shared contents");
    HANDLE first = open(u"shared.txt", c.firstAccess, c.firstShare, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // The other spelling shows that conflicts are tracked per file and not per path string.
    HANDLE second = open(u"SHARED.TXT", c.secondAccess, c.secondShare, OPEN_EXISTING);
    if (c.secondOpens) {
        EXPECT_NE(second, INVALID_HANDLE_VALUE);
        CloseHandle(second);
    } else {
        EXPECT_EQ(second, INVALID_HANDLE_VALUE);
        EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        // A refused CREATE_ALWAYS must not have truncated the file.
        EXPECT_EQ(open(u"shared.txt", c.secondAccess | GENERIC_WRITE, c.secondShare, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
        // Read on the host while the first handle is still open, so a truncation would be visible
        // at once.
        EXPECT_EQ(hostRead(host("shared.txt")), "shared contents");
    }
    CloseHandle(first);
    // With the first handle closed nothing conflicts.
    HANDLE later = open(u"shared.txt", c.secondAccess, c.secondShare, OPEN_EXISTING);
    // The same access and share mode that may have been refused now succeed, so a refused open
    // leaves no record behind that blocks later ones.
    EXPECT_NE(later, INVALID_HANDLE_VALUE);
    CloseHandle(later);
}

// In SecondMustShareFirstsWrite the first open allows everything, yet the second fails because it
// shares only reading while the first may write. ReaderAfterWriterSharingRead succeeds because the
// first shares reading and the second shares writing.
const ShareCase kShareCases[] = {
    { "ReadersSharingRead", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true },
    { "WriterAgainstReadShare", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, kShareAll, false },
    { "ReaderAgainstNoShare", GENERIC_READ, 0, GENERIC_READ, kShareAll, false },
    { "SecondMustShareFirstsRead", GENERIC_READ, kShareAll, GENERIC_READ, 0, false },
    { "SecondMustShareFirstsWrite", GENERIC_WRITE, kShareAll, GENERIC_READ, FILE_SHARE_READ, false },
    { "WriterAndReaderSharingAll", GENERIC_WRITE, kShareAll, GENERIC_READ, kShareAll, true },
    { "ReadWritersSharingAll", kRW, kShareAll, kRW, kShareAll, true },
    { "ReaderAfterWriterSharingRead", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, kShareAll, true },
    { "WriterAfterWriterSharingRead", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_WRITE, kShareAll, false },
    { "NoAccessFirst", 0, 0, kRW, 0, true }, // an open without access conflicts with nothing
    { "NoAccessSecond", kRW, 0, 0, 0, true },
};
INSTANTIATE_TEST_SUITE_P(Cases, Sharing, ::testing::ValuesIn(kShareCases), [](const auto& info) { return std::string(info.param.name); });

// ---- Reading and writing ----

TEST_F(FilesTest, ReadAndWriteRoundTrip)
{
    HANDLE file = open(u"data.bin", kRW, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string payload(100000, '\0');
    // Seven is odd, so the pattern runs through all 256 byte values before repeating. It includes
    // line feeds (38 * 7 = 266, kept as 10) and zeros, which a text mode transfer or string
    // handling would spoil.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7);
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(file, payload.data(), static_cast<DWORD>(payload.size()), &put, nullptr));
    EXPECT_EQ(put, payload.size());
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
    // Ten bytes longer than the file, so the read has to come back short with a count of 100000
    // and still succeed.
    std::string back(payload.size() + 10, 'x');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, back.data(), static_cast<DWORD>(back.size()), &got, nullptr));
    EXPECT_EQ(got, payload.size());
    back.resize(got);
    EXPECT_EQ(back, payload);
    // At the end of the file: success with nothing read.
    got = 99;
    EXPECT_TRUE(ReadFile(file, back.data(), 10, &got, nullptr));
    // The count was set to 99 first, so the zero must come from the call.
    EXPECT_EQ(got, 0u);
    // Zero-byte transfers succeed.
    EXPECT_TRUE(WriteFile(file, nullptr, 0, &put, nullptr));
    // A null buffer is fine when nothing is to be moved; with a count of four it is an error, as
    // the WriteNullBuffer row shows.
    EXPECT_EQ(put, 0u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(hostRead(host("data.bin")), payload);
}

struct IoErrorCase {
    const char* name;
    DWORD access;
    // Selects WriteFile over ReadFile; the remaining flags each spoil one argument of that call.
    bool write;
    bool overlapped;
    bool nullCount;
    bool nullBuffer;
    // Expected last error. The failures caused by access rights differ from those caused by bad
    // arguments.
    DWORD error;
};
class IoErrors : public FilesTest, public ::testing::WithParamInterface<IoErrorCase> {};

TEST_P(IoErrors, FailAndZeroTheCount)
{
    const auto& c = GetParam();
    hostWrite(host("io.txt"), "0123456789");
    // Opened with exactly the access of the row, so the first two rows fail for the missing right
    // although their arguments are valid.
    HANDLE file = open(u"io.txt", c.access, kShareAll, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[4] = { 'a', 'b', 'c', 'd' };
    // A nonzero start value shows that a failing call clears the count, so a caller that ignores
    // the result does not see bytes that were never moved.
    DWORD count = 77;
    char overlapped[32] = {};
    void* buf = c.nullBuffer ? nullptr : buffer;
    DWORD* countPtr = c.nullCount ? nullptr : &count;
    BOOL ok = c.write ? WriteFile(file, buf, 4, countPtr, c.overlapped ? overlapped : nullptr)
                      : ReadFile(file, buf, 4, countPtr, c.overlapped ? overlapped : nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(lastError(), c.error);
    if (!c.nullCount) {
        EXPECT_EQ(count, 0u);
    }
    CloseHandle(file);
    // A failed write must not have changed any byte of the file.
    EXPECT_EQ(hostRead(host("io.txt")), "0123456789");
}

const IoErrorCase kIoErrors[] = {
    { "ReadWithoutReadAccess", GENERIC_WRITE, false, false, false, false, ERROR_ACCESS_DENIED },
    { "WriteWithoutWriteAccess", GENERIC_READ, true, false, false, false, ERROR_ACCESS_DENIED },
    { "ReadOverlapped", kRW, false, true, false, false, ERROR_INVALID_PARAMETER },
    { "WriteOverlapped", kRW, true, true, false, false, ERROR_INVALID_PARAMETER },
    { "ReadNullCount", kRW, false, false, true, false, ERROR_INVALID_PARAMETER },
    { "WriteNullCount", kRW, true, false, true, false, ERROR_INVALID_PARAMETER },
    { "ReadNullBuffer", kRW, false, false, false, true, ERROR_INVALID_PARAMETER },
    { "WriteNullBuffer", kRW, true, false, false, true, ERROR_INVALID_PARAMETER },
};
INSTANTIATE_TEST_SUITE_P(Cases, IoErrors, ::testing::ValuesIn(kIoErrors), [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, HandlesThatAreNotOpenFilesFail)
{
    HANDLE file = open(u"stale.txt", kRW, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A closed file handle, the two usual invalid values, and a live handle to something that is
    // not a file. The last one shows that being open is not enough.
    for (HANDLE bad : { file, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr), event }) {
        char buffer[4];
        DWORD count = 5;
        SetLastError(0);
        EXPECT_FALSE(ReadFile(bad, buffer, 4, &count, nullptr));
        EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        // The failed read clears the count even though the handle was never resolved to a file.
        EXPECT_EQ(count, 0u);
        EXPECT_FALSE(WriteFile(bad, buffer, 4, &count, nullptr));
        EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(SetEndOfFile(bad));
        EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(FlushFileBuffers(bad));
        EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        FILETIME time;
        EXPECT_FALSE(GetFileTime(bad, nullptr, nullptr, &time));
        EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // Closing twice fails as well, and the calls in the loop have not brought the stale handle
    // back.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);
}

// ---- File pointer ----

struct PointerCase {
    const char* name;
    LONG start;      // set with FILE_BEGIN first
    // The low 32 bits of the move. It counts as signed only when no high part is passed; with one,
    // the two halves form a single 64-bit number.
    LONG distance;
    bool withHigh;
    LONG high;
    DWORD method;
    // The low half of the new position, or INVALID_SET_FILE_POINTER, which can also be a valid low
    // half. The error field settles which it is.
    DWORD result;
    DWORD error;
    // Expected high part after the call, compared only when one was passed.
    LONG highOut;
    int64_t positionAfter; // where a following read starts
};
class Pointer : public FilesTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(Pointer, MovesAsWindowsDoes)
{
    const auto& c = GetParam();
    hostWrite(host("hundred.bin"), std::string(100, 'p'));
    HANDLE file = open(u"hundred.bin", kRW, 0, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_EQ(SetFilePointer(file, c.start, nullptr, FILE_BEGIN), static_cast<DWORD>(c.start));
    LONG high = c.high;
    // Seeded so that success has to set NO_ERROR itself; callers rely on that to recognize a
    // position of 0xFFFFFFFF.
    SetLastError(12345);
    EXPECT_EQ(SetFilePointer(file, c.distance, c.withHigh ? &high : nullptr, c.method), c.result);
    EXPECT_EQ(lastError(), c.error);
    if (c.withHigh) {
        EXPECT_EQ(high, c.highOut);
    }
    LONG posHigh = 0;
    // A move by zero from the current position reads the pointer back in full, which also shows
    // that a failed call left it where it was.
    DWORD posLow = SetFilePointer(file, 0, &posHigh, FILE_CURRENT);
    // The low half is unsigned, so it can be merged without its top bit spreading into the high
    // half.
    EXPECT_EQ((static_cast<int64_t>(posHigh) << 32) | posLow, c.positionAfter);
    CloseHandle(file);
}

// LowAllOnes passes a high part of 0, so -1 means 0xFFFFFFFF and not one step back. In
// HighNegative both halves are -1, which together make -1, and 10 - 1 gives 9 with a high part of
// 0. HighBeforeStart would reach 10 - 11 = -1, so it fails and leaves both the high part and the
// position alone. BeforeStart likewise aims at 100 - 200 = -100.
const PointerCase kPointerCases[] = {
    { "Begin", 5, 0, false, 0, FILE_BEGIN, 0, NO_ERROR, 0, 0 },
    { "Current", 5, 10, false, 0, FILE_CURRENT, 15, NO_ERROR, 0, 15 },
    { "CurrentBack", 50, -20, false, 0, FILE_CURRENT, 30, NO_ERROR, 0, 30 },
    { "End", 0, -1, false, 0, FILE_END, 99, NO_ERROR, 0, 99 },
    { "PastEnd", 0, 500, false, 0, FILE_BEGIN, 500, NO_ERROR, 0, 500 },
    { "BeforeStart", 10, -200, false, 0, FILE_END, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 0, 10 },
    { "NegativeBegin", 10, -1, false, 0, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 0, 10 },
    { "BadMethod", 10, 0, false, 0, 3, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER, 0, 10 },
    // 0xFFFFFFFF is a real position: told apart by NO_ERROR.
    { "LowAllOnes", 0, -1, true, 0, FILE_BEGIN, 0xFFFFFFFFu, NO_ERROR, 0, 0xFFFFFFFFll },
    { "FourGigabytes", 0, 0, true, 1, FILE_BEGIN, 0, NO_ERROR, 1, 0x100000000ll },
    { "HighNegative", 10, -1, true, -1, FILE_CURRENT, 9, NO_ERROR, 0, 9 },
    { "HighBeforeStart", 10, -11, true, -1, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, -1, 10 },
    { "ThirtyTwoBitLimit", 0x7FFFFFFF, 0x7FFFFFFF, false, 0, FILE_CURRENT, 0xFFFFFFFEu, NO_ERROR, 0, 0xFFFFFFFEll },
};
INSTANTIATE_TEST_SUITE_P(Cases, Pointer, ::testing::ValuesIn(kPointerCases), [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, PointerBeyondFourGigabytesNeedsTheHighPart)
{
    HANDLE file = open(u"big.bin", kRW, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LONG high = 0;
    ASSERT_EQ(SetFilePointer(file, static_cast<LONG>(0xF0000000u), &high, FILE_BEGIN), 0xF0000000u);
    // 0xF0000000 + 0x20000000 is 0x110000000, which does not fit in 32 bits, and without a high
    // part there is nowhere to report the rest. The call fails rather than returning a cut-off
    // position.
    EXPECT_EQ(SetFilePointer(file, 0x20000000, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The high part is input as well as output, so it is set again before each move.
    high = 0;
    // The result is right only if the failed call did not move the pointer; otherwise the low part
    // would be 0x30000000.
    EXPECT_EQ(SetFilePointer(file, 0x20000000, &high, FILE_CURRENT), 0x10000000u);
    EXPECT_EQ(high, 1);
    CloseHandle(file);
}

TEST_F(FilesTest, SizeEndOfFileAndWritesPastTheEnd)
{
    HANDLE file = open(u"sized.bin", kRW, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD high = 77;
    EXPECT_EQ(GetFileSize(file, &high), 0u);
    EXPECT_EQ(high, 0u);
    // Writing past the end grows the file with zeros.
    EXPECT_EQ(SetFilePointer(file, 10, nullptr, FILE_BEGIN), 10u);
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(file, "end", 3, &put, nullptr));
    // Ten skipped bytes plus the three written.
    EXPECT_EQ(GetFileSize(file, nullptr), 13u);
    EXPECT_EQ(hostRead(host("sized.bin")), std::string(10, '\0') + "end");
    // SetEndOfFile cuts at the pointer, and grows as well.
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    // The pointer stands at 4, so the file shrinks from 13 bytes to 4; further down the same call
    // extends it to 0xFFFFFFFF.
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 4u);
    // A size whose low part is all ones is told apart by NO_ERROR (the file is sparse).
    LONG moveHigh = 0;
    // The high part of 0 makes this a position of 0xFFFFFFFF from the start; with a null pointer
    // the same -1 would be a negative seek.
    EXPECT_EQ(SetFilePointer(file, -1, &moveHigh, FILE_BEGIN), 0xFFFFFFFFu);
    EXPECT_TRUE(SetEndOfFile(file));
    SetLastError(12345);
    EXPECT_EQ(GetFileSize(file, &high), 0xFFFFFFFFu);
    EXPECT_EQ(lastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(high, 0u);
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);

    HANDLE reader = open(u"sized.bin", GENERIC_READ, kShareAll, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // A handle opened for reading only can neither resize the file nor flush it, and the error is
    // about access although the handle is valid.
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(FlushFileBuffers(reader));
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(reader);
}

TEST_F(FilesTest, FileTimesFollowTheHostClock)
{
    HANDLE file = open(u"timed.txt", kRW, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(file, "t", 1, &put, nullptr);
    FILETIME created {}, written {};
    EXPECT_TRUE(GetFileTime(file, &created, nullptr, &written));
    // Converts file time to Unix time: a FILETIME counts units of 100 nanoseconds from 1601, so
    // dividing by ten million gives seconds, and the constant is the number of seconds from 1601
    // to 1970.
    auto seconds = [](const FILETIME& t) {
        uint64_t ticks = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        return static_cast<int64_t>(ticks / 10000000ull) - 11644473600ll;
    };
    const int64_t now = time(nullptr);
    // The margin of a minute allows for slow runs and coarse host timestamps, while a time zone or
    // epoch mistake would be far larger.
    EXPECT_LE(std::llabs(seconds(written) - now), 60);
    EXPECT_LE(std::llabs(seconds(created) - now), 60);
    // Compared in whole seconds, so creation and write within the same second count as equal.
    EXPECT_LE(seconds(created), seconds(written));
    CloseHandle(file);
}

} // namespace
} // namespace files_test
