#include "clock.h"

#include <cstdlib>

namespace wince::clock {

namespace {
const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();
}

double scale()
{
    static const double value = [] {
        const char* text = std::getenv("WINCE_TIME_SCALE");
        double parsed = text ? std::strtod(text, nullptr) : 1.0;
        return parsed > 0 ? parsed : 1.0;
    }();
    return value;
}

DWORD tickCount()
{
    auto real = std::chrono::steady_clock::now() - g_start;
    double ms = std::chrono::duration<double, std::milli>(real).count() * scale();
    // A device's tick count starts well above zero; start at one minute so callers'
    // "now - earlier" arithmetic is exercised with non-trivial values.
    return static_cast<DWORD>(static_cast<uint64_t>(ms) + 60000u);
}

std::chrono::steady_clock::time_point deadlineAfter(DWORD ms)
{
    auto real = std::chrono::duration<double, std::milli>(ms / scale());
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(real);
}

} // namespace wince::clock
