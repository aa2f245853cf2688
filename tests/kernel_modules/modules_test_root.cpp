#include "modules_test_root.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace modtest {

namespace {
std::filesystem::path g_root;

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void layOut()
{
    namespace fs = std::filesystem;
    const fs::path app = g_root / "fs" / "My Flash Disk" / "App";
    const fs::path windows = g_root / "fs" / "Windows";
    fs::create_directories(app / "Folder.dll");
    fs::create_directories(windows);
    fs::copy_file(TEST_MODULE_PROGRAM, app / "Shared.dll");
    fs::copy_file(TEST_MODULE_WINDOWS, windows / "Shared.dll");
    fs::copy_file(TEST_MODULE_WINDOWS, windows / "OnlyWin.dll");
    fs::copy_file(TEST_PROBE, app / "Program.dll");
    fs::copy_file(TEST_MODULE_PROGRAM, g_root / "outside.dll");
    writeFile(app / "Text.dll", "this is not a module\n");
    writeFile(g_root / "registry.reg", "REGEDIT4\n");
    writeFile(g_root / "device.ini", "[programs]\nkernel_modules_tests=\\My Flash Disk\\App\\App.exe\n"
                                     "named=\\My Flash Disk\\Named\\Named.exe\n");
}
} // namespace

std::filesystem::path root()
{
    return g_root;
}

ChildResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& environment)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e)
        entries.emplace_back(*e);
    entries.insert(entries.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = { path.data(), nullptr };

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execve(path.c_str(), argv, envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace modtest

int main(int argc, char** argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "wince-modules-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    modtest::g_root = pattern;
    modtest::layOut();
    setenv("WINCE_ROOT", pattern.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(modtest::g_root);
    return result;
}
