// Fresh-process children and child programs for the tests of the platform
// library's settings and the framework's view of the device.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <fresh_process.h>

namespace tamrix_test {

// ASCII texts between UTF-16 and narrow.
std::string narrow(const WCHAR* text);
std::u16string wide(std::string_view text);

// True in the child that a fresh-process check runs in (set by main).
bool isFreshProcessChild();
void setFreshProcessChild(bool child);

struct ChildResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};
// Starts a program with extra environment variables and waits for it.
ChildResult runProgram(const std::string& program, const std::vector<std::string>& args,
    const std::map<std::string, std::string>& environment);

} // namespace tamrix_test
