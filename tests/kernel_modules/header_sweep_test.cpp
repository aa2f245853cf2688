// Every single-byte change of a built library's ELF header and program headers, loaded
// with LoadLibraryW: the load fails with ERROR_BAD_EXE_FORMAT, or it loads, gives an
// entry point and frees; it never takes the process down. A change the image check
// refuses never reaches the host loader, so it is loaded here; one it lets through is
// loaded in a fork, which a fault would end.
#include <windows.h>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <test_device_root.h>
#include <vector>

#include "case_name.h"
#include "elf_image.h"
#include "fresh_process.h"
#include "modules_test_root.h"

namespace {

namespace fs = std::filesystem;

struct SweptLibrary {
    const char* name;
    test_root::Installed installed;
    const char16_t* entryPoint;
};

void PrintTo(const SweptLibrary& c, std::ostream* out)
{
    *out << c.name;
}

// What a child reports in its exit code.
enum Outcome : int {
    Refused = 10,      // ERROR_BAD_EXE_FORMAT
    Loaded = 11,       // loaded, entry point found, freed
    OtherError = 12,   // failed with another error
    NoEntryPoint = 13, // loaded, but the entry point was missing
    NotFreed = 14,     // loaded, but FreeLibrary failed
};

// The swept copy's CE path: in the program's folder, where the module tests' root has it.
constexpr const char16_t* kSweptPath = u"\\My Flash Disk\\App\\Swept.dll";

// Loads the swept copy in a fork of this process; the outcome, or a text for a child
// that died of a signal or hung (a child that runs 60 s is stopped by its alarm).
std::string loadInChild(const SweptLibrary& library, int& outcome)
{
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        alarm(60);
        SetLastError(0);
        HMODULE module = LoadLibraryW(kSweptPath);
        if (!module)
            _exit(GetLastError() == ERROR_BAD_EXE_FORMAT ? Refused : OtherError);
        const bool found = GetProcAddressW(module, library.entryPoint) != nullptr;
        const bool freed = FreeLibrary(module);
        _exit(!found ? NoEntryPoint : !freed ? NotFreed : Loaded);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return "no child process";
    if (WIFSIGNALED(status))
        return std::string("killed by ") + strsignal(WTERMSIG(status));
    outcome = WEXITSTATUS(status);
    switch (outcome) {
    case Refused:
    case Loaded:
        return {};
    case OtherError:
        return "failed with an error other than ERROR_BAD_EXE_FORMAT";
    case NoEntryPoint:
        return "loaded without its entry point";
    case NotFreed:
        return "loaded but did not free";
    default:
        return "exited with " + std::to_string(outcome);
    }
}

// Loads the swept copy in this process, where the check refused it: the load fails as
// a format error; the outcome, or a text for what went otherwise.
std::string loadRefused(int& outcome)
{
    SetLastError(0);
    HMODULE module = LoadLibraryW(kSweptPath);
    if (module) {
        FreeLibrary(module);
        return "loaded in the sweeping process, though the check refused it";
    }
    if (GetLastError() != ERROR_BAD_EXE_FORMAT)
        return "failed with " + std::to_string(GetLastError()) + " instead of ERROR_BAD_EXE_FORMAT";
    outcome = Refused;
    return {};
}

unsigned char readByte(int fd, uint64_t offset)
{
    unsigned char value = 0;
    EXPECT_EQ(pread(fd, &value, 1, static_cast<off_t>(offset)), 1);
    return value;
}

void writeByte(int fd, uint64_t offset, unsigned char value)
{
    ASSERT_EQ(pwrite(fd, &value, 1, static_cast<off_t>(offset)), 1);
}

// Runs in a process of its own (one thread at its start, so that forking is sound).
void sweep(const SweptLibrary& library)
{
    const fs::path copy = modtest::root() / "fs" / "My Flash Disk" / "App" / "Swept.dll";
    fs::copy_file(test_root::installedFile(library.installed), copy, fs::copy_options::overwrite_existing);
    const int fd = ::open(copy.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ElfW(Ehdr) header;
    ASSERT_EQ(pread(fd, &header, sizeof header, 0), static_cast<ssize_t>(sizeof header));

    int outcome = 0;
    std::string problem = loadInChild(library, outcome);
    ASSERT_TRUE(problem.empty() && outcome == Loaded) << "the unchanged library: " << problem << " (" << outcome << ")";

    // The ELF header, then the program-header table.
    std::vector<uint64_t> offsets;
    for (uint64_t i = 0; i < sizeof header; ++i)
        offsets.push_back(i);
    for (uint64_t i = 0; i < uint64_t { header.e_phnum } * header.e_phentsize; ++i)
        offsets.push_back(header.e_phoff + i);

    const unsigned char changes[] = { 0xff, 0x01 };
    unsigned refused = 0, loaded = 0, failed = 0;
    for (unsigned char change : changes) {
        for (uint64_t offset : offsets) {
            const unsigned char was = readByte(fd, offset);
            writeByte(fd, offset, static_cast<unsigned char>(was ^ change));
            outcome = 0;
            problem = wince::kernel::elfImageProblem(fd).empty() ? loadInChild(library, outcome) : loadRefused(outcome);
            writeByte(fd, offset, was);
            if (!problem.empty()) {
                ++failed;
                ADD_FAILURE() << library.name << ": byte " << offset << " XOR 0x" << std::hex << int { change }
                              << std::dec << ": " << problem;
            } else if (outcome == Refused) {
                ++refused;
            } else {
                ++loaded;
            }
        }
    }
    ::close(fd);
    std::printf("%s: %zu changes of %zu header bytes: %u refused, %u loaded, %u failed\n", library.name,
        offsets.size() * std::size(changes), offsets.size(), refused, loaded, failed);
    std::fflush(stdout);
}

class HeaderSweep : public ::testing::TestWithParam<SweptLibrary> {};

TEST_P(HeaderSweep, EveryChangedByteIsRefusedOrLoads)
{
    // The sweep forks once a case; it starts from a process of its own, not from one that
    // other tests may have left threads in.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SweptLibrary library = GetParam();
    IN_FRESH_PROCESS(sweep(library));
}

INSTANTIATE_TEST_SUITE_P(Libraries, HeaderSweep,
    ::testing::Values(SweptLibrary { "KAVREN", test_root::Installed::Kavren, u"KavrenSim_Command" },
        SweptLibrary { "device", test_root::Installed::DeviceLibrary, u"getDeviceName" }),
    [](const ::testing::TestParamInfo<SweptLibrary>& info) { return caseName(info.param.name); });

} // namespace
