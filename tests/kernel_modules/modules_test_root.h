// The module tests' own device root, named before the platform first reads WINCE_ROOT.
//
//   fs/My Flash Disk/App/   the program's folder (device.ini names App.exe there):
//                           Shared.dll (origin 1), Text.dll (not a shared object),
//                           Program.dll (an executable), Folder.dll/ (a folder)
//   fs/Windows/             Shared.dll and OnlyWin.dll (origin 2)
//   outside.dll             a module beside fs/, out of reach of CE paths
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace modtest {

std::filesystem::path root();
// The program's CE path as device.ini gives it.
constexpr const char16_t* kProgramPath = u"\\My Flash Disk\\App\\App.exe";

struct ChildResult {
    int exitCode = -1;
    std::string output; // stdout
};
// Runs a program with extra environment entries ("NAME=value") and collects its output.
ChildResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& environment);

} // namespace modtest
