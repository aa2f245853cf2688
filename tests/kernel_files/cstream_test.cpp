// C streams over CE paths: mapping, modes, sharing with file handles, and streams that
// are null or already closed.
#include "files_fixture.h"

#include <cerrno>
#include <functional>
#include <wince/cstream.h>

namespace files_test {
namespace {

class Streams : public FilesTest {
protected:
    // The narrow CE path (ANSI code page 1252) of a name in the test folder.
    std::string narrowCe(const std::string& name) const
    {
        // The name is joined on byte for byte with no conversion, so callers must pass characters
        // outside ASCII already encoded in code page 1252.
        return "\\My Flash Disk\\" + m_folder + "\\" + name;
    }
};

TEST_F(Streams, WideAndNarrowOpensGoThroughThePathMapping)
{
    // The file is written through its CE path and read back through its host path, so the test
    // passes only if both lead to the same file.
    FILE* out = _wfopen(ce(u"Stream.txt").c_str(), u"wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(fwrite("hello stream", 1, 12, out), 12u);
    EXPECT_EQ(ftell(out), 12);
    // Data may sit in the stream's buffer until the close, so the host contents are compared only
    // after it.
    EXPECT_EQ(fclose(out), 0);
    EXPECT_EQ(hostRead(host("Stream.txt")), "hello stream");

    // A narrow path in the ANSI code page, matched case-insensitively.
    hostWrite(host("café.txt"), "accent");
    // Byte 0xC9 is a capital E with acute accent in code page 1252, while the host name has the
    // small letter. The open must therefore convert the code page and also ignore case for a
    // letter outside ASCII.
    FILE* in = fopen(narrowCe("CAF\xC9.TXT").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buffer[16] = {};
    // Sixteen bytes are requested from a file of six, so the short count sets the end-of-file mark
    // but not the error mark.
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, in), 6u);
    EXPECT_EQ(std::string(buffer, 6), "accent");
    EXPECT_NE(feof(in), 0);
    EXPECT_EQ(ferror(in), 0);
    // A successful seek also clears the end-of-file mark. Offset 2 in "accent" leaves "cent", so
    // the next two bytes are "ce".
    EXPECT_EQ(fseek(in, 2, SEEK_SET), 0);
    EXPECT_EQ(fread(buffer, 1, 2, in), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ce");
    EXPECT_EQ(fclose(in), 0);
}

// One row of the mode table. The file holds "old" beforehand if exists is set, and a file that is
// absent afterwards is expected to read as "<missing>".
struct ModeCase {
    const char* name;
    const char* mode;
    bool exists;
    bool opens;
    const char* written; // what the stream writes when it opens
    const char* after;   // host contents afterwards
};
// The parameter interface is added on its own because Streams already brings the GoogleTest base
// class; TestWithParam would bring it in a second time.
class StreamModes : public Streams, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(StreamModes, CreateTruncateAppend)
{
    const auto& c = GetParam();
    // "old" has the same length as the text written later, so overwriting from the start leaves
    // exactly "new", while appending leaves "oldnew".
    if (c.exists)
        hostWrite(host("mode.txt"), "old");
    FILE* stream = fopen(narrowCe("mode.txt").c_str(), c.mode);
    if (!c.opens) {
        EXPECT_EQ(stream, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        // A failed open reports twice, as a Win32 last error and as errno, and both must agree on
        // the cause.
        EXPECT_EQ(errno, ENOENT);
    } else {
        ASSERT_NE(stream, nullptr);
        // An empty string skips the write. This keeps the read-only row from writing, and lets the
        // "w" row show that opening alone empties the file.
        if (*c.written) {
            EXPECT_EQ(fseek(stream, 0, SEEK_SET), 0); // appends still go to the end
            // The count is fixed at three, so each non-empty written value in the table must be
            // three bytes long.
            EXPECT_EQ(fwrite(c.written, 1, 3, stream), 3u);
        }
        EXPECT_EQ(fclose(stream), 0);
    }
    // This runs for refused opens too, where it shows that the failed call did not create the
    // file.
    EXPECT_EQ(hostRead(host("mode.txt")), c.after);
}

// With "r+", "old" is overwritten from offset 0 and becomes "new"; with "a", the same seek and
// write give "oldnew". The "wt" row expects the line feed to stay a single byte, with no carriage
// return added.
const ModeCase kModes[] = {
    { "ReadExisting", "r", true, true, "", "old" },
    { "ReadMissing", "rb", false, false, "", "<missing>" },
    { "UpdateExisting", "r+", true, true, "new", "new" },
    { "UpdateMissing", "r+b", false, false, "", "<missing>" },
    { "WriteTruncates", "w", true, true, "", "" },
    { "WriteCreates", "wb", false, true, "new", "new" },
    { "WriteUpdateTruncates", "w+", true, true, "new", "new" },
    { "AppendExisting", "a", true, true, "new", "oldnew" },
    { "AppendCreates", "ab", false, true, "new", "new" },
    { "AppendUpdate", "a+", true, true, "new", "oldnew" },
    { "TextIsBinary", "wt", true, true, "a\nb", "a\nb" },
};
// GoogleTest builds the test names from these strings, so each must be unique and use only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, StreamModes, ::testing::ValuesIn(kModes), [](const auto& info) { return std::string(info.param.name); });

TEST_F(Streams, BadArgumentsFail)
{
    // Each row pairs a Win32 error with the errno it maps to. A missing parent folder gives
    // ERROR_PATH_NOT_FOUND even with "w", because that mode creates the file but not its folder.
    // Climbing above the root and opening a volume's folder as a file are both refused as access
    // denied.
    const struct {
        const char* path;
        const char* mode;
        DWORD error;
        int err;
    } cases[] = {
        { nullptr, "r", ERROR_INVALID_PARAMETER, EINVAL },
        { "\\x.txt", nullptr, ERROR_INVALID_PARAMETER, EINVAL },
        { "\\x.txt", "x", ERROR_INVALID_PARAMETER, EINVAL },
        { "\\x.txt", "", ERROR_INVALID_PARAMETER, EINVAL },
        { "\\x.txt", "rw", ERROR_INVALID_PARAMETER, EINVAL },
        { "\\missing\\x.txt", "w", ERROR_PATH_NOT_FOUND, ENOENT },
        { "\\*.txt", "r", ERROR_INVALID_NAME, EINVAL },
        { "\\..\\secret.txt", "r", ERROR_ACCESS_DENIED, EACCES },
        { "\\My Flash Disk", "r", ERROR_ACCESS_DENIED, EACCES },
    };
    for (const auto& c : cases) {
        // Neighbouring rows expect the same codes, so both values are reset to keep an earlier
        // failure from satisfying the checks.
        errno = 0;
        SetLastError(0);
        EXPECT_EQ(fopen(c.path, c.mode), nullptr) << (c.path ? c.path : "null") << " " << (c.mode ? c.mode : "null");
        EXPECT_EQ(GetLastError(), c.error) << (c.path ? c.path : "null");
        EXPECT_EQ(errno, c.err) << (c.path ? c.path : "null");
    }
    // The last row left ERROR_ACCESS_DENIED behind, so the code checked next must come from this
    // call.
    EXPECT_EQ(_wfopen(nullptr, u"r"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(_wfopen(u"\\x.txt", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Streams, StreamsShareLikeHandles)
{
    // Share mode 0 refuses any second open. CREATE_NEW also makes the file that the "r+b" open
    // further down needs to find.
    HANDLE exclusive = open(u"locked.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fopen(narrowCe("locked.txt").c_str(), "rb"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(errno, EACCES);
    CloseHandle(exclusive);

    // "r+b" claims both read and write access, and the write part is what conflicts with the
    // read-only sharing tried below.
    FILE* stream = fopen(narrowCe("locked.txt").c_str(), "r+b");
    ASSERT_NE(stream, nullptr);
    // Streams grant read and write sharing ...
    HANDLE reader = open(u"locked.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    // The reader has to be closed here so that the stream alone is what blocks the deletion.
    CloseHandle(reader);
    // ... but an open that does not share their access fails, and the file cannot go.
    EXPECT_EQ(open(u"locked.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(ce(u"locked.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(fclose(stream), 0);
    // The same deletion now succeeds, which shows that fclose released the stream's claim on the
    // file.
    EXPECT_TRUE(DeleteFileW(ce(u"locked.txt").c_str()));
}

// Every stream call on a stream that is not open: the C error value, ERROR_INVALID_HANDLE
// and EBADF, and no crash.
struct StaleCall {
    const char* name;
    // Results are widened to long so that functions returning int, long or size_t fit in one
    // table.
    std::function<long(FILE*)> call;
    // For fread, fwrite, feof and ferror this is 0, which a working stream can return too, so only
    // the error codes show that the call was refused.
    long failure;
};

TEST_F(Streams, NullAndClosedStreamsFailInsteadOfCrashing)
{
    char buffer[8] = {};
    const StaleCall calls[] = {
        { "fclose", [](FILE* s) { return static_cast<long>(fclose(s)); }, EOF },
        { "fread", [&](FILE* s) { return static_cast<long>(fread(buffer, 1, 4, s)); }, 0 },
        { "fwrite", [&](FILE* s) { return static_cast<long>(fwrite(buffer, 1, 4, s)); }, 0 },
        { "fseek", [](FILE* s) { return static_cast<long>(fseek(s, 0, SEEK_SET)); }, -1 },
        { "ftell", [](FILE* s) { return ftell(s); }, -1 },
        { "feof", [](FILE* s) { return static_cast<long>(feof(s)); }, 0 },
        { "ferror", [](FILE* s) { return static_cast<long>(ferror(s)); }, 0 },
        { "fflush", [](FILE* s) { return static_cast<long>(fflush(s)); }, EOF },
    };
    // The pointer is kept after fclose on purpose. Standard C leaves its later use undefined, so
    // the test depends on this stream layer recognising it.
    FILE* closed = _wfopen(ce(u"closed.txt").c_str(), u"w");
    ASSERT_NE(closed, nullptr);
    ASSERT_EQ(fclose(closed), 0);
    // The cast gives both list elements the type FILE*; with a bare nullptr the list's type could
    // not be deduced.
    for (FILE* stale : { closed, static_cast<FILE*>(nullptr) }) {
        for (const auto& c : calls) {
            if (!stale && std::string(c.name) == "fflush")
                continue; // fflush(NULL) flushes every stream, as in C
            SetLastError(0);
            errno = 0;
            EXPECT_EQ(c.call(stale), c.failure) << c.name;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.name;
            EXPECT_EQ(errno, EBADF) << c.name;
        }
    }
    EXPECT_EQ(fflush(nullptr), 0);
    EXPECT_EQ(fflush(stdout), 0); // the standard streams are always open
}

TEST_F(Streams, ReadingAtTheEndIsNoError)
{
    hostWrite(host("short.txt"), "ab");
    FILE* stream = _wfopen(ce(u"short.txt").c_str(), u"rb");
    ASSERT_NE(stream, nullptr);
    char buffer[4];
    // 4242 is a marker: neither the short read nor the empty one may change the last error.
    SetLastError(4242);
    // Only two of the four requested bytes exist. The second read then returns 0, with the
    // end-of-file mark set and no error.
    EXPECT_EQ(fread(buffer, 1, 4, stream), 2u);
    EXPECT_EQ(fread(buffer, 1, 4, stream), 0u);
    EXPECT_NE(feof(stream), 0);
    EXPECT_EQ(ferror(stream), 0);
    EXPECT_EQ(GetLastError(), 4242u);
    // Writing to a stream opened for reading is an error of the stream.
    EXPECT_EQ(fwrite("x", 1, 1, stream), 0u);
    EXPECT_NE(ferror(stream), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // 7 is none of SEEK_SET, SEEK_CUR and SEEK_END, so the origin is rejected although the offset
    // is valid.
    EXPECT_EQ(fseek(stream, 0, 7), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(fseek(stream, -10, SEEK_SET), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The earlier stream error does not make the close fail.
    EXPECT_EQ(fclose(stream), 0);
}

} // namespace
} // namespace files_test
