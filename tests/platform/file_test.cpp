// tamrix::COSFile and its buffered forms on the test device's flash disk.
#include "platform_test_support.h"

#include <memheap.h>
#include <plat_alloc.h>
#include <plat_file.h>
#include <platform.h>

#include <gtest/gtest.h>
#include <string>

namespace {

using platform_test::logMemory;
using platform_test::readDeviceFile;
using platform_test::wide;
using platform_test::writeDeviceFile;
using tamrix::COSFile;

// Runs the file class against real files in one folder of the test device and checks three things:
// return values, bytes on disk and the text left in the log's memory. Tests seed files with
// writeDeviceFile, act through COSFile, then look again with readDeviceFile and logMemory. The
// fixture empties the log and deletes the shared file names before each test, so a test starts
// without leftovers under those names. Open modes and comparisons are driven by tables. Tests that
// depend on the allocator's state run inside IN_FRESH_PROCESS, and two small subclasses set
// protected members to reach states the plain calls do not produce.
const std::u16string DIR = u"\\My Flash Disk\\files\\";

// Returns a new string by value, so at(x).c_str() is valid only until the end of the full
// expression; pass it straight into a call and do not keep the pointer.
std::u16string at(const std::string& name)
{
    return DIR + wide(name);
}

class FileTest : public ::testing::Test {
protected:
    // The result is ignored because the call also fails when the folder is already there from an
    // earlier run.
    static void SetUpTestSuite() { CreateDirectoryW(u"\\My Flash Disk\\files", nullptr); }
    void SetUp() override
    {
        platform_test::resetLog();
        // A name used by a new test has to join this list, or its file survives into the next test
        // and changes what "missing" means there.
        for (const char* name : { "data", "missing", "other", "renamed", "a", "b" })
            DeleteFileW(at(name).c_str());
    }
    void TearDown() override { platform_test::resetLog(); }
};

struct ModeCase {
    const char16_t* mode;
    bool exists;
    bool opens;
    // For a read-only mode this is the untouched content, since the write is refused; for a mode
    // that does not open it is not looked at.
    const char* afterWrite; // file contents after writing "XY" at the opening position
};
class FileModes : public FileTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FileModes, ModeChoosesAccessCreationAndPosition)
{
    const ModeCase& c = GetParam();
    if (c.exists)
        writeDeviceFile(at("data"), "hello");
    COSFile file;
    EXPECT_EQ(file.os_wfopen(at("data").c_str(), c.mode), c.opens ? TRUE : FALSE);
    // A refused open must have no side effect: an existing file keeps "hello", and a missing one
    // is not created.
    if (!c.opens) {
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(readDeviceFile(at("data")), c.exists ? "hello" : "<missing>");
        return;
    }
    EXPECT_EQ(platform_test::narrow(file.name()), platform_test::narrow(at("data").c_str()));
    // The count is not checked here because the "r" and "rb" rows refuse the write; the final
    // contents tell the cases apart.
    file.Write("XY", 2);
    file.close();
    EXPECT_EQ(readDeviceFile(at("data")), c.afterWrite);
}

// Each row writes two bytes over or after "hello": "w" empties the file first and leaves "XY", "a"
// starts at the end and leaves "helloXY", "r+" starts at byte 0 without emptying and leaves
// "XYllo".
INSTANTIATE_TEST_SUITE_P(Table, FileModes,
    ::testing::Values(
        // Existing file.
        ModeCase { u"w", true, true, "XY" }, ModeCase { u"wb", true, true, "XY" }, ModeCase { u"wb+", true, true, "XY" },
        ModeCase { u"a", true, true, "helloXY" }, ModeCase { u"r+", true, true, "XYllo" }, ModeCase { u"r+b", true, true, "XYllo" },
        ModeCase { u"w+", true, true, "XY" }, ModeCase { u"a+", true, true, "helloXY" }, ModeCase { u"a+b", true, true, "helloXY" },
        ModeCase { u"r", true, true, "hello" }, ModeCase { u"rb", true, true, "hello" },
        // Missing file.
        ModeCase { u"w", false, true, "XY" }, ModeCase { u"wb", false, true, "XY" }, ModeCase { u"a", false, true, "XY" },
        ModeCase { u"a+", false, true, "XY" }, ModeCase { u"w+", false, true, "XY" }, ModeCase { u"r+", false, false, "" },
        ModeCase { u"r", false, false, "" }, ModeCase { u"rb", false, false, "" },
        // Modes the table does not list are refused, whether the file exists or not.
        ModeCase { u"ab", true, false, "" }, ModeCase { u"rt", true, false, "" }, ModeCase { u"x", false, false, "" },
        ModeCase { u"", true, false, "" }));

// A missing file is an ordinary outcome and logs nothing. The second half creates the file first,
// so the failure can only come from the mode "ab".
TEST_F(FileTest, MissingFileFailsSilentlyAndUnlistedModeIsLogged)
{
    COSFile file;
    EXPECT_FALSE(file.os_wfopen(at("missing").c_str(), u"rb"));
    EXPECT_EQ(logMemory(), "");
    writeDeviceFile(at("data"), "hello");
    EXPECT_FALSE(file.os_wfopen(at("data").c_str(), u"ab"));
    EXPECT_NE(logMemory().find(", ERROR, os_wfopen(\\My Flash Disk\\files\\data, ab): unsupported mode\r\n"), std::string::npos)
        << logMemory();
}

TEST_F(FileTest, ReadOnlyOpenRefusesWrites)
{
    writeDeviceFile(at("data"), "hello");
    // Opening through the constructor gives read access only, which is what the refused write
    // below depends on.
    COSFile file(at("data").c_str());
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.Write("XY", 2), 0u);
    EXPECT_NE(logMemory().find(", ERROR, tamrix::COSFile::Write(0x"), std::string::npos) << logMemory();
    // The size is asked after the refused write, to show that no byte was added to the five.
    EXPECT_EQ(file.getSize(), 5u);
}

TEST_F(FileTest, OpeningAgainClosesTheEarlierHandle)
{
    writeDeviceFile(at("a"), "first");
    writeDeviceFile(at("b"), "second");
    COSFile file;
    ASSERT_TRUE(file.os_wfopen(at("a").c_str(), u"rb"));
    // Copied now because the next open replaces the handle inside the object. The check below
    // needs the second file to get a different handle value; with the same one, CloseHandle would
    // succeed and close the live file.
    HANDLE earlier = file.handle();
    ASSERT_TRUE(file.os_wfopen(at("b").c_str(), u"rb"));
    // Cleared so that the error read afterwards must have been set by CloseHandle.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(earlier));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Zeroed because Read adds no terminator; the byte after the six read must be 0 for the string
    // comparison.
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 6u);
    EXPECT_STREQ(buffer, "second");
    // The first file is free again: it can be deleted.
    EXPECT_TRUE(COSFile::Remove(at("a").c_str()));
}

TEST_F(FileTest, LongPathOpensAndTheNameKeeps259Characters)
{
    // The path is built from parts of at most 120 characters, since a single name may not be much
    // longer: 21 for the folder, 120, a separator, 120, another separator make 263, and 37 more
    // reach 300.
    std::u16string path = u"\\My Flash Disk\\files\\" + std::u16string(120, u'd');
    CreateDirectoryW(path.c_str(), nullptr);
    path += u"\\" + std::u16string(120, u'e');
    CreateDirectoryW(path.c_str(), nullptr);
    path += u"\\";
    path += std::u16string(300 - path.size(), u'f');
    ASSERT_EQ(path.size(), 300u);
    COSFile file;
    ASSERT_TRUE(file.os_wfopen(path.c_str(), u"w")) << GetLastError();
    // The stored name ends at 259 characters, inside the second directory name, so it no longer
    // names the file. That is why the clean-up uses the full path instead of the object.
    EXPECT_EQ(std::u16string(file.name()), path.substr(0, 259));
    file.close();
    DeleteFileW(path.c_str());
}

TEST_F(FileTest, ShortReadsAndTheEndOfTheFile)
{
    writeDeviceFile(at("data"), "0123456789");
    COSFile file(at("data").c_str());
    char buffer[64];
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    // Asking for 64 with six bytes left returns 6: a short read is a success, and only the next
    // call returns 0.
    EXPECT_EQ(file.Read(buffer, 64), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file.Read(buffer, 64), 0u);
    EXPECT_EQ(logMemory(), "") << "the end of the file is not a failure";
    file.close();
    // A closed file also returns 0, just like the end of the file, so only the log line
    // distinguishes the two. Error 6 is ERROR_INVALID_HANDLE.
    EXPECT_EQ(file.Read(buffer, 64), 0u);
    EXPECT_NE(logMemory().find(", ERROR, tamrix::COSFile::Read(0x"), std::string::npos);
    EXPECT_NE(logMemory().find(", 64) failed, error 6\r\n"), std::string::npos) << logMemory();
}

struct CompareCase {
    const char* name;
    std::string a;
    std::string b;
    BOOL equal;
};
class FileCompare : public FileTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(FileCompare, EqualSizeAndBytes)
{
    writeDeviceFile(at("a"), GetParam().a);
    writeDeviceFile(at("b"), GetParam().b);
    COSFile a(at("a").c_str());
    COSFile b(at("b").c_str());
    EXPECT_EQ(COSFile::compare(a, b), GetParam().equal);
}

// Byte i is (7i + 3) modulo 256, and the byte at flip has its lowest bit inverted: at 4096 the
// value 3 becomes 2. The default flip is never below size, so it changes nothing.
std::string pattern(size_t size, size_t flip = std::string::npos)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    if (flip < size)
        bytes[flip] ^= 0x01;
    return bytes;
}

// The long rows cross several 4096-byte stretches: 20000 is four of them plus 3616 bytes, so the
// difference at 19999 lies in an incomplete last one. The first column becomes the test's name, so
// it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, FileCompare,
    ::testing::Values(CompareCase { "BothEmpty", "", "", TRUE }, CompareCase { "Equal", "abc", "abc", TRUE },
        CompareCase { "EqualManyBlocks", pattern(20000), pattern(20000), TRUE },
        CompareCase { "LastByteDiffers", pattern(20000), pattern(20000, 19999), FALSE },
        CompareCase { "FirstByteOfSecondBlockDiffers", pattern(10000), pattern(10000, 4096), FALSE },
        CompareCase { "FirstByteDiffers", "xbc", "abc", FALSE }, CompareCase { "DifferentSize", "abc", "abcd", FALSE },
        CompareCase { "EmptyAndNot", "", "a", FALSE }),
    [](const auto& info) { return std::string(info.param.name); });

// Both files have five bytes, so size alone cannot decide. After the skip, A's "abc" equals the
// first three bytes of B, and the result is FALSE because A then has nothing to set against "xx".
TEST_F(FileTest, CompareStartsAtEachFilesPosition)
{
    writeDeviceFile(at("a"), "xxabc");
    writeDeviceFile(at("b"), "abcxx");
    COSFile a(at("a").c_str());
    COSFile b(at("b").c_str());
    char skip[2];
    ASSERT_EQ(a.Read(skip, 2), 2u);
    // Same size; from A's position only three bytes remain, so the read runs dry.
    EXPECT_FALSE(COSFile::compare(a, b));
}

TEST_F(FileTest, RemoveReportsNullAndMissingPaths)
{
    EXPECT_FALSE(COSFile::Remove(nullptr));
    EXPECT_NE(logMemory().find(", ERROR, tamrix::COSFile::Remove(): p_wstrFilename == NULL\r\n"), std::string::npos);
    platform_test::resetLog();
    EXPECT_FALSE(COSFile::Remove(at("missing").c_str()));
    EXPECT_NE(logMemory().find(", ERROR, tamrix::COSFile::Remove(): DeleteFile(\\My Flash Disk\\files\\missing) failed, error 2\r\n"),
        std::string::npos)
        << logMemory();
    // The form without arguments deletes by the stored name, which outlives close(); the file is
    // closed before it is removed.
    writeDeviceFile(at("data"), "x");
    COSFile file(at("data").c_str());
    file.close();
    EXPECT_TRUE(file.Remove());
    EXPECT_EQ(readDeviceFile(at("data")), "<missing>");
}

// The file moves from data to renamed, to other and back to renamed. Because the object still
// holds the old name after its own Rename, the later moves use the forms that take both paths.
// Error 32 is a sharing violation.
TEST_F(FileTest, RenameKeepsTheStoredName)
{
    writeDeviceFile(at("data"), "x");
    COSFile file(at("data").c_str());
    // An open file cannot be moved on the device.
    EXPECT_FALSE(file.Rename(at("renamed").c_str()));
    EXPECT_NE(logMemory().find(", ERROR, COSFile::Rename(\\My Flash Disk\\files\\data, \\My Flash Disk\\files\\renamed): MoveFile() "
                               "failed, error 32\r\n"),
        std::string::npos)
        << logMemory();
    file.close();
    EXPECT_TRUE(file.Rename(at("renamed").c_str()));
    EXPECT_EQ(std::u16string(file.name()), at("data"));
    EXPECT_EQ(readDeviceFile(at("renamed")), "x");
    EXPECT_TRUE(COSFile::Rename(at("renamed").c_str(), at("other").c_str()));
    EXPECT_TRUE(os_wrename(at("other").c_str(), at("renamed").c_str()));
    EXPECT_FALSE(COSFile::Rename(at("missing").c_str(), at("other").c_str()));
}

TEST_F(FileTest, DoesFileExistForPathsAndPatterns)
{
    writeDeviceFile(at("data"), "x");
    // The success line is written at DEBUG, which the level of 2 used elsewhere would drop.
    g_logLevel = 4;
    EXPECT_TRUE(COSFile::DoesFileExist(at("data").c_str()));
    EXPECT_NE(logMemory().find(", DEBUG, tamrix::COSFile::DoesFileExist(\\My Flash Disk\\files\\data): File found\r\n"), std::string::npos);
    platform_test::resetLog();
    // Unlike a direct os_wfopen of a missing file, which is silent, this query logs an ERROR line
    // of its own.
    EXPECT_FALSE(COSFile::DoesFileExist(at("missing").c_str()));
    EXPECT_NE(logMemory().find(", ERROR, tamrix::COSFile::DoesFileExist(\\My Flash Disk\\files\\missing): os_wfopen() failed\r\n"),
        std::string::npos)
        << logMemory();
    EXPECT_TRUE(COSFile::DoesFileExist((DIR + u"*").c_str()));
    EXPECT_FALSE(COSFile::DoesFileExist((DIR + u"*.none").c_str()));
    // A found pattern closes its search again: a new search is not told of an open one.
    platform_test::resetLog();
    EXPECT_TRUE(COSFile::DoesFileExist((DIR + u"d*").c_str()));
    EXPECT_EQ(logMemory().find("File not closed"), std::string::npos);
}

// The buffered input file's buffer comes from the platform allocator.
TEST_F(FileTest, SetBufferSizeReturnsTheFirstBufferBeforeTakingTheSecond)
{
    // The address checks rely on which block the allocator hands out, so the body needs a heap
    // that earlier tests have not touched.
    IN_FRESH_PROCESS({
        tamrix::COSBufferInputFile file;
        ASSERT_TRUE(file.SetBufferSize(1024));
        const BYTE* first = file.buffer();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(CMemHeap::blockSize(first), 1024u);
        // Freed first, so first fit hands back the same block.
        ASSERT_TRUE(file.SetBufferSize(1024));
        EXPECT_EQ(file.buffer(), first);
        EXPECT_TRUE(file.SetBufferSize(64));
        EXPECT_EQ(file.buffer(), first);
        EXPECT_EQ(file.bufferCapacity(), 64u);
    });
}

TEST_F(FileTest, SetBufferSizeReportsAFailedAllocation)
{
    // The size 0xFFFFFFF0 cannot be served, and as a signed 32-bit number it prints as -16. Two
    // lines are expected, one from the allocator and one from SetBufferSize, and the buffer stays
    // null.
    IN_FRESH_PROCESS({
        tamrix::COSBufferInputFile file;
        EXPECT_FALSE(file.SetBufferSize(0xFFFFFFF0u));
        EXPECT_EQ(file.buffer(), nullptr);
        const std::string text = logMemory();
        EXPECT_NE(text.find(", ERROR, os_mallocLocal_process("), std::string::npos) << text;
        EXPECT_NE(text.find("): HeapAlloc(-16) failed\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find(", ERROR, COSBufferInputFile::SetBufferSize(-16): os_malloc() failed\r\n"), std::string::npos) << text;
    });
}

// No operation of the system fills the output buffer; a subclass does, to see the
// destructor write what waits in it.
class FilledOutputFile : public tamrix::COSBufferOutputFile {
public:
    // Gives the object a completely full buffer by setting capacity and used count to the same
    // size. It overwrites the buffer pointer without releasing an old one, so call it once for
    // each object.
    void fill(const std::string& bytes)
    {
        m_buffer = static_cast<BYTE*>(os_malloc(static_cast<DWORD>(bytes.size()), 0, __FILE__, __LINE__));
        std::memcpy(m_buffer, bytes.data(), bytes.size());
        m_capacity = m_used = static_cast<DWORD>(bytes.size());
    }
};

TEST_F(FileTest, BufferedOutputWritesWaitingBytesWhenDestroyed)
{
    // The inner braces end the first object's life before the file is read, so its destructor has
    // done the writing. The second object is still alive and open when its file is read, so those
    // bytes can only come from flush().
    IN_FRESH_PROCESS({
        {
            FilledOutputFile file;
            ASSERT_TRUE(file.os_wfopen(at("data").c_str(), u"wb"));
            file.fill("waiting bytes");
        }
        EXPECT_EQ(readDeviceFile(at("data")), "waiting bytes");
        FilledOutputFile flushed;
        ASSERT_TRUE(flushed.os_wfopen(at("other").c_str(), u"wb"));
        flushed.fill("now");
        EXPECT_TRUE(flushed.flush());
        EXPECT_EQ(readDeviceFile(at("other")), "now");
    });
}

// No operation of the system opens a find holder; a subclass hands it a search.
class HeldFind : public tamrix::COSFileFind {
public:
    // If nothing matches, FindFirstFileW returns INVALID_HANDLE_VALUE, so a test must check the
    // handle before it relies on an open search. The found data is required by the call but not
    // used.
    explicit HeldFind(const std::u16string& pattern)
    {
        WIN32_FIND_DATAW data;
        m_handle = FindFirstFileW(pattern.c_str(), &data);
    }
    HANDLE handle() const { return m_handle; }
};

TEST_F(FileTest, FindHolderClosesItsSearchOnce)
{
    writeDeviceFile(at("data"), "x");
    HeldFind find(DIR + u"*");
    ASSERT_NE(find.handle(), INVALID_HANDLE_VALUE);
    // Kept aside because close() resets the member. The copy then proves that the system's search
    // itself has ended, and the second close() has nothing left to close and returns false.
    const HANDLE search = find.handle();
    EXPECT_TRUE(find.close());
    EXPECT_EQ(find.handle(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindClose(search)) << "the search is closed";
    EXPECT_FALSE(find.close());
}

} // namespace
