// System and local time, and FILETIME <-> SYSTEMTIME in the proleptic Gregorian calendar.
#include <wince/time.h>

#include <ctime>

#include <wince/device_root.h>
#include <wince/errors.h>

namespace {

// Converts time between a 64-bit count of 100-ns ticks since 1601-01-01, the two halves of a
// FILETIME and the fields of a SYSTEMTIME. The host clock enters through nowTicks, and
// systemTimeOf or fileTimeOf shapes the count for the caller. Calendar work splits a count into
// whole days and a rest within the day; the civil-date helpers number days from 1970, so
// kDays1601To1970 is applied on the way in and out. Local time is the same count minus biasTicks.
constexpr uint64_t kTicksPerMillisecond = 10000;
constexpr uint64_t kTicksPerDay = 86400ull * 1000 * kTicksPerMillisecond;
// 369 years of 365 days are 134685, plus 89 leap days (92 multiples of four, less 1700, 1800 and
// 1900).
constexpr int64_t kDays1601To1970 = 134774;
// Largest count that a signed 64-bit integer holds, so counts up to it can be cast to int64_t
// without turning negative.
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

uint64_t ticksOf(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME fileTimeOf(uint64_t ticks)
{
    return FILETIME { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
}

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Years run from March here, which puts the leap day last: 2000-02-29 belongs to year 1999.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: -1 gives
    // era -1, not 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(year - era * 400);
    // March becomes month 0 and February 11; unsigned wraparound makes adding -3 a subtraction.
    // The 153/5 step yields the days before a month: April gives (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil, using the same March-based years and 400-year eras of 146097 days.
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    // Leap days are taken out before dividing by 365. The last term matters on an era's final day:
    // 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

bool isLeap(unsigned year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned daysInMonth(unsigned year, unsigned month)
{
    static const unsigned days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The month must be 1 to 12, since it indexes the table.
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

uint64_t nowTicks()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec + kDays1601To1970 * 86400) * 10000000ull + static_cast<uint64_t>(now.tv_nsec) / 100u;
}

// Local = UTC - bias, Windows' sign.
int64_t biasTicks()
{
    // A bias of 300 gives 180,000,000,000 ticks, putting local time five hours behind UTC.
    return static_cast<int64_t>(wince::root::settingNumber("time", "bias_minutes", 0)) * 60 * 10000000ll;
}

SYSTEMTIME systemTimeOf(uint64_t ticks)
{
    SYSTEMTIME out {};
    const uint64_t days = ticks / kTicksPerDay;
    uint64_t rest = ticks % kTicksPerDay;
    int64_t year;
    unsigned month, day;
    civilFromDays(static_cast<int64_t>(days) - kDays1601To1970, year, month, day);
    out.wYear = static_cast<WORD>(year);
    out.wMonth = static_cast<WORD>(month);
    out.wDay = static_cast<WORD>(day);
    // Sunday is 0. For 1970-01-01, (134774 + 1) % 7 = 4, a Thursday.
    out.wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    out.wHour = static_cast<WORD>(rest / (3600000 * kTicksPerMillisecond));
    rest %= 3600000 * kTicksPerMillisecond;
    out.wMinute = static_cast<WORD>(rest / (60000 * kTicksPerMillisecond));
    rest %= 60000 * kTicksPerMillisecond;
    out.wSecond = static_cast<WORD>(rest / (1000 * kTicksPerMillisecond));
    rest %= 1000 * kTicksPerMillisecond;
    // Ticks below a millisecond are dropped: 15000 left over gives 1.
    out.wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond);
    return out;
}

} // namespace

// GetSystemTime: UTC from the host's wall clock, to the millisecond.
void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    *lpSystemTime = systemTimeOf(nowTicks());
}

// GetLocalTime: UTC shifted by the device's bias (device.ini [time] bias_minutes).
void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    *lpSystemTime = systemTimeOf(static_cast<uint64_t>(static_cast<int64_t>(nowTicks()) - biasTicks()));
}

// GetSystemTimeAsFileTime: UTC in 100-ns units since 1601.
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
    if (!lpSystemTimeAsFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    *lpSystemTimeAsFileTime = fileTimeOf(nowTicks());
}

// FileTimeToSystemTime: fails with ERROR_INVALID_PARAMETER above 0x7FFFFFFFFFFFFFFF, as
// Windows does; wDayOfWeek is filled in.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    // The null tests must precede ticksOf, which reads through the pointer.
    if (!lpFileTime || !lpSystemTime || ticksOf(*lpFileTime) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpSystemTime = systemTimeOf(ticksOf(*lpFileTime));
    return TRUE;
}

// SystemTimeToFileTime: every field is checked (ERROR_INVALID_PARAMETER); wDayOfWeek is
// ignored, as on Windows.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    if (!lpSystemTime || !lpFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& t = *lpSystemTime;
    // The month is checked before daysInMonth uses it as an index. 30827 is the last year that
    // fits whole below kMaxFileTime.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1
        || t.wDay > daysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cannot be negative: the earliest accepted date, 1601-01-01, gives -134774 + 134774 = 0.
    const uint64_t days = static_cast<uint64_t>(daysFromCivil(t.wYear, t.wMonth, t.wDay) + kDays1601To1970);
    const uint64_t ms = ((t.wHour * 60ull + t.wMinute) * 60ull + t.wSecond) * 1000ull + t.wMilliseconds;
    *lpFileTime = fileTimeOf(days * kTicksPerDay + ms * kTicksPerMillisecond);
    return TRUE;
}

// FileTimeToLocalFileTime: shifted by the device's bias; a result outside the FILETIME
// range fails with ERROR_INVALID_PARAMETER.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    if (!lpFileTime || !lpLocalFileTime || ticksOf(*lpFileTime) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t local = 0;
    // A negative bias can push a late time past the signed maximum, and a positive one can take an
    // early time below zero, so both ends are tested.
    if (__builtin_sub_overflow(static_cast<int64_t>(ticksOf(*lpFileTime)), biasTicks(), &local) || local < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpLocalFileTime = fileTimeOf(static_cast<uint64_t>(local));
    return TRUE;
}
