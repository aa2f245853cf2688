// The platform clock: real time multiplied by WINCE_TIME_SCALE, so tests can run
// 30-second time-outs in 30 ms (scale 1000).
#pragma once

#include <chrono>

#include <wince/types.h>

namespace wince::clock {
double scale();
// Milliseconds of platform time since the process started, wrapping as a DWORD.
DWORD tickCount();
// The real time point at which `ms` platform milliseconds will have passed.
std::chrono::steady_clock::time_point deadlineAfter(DWORD ms);
} // namespace wince::clock
