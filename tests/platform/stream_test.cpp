// The platform's plain functions: stream wrappers, the search, volume queries, bounded
// formatting and character helpers.
#include "platform_test_support.h"

#include <plat_stream.h>
#include <platform.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <wince/cstream.h>

namespace {

using platform_test::logMemory;
using platform_test::narrow;
using platform_test::writeDeviceFile;

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { platform_test::resetLog(); }
    void TearDown() override
    {
        os_wfindclose();
        platform_test::resetLog();
    }
};

TEST_F(StreamTest, ReadToTheEndWritesNoLine)
{
    writeDeviceFile(u"\\My Flash Disk\\stream.bin", "0123456789");
    FILE* stream = os_fopen("\\My Flash Disk\\stream.bin", "rb");
    ASSERT_NE(stream, nullptr);
    char buffer[32];
    EXPECT_EQ(os_fread(buffer, 4, stream), 4u);
    EXPECT_EQ(os_ftell(stream), 4);
    EXPECT_EQ(os_fseek(stream, 8, SEEK_SET), 0);
    EXPECT_EQ(os_fread(buffer, 32, stream), 2u);
    EXPECT_EQ(os_fread(buffer, 32, stream), 0u);
    EXPECT_EQ(logMemory(), "");
    EXPECT_EQ(os_fclose(stream), 1);
}

TEST_F(StreamTest, FailuresAnswerTheErrorAndWriteOneLine)
{
    EXPECT_EQ(os_fseek(nullptr, 16, SEEK_CUR), ERROR_INVALID_HANDLE);
    EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_INVALID_HANDLE));
    const std::string seekLines = logMemory();
    EXPECT_EQ(seekLines.find(", ERROR, os_fseek(0x0, 0x10, 1) failed, error 6\r\n") != std::string::npos, true) << seekLines;
    EXPECT_EQ(std::count(seekLines.begin(), seekLines.end(), '\n'), 1) << seekLines;

    platform_test::resetLog();
    char buffer[8];
    EXPECT_EQ(os_fread(buffer, 8, nullptr), 0u);
    EXPECT_NE(logMemory().find(", ERROR, os_fread(0x"), std::string::npos) << logMemory();

    platform_test::resetLog();
    writeDeviceFile(u"\\My Flash Disk\\stream.bin", "x");
    FILE* readOnly = os_fopen("\\My Flash Disk\\stream.bin", "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(os_fwrite("abc", 3, readOnly), 0u);
    EXPECT_NE(logMemory().find(", 3, 0x"), std::string::npos) << logMemory();
    EXPECT_NE(logMemory().find(", ERROR, os_fwrite(0x"), std::string::npos) << logMemory();
    os_fclose(readOnly);
}

TEST_F(StreamTest, CloseOfAnInvalidStreamIsADebugLineOfThePlatformModule)
{
    EXPECT_EQ(os_fclose(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(logMemory(), "") << "DEBUG is below the default level";
    g_logLevel = 4;
    EXPECT_EQ(os_fclose(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_NE(logMemory().find(", PLATFORM-DEBUG, os_fclose(0x0) failed, error 6 (the handle is invalid)\r\n"), std::string::npos)
        << logMemory();
}

TEST_F(StreamTest, SearchFillsTheRecordAndAllowsOneSearchAtATime)
{
    CreateDirectoryW(u"\\My Flash Disk\\find", nullptr);
    writeDeviceFile(u"\\My Flash Disk\\find\\found.txt", "12345");
    os_finddata record {};
    record.reserved = 0xABCD;
    ASSERT_EQ(os_wfindfirstfilter(u"\\My Flash Disk\\find\\*.txt", 0, &record), 0);
    EXPECT_EQ(narrow(record.name), "found.txt");
    EXPECT_EQ(record.size, 5u);
    EXPECT_EQ(record.reserved, 0xABCDu) << "not written by the search";
    EXPECT_NE(record.attributes & FILE_ATTRIBUTE_ARCHIVE, 0u);
    EXPECT_GE(record.date >> 9, 2020u - 1980u);
    EXPECT_GE((record.date >> 5) & 0xF, 1u);
    EXPECT_LT(record.time >> 11, 24u);
    EXPECT_EQ(logMemory(), "");
    // A second search without a close: told, and searched all the same.
    ASSERT_EQ(os_wfindfirstfilter(u"\\My Flash Disk\\find\\*.none", 0, &record), -1);
    EXPECT_EQ(logMemory(), "os_wfindfirstfilter(\\My Flash Disk\\find\\*.none): ERROR File not closed from previous use\r\n");
    EXPECT_EQ(record.name[0], 0);
    EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    platform_test::resetLog();
    ASSERT_EQ(os_wfindfirstfilter(u"\\My Flash Disk\\find\\f*", 0, &record), 0);
    EXPECT_TRUE(os_wfindclose());
    ASSERT_EQ(os_wfindfirstfilter(u"\\My Flash Disk\\find\\f*", 0, &record), 0);
    EXPECT_EQ(logMemory(), "") << "closed searches are not reported";
}

struct StorageCase {
    const char16_t* volume;
    ULONGLONG size;
};
class StorageSize : public StreamTest, public ::testing::WithParamInterface<StorageCase> {};

TEST_P(StorageSize, RoundedUpToTheNext256Megabytes)
{
    ULONGLONG size = 0;
    ASSERT_TRUE(sys_getStorageSize(GetParam().volume, &size));
    EXPECT_EQ(size, GetParam().size);
}
// The test device: My Flash Disk 256 MB, Storage Card 100 MB, Big Card 4 GB.
INSTANTIATE_TEST_SUITE_P(Volumes, StorageSize,
    ::testing::Values(StorageCase { u"\\My Flash Disk", 512ull << 20 }, StorageCase { u"\\Storage Card", 256ull << 20 },
        StorageCase { u"\\Big Card", (4ull << 30) + (256ull << 20) }));

TEST_F(StreamTest, BootloaderChecksumIsNotAvailable)
{
    DWORD value = 77;
    EXPECT_FALSE(sys_getBootloaderChecksum(&value));
    EXPECT_EQ(value, 0u);
}

struct FormatCase {
    size_t count;
    int length; // of the text to format
    int result;
    size_t stored;
};
class BoundedFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(BoundedFormat, DestinationIsAlwaysTerminated)
{
    const FormatCase& c = GetParam();
    const std::string text(static_cast<size_t>(c.length), 'w');
    std::u16string wideOut(c.count + 8, u'#');
    EXPECT_EQ(os_swprintf(wideOut.data(), c.count, u"%hs", text.c_str()), c.result);
    EXPECT_EQ(std::u16string(wideOut.c_str()), std::u16string(c.stored, u'w'));
    EXPECT_EQ(wideOut[c.count], u'#') << "nothing past count";
    std::string narrowOut(c.count + 8, '#');
    EXPECT_EQ(os_snprintf(narrowOut.data(), c.count, "%s", text.c_str()), c.result);
    EXPECT_EQ(std::string(narrowOut.c_str()), std::string(c.stored, 'w'));
    EXPECT_EQ(narrowOut[c.count], '#');
}

INSTANTIATE_TEST_SUITE_P(Table, BoundedFormat,
    ::testing::Values(FormatCase { 10, 30, -1, 9 }, FormatCase { 10, 9, 9, 9 }, FormatCase { 10, 10, 10, 9 },
        FormatCase { 10, 0, 0, 0 }, FormatCase { 1, 5, -1, 0 }, FormatCase { 2000, 1500, -1, 1024 },
        FormatCase { 2000, 1023, 1023, 1023 }));

TEST(StringHelpers, CopiesStopOneShortOfTheCount)
{
    WCHAR wide[8];
    EXPECT_EQ(os_wcsncpy(wide, u"abcdefghij", 8), wide);
    EXPECT_EQ(std::u16string(wide), u"abcdefg");
    os_wcsncpy(wide, u"ab", 8);
    EXPECT_EQ(std::u16string(wide), u"ab");
    os_wcsncpy(wide, u"xyz", 1);
    EXPECT_EQ(wide[0], 0);
    char narrowText[4];
    EXPECT_EQ(os_strncpy(narrowText, "abcdef", 4), narrowText);
    EXPECT_STREQ(narrowText, "abc");
}

TEST(StringHelpers, MemchrLooksAtTheFirstCountBytes)
{
    const char bytes[] = "abcdef";
    EXPECT_EQ(os_memchr(bytes, 'c', 6), bytes + 2);
    EXPECT_EQ(os_memchr(bytes, 'f', 5), nullptr);
    EXPECT_EQ(os_memchr(bytes, 'a', 0), nullptr);
    EXPECT_EQ(os_memchr(bytes, 'a', -3), nullptr);
}

struct HexCase {
    BYTE value;
    char16_t high;
    char16_t low;
};
class ByteToHex : public ::testing::TestWithParam<HexCase> {};
TEST_P(ByteToHex, UpperCaseDigits)
{
    WCHAR high = 0, low = 0;
    os_byteToHex(GetParam().value, &high, &low);
    EXPECT_EQ(high, GetParam().high);
    EXPECT_EQ(low, GetParam().low);
}
INSTANTIATE_TEST_SUITE_P(Table, ByteToHex,
    ::testing::Values(HexCase { 0xA5, u'A', u'5' }, HexCase { 0x07, u'0', u'7' }, HexCase { 0xFF, u'F', u'F' },
        HexCase { 0x00, u'0', u'0' }, HexCase { 0x9C, u'9', u'C' }));

TEST(StringHelpers, HexDigitsBothWays)
{
    const struct {
        int value;
        char digit;
    } table[] = { { 0, '0' }, { 9, '9' }, { 10, 'A' }, { 15, 'F' } };
    for (const auto& row : table) {
        EXPECT_EQ(os_hexDigitChar(row.value), row.digit);
        EXPECT_EQ(os_hexCharValue(row.digit), row.value);
    }
    EXPECT_EQ(os_hexCharValue('b'), 11);
    EXPECT_EQ(os_hexCharValue('G'), 16) << "not validated";
}

TEST(Ticks, TickCountIsThePlatformClock)
{
    const DWORD before = GetTickCount();
    const DWORD tick = os_getTickCount();
    EXPECT_GE(tick, before);
    EXPECT_LE(tick - before, 1000u);
}

} // namespace
