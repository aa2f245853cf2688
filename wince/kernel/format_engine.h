// The formatting engine behind the wide and narrow printf front ends.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace wince::format {

// Which family's rules apply: the C runtime's, or user32's wsprintf (no floating point,
// fewer flags, a zero %c ignored, a number precision of 0 taken as 1).
enum class Dialect { Runtime, User32 };

// The arguments, copied so the engine can walk them by reference.
struct Arguments {
    va_list list;
};

struct Rendered {
    size_t length; // the full length the text needs; only `capacity` units of it are stored
    bool failed;   // the format cannot be honoured (%n, a null format): the call fails
};

// Formats into buffer[0, capacity) without a terminator. `caller` names the call in the
// debug line that says why a format failed.
template <typename Char>
Rendered render(Char* buffer, size_t capacity, const Char* format, Arguments& args, Dialect dialect, const char* caller);

// The front ends' shared result rules (see wince/format.h).
template <typename Char> int bounded(Char* buffer, size_t count, const Char* format, va_list args, const char* caller);
template <typename Char> int counted(const Char* format, va_list args, const char* caller);
template <typename Char> int unbounded(Char* buffer, const Char* format, va_list args, const char* caller);
template <typename Char> int user32(Char* buffer, const Char* format, va_list args, const char* caller);

// user32's output limit, terminator included.
constexpr size_t kUser32Limit = 1024;

// A debug line "wince: <caller>: <what>".
void report(const char* caller, const char* what);

} // namespace wince::format
