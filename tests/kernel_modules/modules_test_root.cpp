/*
 * Lays out the device root for the module and process tests and starts child programs whose output
 * they check. main gives runTests the layout function and a callback that stores the root's path
 * in g_root, so root() is empty until that callback has run. runProgram does not use this path: a
 * caller whose child needs the device root passes WINCE_ROOT itself.
 */
#include "modules_test_root.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <root_environment.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace modtest {

namespace {
std::filesystem::path g_root;

// Laid out from empty: the search-order tests pin every module the program's folder and
// \Windows hold.
test_root::DeviceRoot layOut()
{
    test_root::DeviceRoot root = test_root::DeviceRoot::empty("wince-modules");
    root.makeFolder(u"\\My Flash Disk\\App\\Folder.dll")
        .copyFile(TEST_MODULE_PROGRAM, u"\\My Flash Disk\\App\\Shared.dll")
        .copyFile(TEST_MODULE_WINDOWS, u"\\Windows\\Shared.dll")
        .copyFile(TEST_MODULE_WINDOWS, u"\\Windows\\OnlyWin.dll")
        .copyFile(TEST_PROBE, u"\\My Flash Disk\\App\\Program.dll")
        .writeFile(u"\\My Flash Disk\\App\\Text.dll", "this is not a module\n")
        .setRegistry("REGEDIT4\n")
        .setDeviceIni("[programs]\nkernel_modules_tests=\\My Flash Disk\\App\\App.exe\n"
                      "named=\\My Flash Disk\\Named\\Named.exe\n");
    // Copied by its host path because it must lie beside fs, where no CE path reaches.
    std::filesystem::copy_file(TEST_MODULE_PROGRAM, root.path() / "outside.dll");
    return root;
}
} // namespace

std::filesystem::path root()
{
    return g_root;
}

ChildResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& environment)
{
    // envp points into these strings, so it is filled only after the last one is added; a later
    // insertion could move them.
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
        // _exit skips the exit handlers and stdio buffers that the child inherited by fork.
        _exit(127);
    }
    // While the parent held a write end open, read would never report the end of the output.
    close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    // Reads to the end before waiting: a child that fills the pipe would block, and waitpid with
    // it.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1, outside the range of real exit codes.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace modtest

int main(int argc, char** argv)
{
    return test_root::runTests(argc, argv, modtest::layOut, [](test_root::DeviceRoot& root) { modtest::g_root = root.path(); });
}
