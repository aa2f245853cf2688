// GetDiskFreeSpaceExW from device.ini, and time: FILETIME conversions at known dates,
// system and local time with the device's bias (-60 minutes: UTC+1).
#include "files_fixture.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <wince/debug.h>

namespace files_test {
namespace {

// 4096 times 4096 is 16,777,216 bytes, the size expected for the object store.
constexpr uint64_t kStoreBytes = 4096ull * 4096ull;

// Rows that expect failure are checked for the error only, so their total and free values are just
// fillers.
struct SpaceCase {
    const char16_t* path; // null: no path
    BOOL result;
    DWORD error;
    uint64_t total;
    uint64_t free; // for the object store: the free bytes with no files in it
};

class DiskSpace : public FilesTest {};

TEST_F(DiskSpace, VolumesFromDeviceIni)
{
    // The table keeps a raw pointer into this string, so it must outlive the loop over the cases.
    const std::u16string folder = ce();
    // The first three rows show that case, a trailing backslash and a deeper folder all lead to
    // the same volume. The root, a null path and \Windows belong to no storage volume and report
    // the object store.
    const SpaceCase cases[] = {
        { u"\\My Flash Disk", TRUE, 0, 1073741824ull, 805306368ull },
        { u"\\my flash disk\\", TRUE, 0, 1073741824ull, 805306368ull },
        { folder.c_str(), TRUE, 0, 1073741824ull, 805306368ull },
        { u"\\Storage Card", TRUE, 0, 4294967296ull, 3221225472ull },
        { u"\\", TRUE, 0, kStoreBytes, kStoreBytes },
        { nullptr, TRUE, 0, kStoreBytes, kStoreBytes },
        { u"\\Windows", TRUE, 0, kStoreBytes, kStoreBytes },
        { u"\\Away Card", FALSE, ERROR_PATH_NOT_FOUND, 0, 0 }, // listed, but the card is out
        { u"\\Missing", FALSE, ERROR_PATH_NOT_FOUND, 0, 0 },
        { u"\\Broken Card", FALSE, ERROR_INVALID_DATA, 0, 0 },
        { u"\\..", FALSE, ERROR_ACCESS_DENIED, 0, 0 },
    };
    std::error_code ec;
    // The object store rows expect free to equal total, so \Windows must hold no files. Passing ec
    // keeps a failed removal from throwing.
    std::filesystem::remove_all(fsRoot() / "Windows", ec);
    std::filesystem::create_directory(fsRoot() / "Windows");
    for (const auto& c : cases) {
        ULARGE_INTEGER available {}, total {}, free {};
        // No row expects 7, so an output that a successful call left unwritten shows up as a
        // mismatch.
        available.QuadPart = total.QuadPart = free.QuadPart = 7;
        SetLastError(0);
        EXPECT_EQ(GetDiskFreeSpaceExW(c.path, &available, &total, &free), c.result) << (c.path ? narrow(c.path) : "null");
        if (!c.result) {
            // No null check is needed here, because the row without a path expects success and
            // never gets this far.
            EXPECT_EQ(GetLastError(), c.error) << narrow(c.path);
            continue;
        }
        EXPECT_EQ(total.QuadPart, c.total) << (c.path ? narrow(c.path) : "null");
        EXPECT_EQ(free.QuadPart, c.free) << (c.path ? narrow(c.path) : "null");
        // The space available to the caller must equal the volume's free space.
        EXPECT_EQ(available.QuadPart, c.free);
    }
    // The volume with invalid data must also be named in the debug text, not only reported through
    // the last error.
    EXPECT_NE(wince::debug::text().find(u"Broken Card"), std::u16string::npos);
    // Every result is optional.
    EXPECT_TRUE(GetDiskFreeSpaceExW(u"\\Storage Card", nullptr, nullptr, nullptr));
}

TEST_F(DiskSpace, ObjectStoreFillsWithItsFiles)
{
    std::error_code ec;
    std::filesystem::remove_all(fsRoot() / "Windows", ec);
    std::filesystem::create_directories(fsRoot() / "Windows" / "Deep");
    // The file lies two folders down, so it is counted only if the sum descends into subfolders.
    hostWrite(fsRoot() / "Windows" / "Deep" / "lib.dll", std::string(10000, 'x'));
    hostWrite(fsRoot() / "root file", std::string(96, 'y'));
    // Files on a storage volume do not count.
    hostWrite(fsRoot() / "Storage Card" / "big", std::string(50000, 'z'));
    ULARGE_INTEGER free {}, total {};
    // The path names a subfolder, but the answer covers the whole store, including the file in the
    // root.
    EXPECT_TRUE(GetDiskFreeSpaceExW(u"\\Windows\\Deep", nullptr, &total, &free));
    EXPECT_EQ(total.QuadPart, kStoreBytes);
    // 10,000 and 96 bytes make 10,096, leaving 16,767,120 free. Sizes count to the exact byte,
    // without rounding up to blocks.
    EXPECT_EQ(free.QuadPart, kStoreBytes - 10096);
    // These files lie outside the test folder. A leftover root file would lower the free space
    // that VolumesFromDeviceIni expects.
    std::filesystem::remove(fsRoot() / "root file");
    std::filesystem::remove(fsRoot() / "Storage Card" / "big");
}

// ---- Time ----

struct KnownDate {
    // Counts steps of 100 nanoseconds since the start of 1601, as FILETIME does.
    uint64_t ticks;
    // SYSTEMTIME puts the day of the week before the day, with Sunday as 0, so { 1970, 1, 4, 1 }
    // is Thursday, 1 January.
    SYSTEMTIME time;
};

// The dates sit on edges: 1 March in 1900, which was no leap year, 29 February in 2000, which was
// one, and the first second beyond a signed 32-bit time_t in 2038. All tick counts are whole
// milliseconds; the last row subtracts 5807 from the largest signed value for that reason.
const KnownDate kKnownDates[] = {
    { 0ull, { 1601, 1, 1, 1, 0, 0, 0, 0 } },
    { 116444736000000000ull, { 1970, 1, 4, 1, 0, 0, 0, 0 } },
    { 94405824000000000ull, { 1900, 3, 4, 1, 0, 0, 0, 0 } },
    { 125963012967890000ull, { 2000, 2, 2, 29, 12, 34, 56, 789 } },
    { 137919572480000000ull, { 2038, 1, 2, 19, 3, 14, 8, 0 } },
    { 2650467743999990000ull, { 9999, 12, 5, 31, 23, 59, 59, 999 } },
    { 0x7FFFFFFFFFFFFFFFull - 5807ull, { 30828, 9, 4, 14, 2, 48, 5, 477 } },
};

FILETIME fileTime(uint64_t ticks)
{
    // The first cast keeps the low 32 bits and the shift supplies the high ones, in FILETIME's
    // member order.
    return FILETIME { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
}

uint64_t ticksOf(const FILETIME& time)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4,294,967,296.
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

class Time : public ::testing::TestWithParam<KnownDate> {};

TEST_P(Time, ConvertsBothWays)
{
    const KnownDate& date = GetParam();
    FILETIME ft = fileTime(date.ticks);
    SYSTEMTIME st;
    // A field the conversion fails to write would read 0xABAB, which matches no expected value.
    std::memset(&st, 0xAB, sizeof st);
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, date.time.wYear);
    EXPECT_EQ(st.wMonth, date.time.wMonth);
    EXPECT_EQ(st.wDayOfWeek, date.time.wDayOfWeek);
    EXPECT_EQ(st.wDay, date.time.wDay);
    EXPECT_EQ(st.wHour, date.time.wHour);
    EXPECT_EQ(st.wMinute, date.time.wMinute);
    EXPECT_EQ(st.wSecond, date.time.wSecond);
    EXPECT_EQ(st.wMilliseconds, date.time.wMilliseconds);

    SYSTEMTIME in = date.time;
    // None of the dates in the table is a Saturday, so this value is wrong for each row and would
    // show if it were used.
    in.wDayOfWeek = 6; // ignored
    FILETIME back {};
    if (date.time.wYear > 30827) {
        // FILETIME reaches into 30828; SYSTEMTIME years end at 30827.
        EXPECT_FALSE(SystemTimeToFileTime(&in, &back));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return;
    }
    ASSERT_TRUE(SystemTimeToFileTime(&in, &back));
    // The match can be exact because the table holds whole milliseconds, the finest step
    // SYSTEMTIME can carry.
    EXPECT_EQ(ticksOf(back), date.ticks);
}
// The name is built from the date, for example Y1970M1D1, so two rows must not share a date.
INSTANTIATE_TEST_SUITE_P(KnownDates, Time, ::testing::ValuesIn(kKnownDates), [](const auto& info) {
    const SYSTEMTIME& t = info.param.time;
    return "Y" + std::to_string(t.wYear) + "M" + std::to_string(t.wMonth) + "D" + std::to_string(t.wDay);
});

TEST(TimeLimits, FileTimeToSystemTimeRejectsTheUpperHalf)
{
    SYSTEMTIME st;
    // The largest value with the top bit clear still converts. Its last 5807 ticks are less than a
    // millisecond and are dropped, leaving 477.
    FILETIME top = fileTime(0x7FFFFFFFFFFFFFFFull);
    EXPECT_TRUE(FileTimeToSystemTime(&top, &st));
    EXPECT_EQ(st.wYear, 30828);
    EXPECT_EQ(st.wMilliseconds, 477);
    // One tick more sets the top bit, and the conversion must refuse it.
    FILETIME above = fileTime(0x8000000000000000ull);
    SetLastError(0);
    EXPECT_FALSE(FileTimeToSystemTime(&above, &st));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
    EXPECT_FALSE(FileTimeToSystemTime(&top, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(TimeLimits, SystemTimeToFileTimeChecksEveryField)
{
    // Each row breaks a single limit. The first is one millisecond before 1601 and the second is
    // in the first year past 30827. 2100 divides by 100 but not by 400, so it has no 29 February,
    // and second 60 is refused even though leap seconds exist.
    const SYSTEMTIME invalid[] = {
        { 1600, 12, 0, 31, 23, 59, 59, 999 },
        { 30828, 1, 0, 1, 0, 0, 0, 0 },
        { 2001, 0, 0, 1, 0, 0, 0, 0 },
        { 2001, 13, 0, 1, 0, 0, 0, 0 },
        { 2001, 2, 0, 29, 0, 0, 0, 0 },
        { 2100, 2, 0, 29, 0, 0, 0, 0 },
        { 2001, 4, 0, 31, 0, 0, 0, 0 },
        { 2001, 1, 0, 0, 0, 0, 0, 0 },
        { 2001, 1, 0, 1, 24, 0, 0, 0 },
        { 2001, 1, 0, 1, 0, 60, 0, 0 },
        { 2001, 1, 0, 1, 0, 0, 60, 0 },
        { 2001, 1, 0, 1, 0, 0, 0, 1000 },
    };
    for (const auto& st : invalid) {
        FILETIME ft { 1, 2 };
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // 2400 divides by 400 and is a leap year, the counterpart to the rejected 2100.
    const SYSTEMTIME leap { 2400, 2, 0, 29, 0, 0, 0, 0 };
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
    EXPECT_FALSE(SystemTimeToFileTime(nullptr, &ft));
    EXPECT_FALSE(SystemTimeToFileTime(&leap, nullptr));
}

TEST(TimeNow, SystemAndLocalTimeUseTheDeviceBias)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // Dividing by ten million turns ticks into seconds, and 11,644,473,600 is the number of
    // seconds from 1601 to 1970.
    const int64_t seconds = static_cast<int64_t>(ticksOf(now) / 10000000ull) - 11644473600ll;
    EXPECT_LE(std::llabs(seconds - static_cast<int64_t>(time(nullptr))), 2);

    FILETIME local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&now, &local));
    // Local time is UTC minus the bias, so -60 adds 3600 seconds. Both values come from the same
    // reading, so the difference is exact.
    EXPECT_EQ(ticksOf(local) - ticksOf(now), 3600ull * 10000000ull); // bias -60: UTC+1

    SYSTEMTIME utc, localTime;
    // These are two separate clock readings, which is why the difference below is given a
    // tolerance of two seconds.
    GetSystemTime(&utc);
    GetLocalTime(&localTime);
    FILETIME utcFt, localFt;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcFt));
    ASSERT_TRUE(SystemTimeToFileTime(&localTime, &localFt));
    // Both sides are made signed first, so a local time behind UTC would give a negative number
    // instead of a huge one.
    const int64_t difference = static_cast<int64_t>(ticksOf(localFt)) - static_cast<int64_t>(ticksOf(utcFt));
    EXPECT_NEAR(static_cast<double>(difference) / 1e7, 3600.0, 2.0);
    EXPECT_GE(utc.wYear, 2024);

    FILETIME top = fileTime(0x7FFFFFFFFFFFFFFFull);
    EXPECT_FALSE(FileTimeToLocalFileTime(&top, &local)); // would pass the last FILETIME
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(FileTimeToLocalFileTime(nullptr, &local));
}

} // namespace
} // namespace files_test
