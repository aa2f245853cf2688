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

// A text as a test name: letters and digits kept, everything else '_'.
inline std::string identifier(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ? c : '_';
    return out;
}

// The name of a case given as UTF-16 (null and empty names told apart).
inline std::string caseName(const char16_t* text)
{
    if (!text)
        return "null";
    if (!*text)
        return "empty";
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '_';
    return identifier(out);
}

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
