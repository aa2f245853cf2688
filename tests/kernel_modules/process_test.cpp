// The program's CE path, the WinMain entry, ExitProcess and the order of exit handlers.
#include <windows.h>

#include <algorithm>
#include <gtest/gtest.h>

#include "modules_test_root.h"

namespace {

namespace fs = std::filesystem;

// A final newline adds no empty entry: "a\nb\n" gives a and b. Empty lines in between are kept,
// and a last line without a newline still counts.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Compares whole lines, so show=5 is not satisfied by show=50.
bool hasLine(const std::string& text, const std::string& line)
{
    auto all = lines(text);
    return std::find(all.begin(), all.end(), line) != all.end();
}

std::string rootEntry()
{
    return "WINCE_ROOT=" + modtest::root().string();
}

TEST(ProgramPath, ComesFromDeviceIniWhenNotInstalled)
{
    EXPECT_EQ(wince::process::programCePath(), modtest::kProgramPath);
}

TEST(ProgramPath, IsWhereTheProgramLiesInsideTheDevice)
{
    const fs::path folder = modtest::root() / "fs" / "Program Files" / "Probe";
    fs::create_directories(folder);
    // The path inside fs is the CE path: fs/Program Files/Probe/Probe.exe on the host is reported
    // as \Program Files\Probe\Probe.exe. device.ini has no entry for this program.
    fs::copy_file(TEST_PROBE, folder / "Probe.exe", fs::copy_options::overwrite_existing);
    auto result = modtest::runProgram(folder / "Probe.exe", { rootEntry() });
    EXPECT_EQ(result.exitCode, 7) << result.output;
    EXPECT_TRUE(hasLine(result.output, "path=\\Program Files\\Probe\\Probe.exe")) << result.output;
}

TEST(ProgramPath, NamedInDeviceIniByTheExecutablesName)
{
    // Outside the device root, under the name that device.ini's [programs] knows.
    const fs::path folder = modtest::root() / "elsewhere";
    fs::create_directories(folder);
    // The file is called Named and the key in device.ini is named, so the match ignores case. The
    // path reported is the one from device.ini, not where the file lies.
    fs::copy_file(TEST_PROBE, folder / "Named", fs::copy_options::overwrite_existing);
    auto result = modtest::runProgram(folder / "Named", { rootEntry() });
    EXPECT_EQ(result.exitCode, 7) << result.output;
    EXPECT_TRUE(hasLine(result.output, "path=\\My Flash Disk\\Named\\Named.exe")) << result.output;
}

TEST(ProgramPath, FallsBackToWindowsAndSaysSo)
{
    auto result = modtest::runProgram(TEST_PROBE, { rootEntry() });
    EXPECT_EQ(result.exitCode, 7) << result.output;
    EXPECT_TRUE(hasLine(result.output, "path=\\Windows\\module_probe.exe")) << result.output;
    // The probe prints its debug text on stdout, which is how the notice gets into the output. It
    // is only part of a line, so hasLine would not find it.
    EXPECT_NE(result.output.find("neither installed in the device root nor named in device.ini"), std::string::npos)
        << result.output;
}

TEST(WinMainEntry, GetsTheProgramModuleNoArgumentsAndShowAndReturnsTheExitCode)
{
    auto result = modtest::runProgram(TEST_PROBE, { rootEntry() });
    EXPECT_EQ(result.exitCode, 7);
    for (const char* line : { "instance=program", "previous=null", "command line=[]", "show=5" })
        EXPECT_TRUE(hasLine(result.output, line)) << line << "\n" << result.output;
    // Static objects are built before WinMain in their order of definition and
    // destroyed after it in reverse.
    auto all = lines(result.output);
    // Must stop the test when it fails: with fewer lines, size() - 2 could wrap around and index
    // far out of bounds.
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0], "built first");
    EXPECT_EQ(all[1], "built second");
    EXPECT_EQ(all[all.size() - 2], "destroyed second");
    EXPECT_EQ(all[all.size() - 1], "destroyed first");
}

TEST(ExitProcessCall, RunsExitHandlersInReverseOrderAndSetsTheCode)
{
    auto result = modtest::runProgram(TEST_PROBE, { rootEntry(), "PROBE_MODE=exit" });
    // A 3 and not WinMain's 7 shows that ExitProcess did not return.
    EXPECT_EQ(result.exitCode, 3);
    auto all = lines(result.output);
    ASSERT_GE(all.size(), 3u);
    // The handler was registered inside WinMain, after both static objects were built, so in
    // reverse order it runs before their destructors.
    EXPECT_EQ(all[all.size() - 3], "atexit handler");
    EXPECT_EQ(all[all.size() - 2], "destroyed second");
    EXPECT_EQ(all[all.size() - 1], "destroyed first");
}

TEST(CommandLine, IsAlwaysEmpty)
{
    LPWSTR line = GetCommandLineW();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line[0], 0);
}

} // namespace
