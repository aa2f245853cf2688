// System time, local time and FILETIME conversions.
// FILETIME counts 100-ns intervals since 1601-01-01 00:00 UTC. Local time is UTC minus
// the device's time-zone bias: device.ini "[time] bias_minutes" (Windows' sign: UTC =
// local + bias, so UTC+1 is -60); 0 when missing. There is no daylight saving.
#pragma once

#include <wince/types.h>

// The host's wall-clock time (not sped up by WINCE_TIME_SCALE).
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);

// FALSE with ERROR_INVALID_PARAMETER for a FILETIME above 0x7FFFFFFFFFFFFFFF or null pointers.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
// Checks every field (years 1601 to 30827, real days of the month); wDayOfWeek is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
