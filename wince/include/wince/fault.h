// Fault injection for tests: make a named platform call fail with a chosen Win32 error.
#pragma once

#include <string>

#include <wince/types.h>

namespace wince::fault {
// The call named `call` succeeds `afterCalls` more times, then fails `times` times with `error`.
void set(const std::string& call, unsigned afterCalls, DWORD error, unsigned times = 0xFFFFFFFFu);
void clear();
// Used by the platform at each injectable call: true (and the last error set) when it must fail.
bool shouldFail(const char* call);
} // namespace wince::fault
