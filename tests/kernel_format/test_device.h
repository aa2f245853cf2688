// A temporary device root for the formatting and code-page tests: WINCE_ROOT points at it
// before any test runs, and tests may change its ANSI code page.
#pragma once

#include <string>

namespace format_test {
// Rewrites the device's device.ini with this ANSI code page and makes the platform re-read it.
void setAnsiCodePage(const std::string& codePage);
} // namespace format_test
