// The file of a loaded module under the calls that would write to it, cut it short,
// delete or replace it: refused as Windows refuses them while the module is loaded (and
// while the host loader still maps it after FreeLibrary), under any of the file's names;
// allowed again once it is unloaded. Reading it is always allowed.
#include <windows.h>

#include <gtest/gtest.h>
#include <wince/cstream.h>
#include <wince/movefile.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "case_name.h"
#include "modules_test_root.h"

namespace module_file_test {

namespace fs = std::filesystem;

// The CE paths of one case, names of its own so that no two cases share a file.
struct Paths {
    std::u16string module; // the module's file
    std::u16string capitals; // the same path in capitals
    std::u16string link; // a hard link to the module's file
    std::u16string other; // another file, holding "other"
    std::u16string fresh; // a name nothing has
};

std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::string ascii(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

fs::path hostOf(const std::u16string& cePath)
{
    std::string relative = ascii(cePath).substr(1);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return modtest::root() / "fs" / relative;
}

std::string contentsOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string capitalsOf(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Lays out the case's files in \Windows from the module `image`.
Paths layOut(const std::string& id, const char* image)
{
    const std::string module = "\\Windows\\Held" + id + ".dll";
    Paths paths { wide(module), wide(capitalsOf(module)), wide("\\Windows\\Link" + id + ".dll"),
        wide("\\Windows\\Other" + id + ".txt"), wide("\\Windows\\Fresh" + id + ".dat") };
    fs::copy_file(image, hostOf(paths.module), fs::copy_options::overwrite_existing);
    fs::remove(hostOf(paths.link));
    fs::create_hard_link(hostOf(paths.module), hostOf(paths.link));
    std::ofstream(hostOf(paths.other), std::ios::binary) << "other";
    fs::remove(hostOf(paths.fresh));
    return paths;
}

// What became of the module's file: "whole" (as laid out), "empty", "gone", "other" (the
// other file took its place) or "changed".
std::string outcomeOf(const Paths& paths, const std::string& image)
{
    if (!fs::exists(hostOf(paths.module)))
        return "gone";
    std::string now = contentsOf(hostOf(paths.module));
    if (now == image)
        return "whole";
    if (now.empty())
        return "empty";
    return now == "other" ? "other" : "changed";
}

int moduleOrigin(HMODULE module)
{
    auto entry = reinterpret_cast<int (*)()>(GetProcAddressW(module, u"ModuleOrigin"));
    return entry ? entry() : -1;
}

// CreateFileW; a handle got is closed again, the last error kept.
bool create(const std::u16string& path, DWORD access, DWORD share, DWORD disposition)
{
    HANDLE file = CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return true;
}

// Opens the file for reading and finds an ELF image's first bytes in it.
bool readsTheImage(const std::u16string& path, DWORD share)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char magic[4] = {};
    DWORD got = 0;
    bool read = ReadFile(file, magic, sizeof magic, &got, nullptr) && got == 4 && std::memcmp(magic, "\177ELF", 4) == 0;
    CloseHandle(file);
    return read;
}

bool stream(const std::u16string& path, const char16_t* mode)
{
    FILE* opened = _wfopen(path.c_str(), mode);
    if (!opened)
        return false;
    fclose(opened);
    return true;
}

struct FileCall {
    const char* what;
    bool (*call)(const Paths& paths); // true when it succeeded
    DWORD loadedError; // the last error while the module is loaded; 0: the call succeeds
    DWORD freedError; // the same after the last FreeLibrary
    const char* freedOutcome; // the module's file after the call, once freed (outcomeOf)
};

void PrintTo(const FileCall& c, std::ostream* out)
{
    *out << c.what;
}

const FileCall kFileCalls[] = {
    { "CreateFileW write, OPEN_EXISTING",
        [](const Paths& p) { return create(p.module, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING); },
        ERROR_SHARING_VIOLATION, 0, "whole" },
    { "CreateFileW read-write, OPEN_ALWAYS",
        [](const Paths& p) { return create(p.module, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS); },
        ERROR_SHARING_VIOLATION, 0, "whole" },
    { "CreateFileW write, CREATE_ALWAYS",
        [](const Paths& p) { return create(p.module, GENERIC_WRITE, 0, CREATE_ALWAYS); }, ERROR_SHARING_VIOLATION, 0,
        "empty" },
    { "CreateFileW read, CREATE_ALWAYS",
        [](const Paths& p) { return create(p.module, GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS); },
        ERROR_SHARING_VIOLATION, 0, "empty" },
    { "CreateFileW no access, CREATE_ALWAYS",
        [](const Paths& p) { return create(p.module, 0, FILE_SHARE_READ, CREATE_ALWAYS); }, ERROR_SHARING_VIOLATION, 0,
        "empty" },
    { "CreateFileW write, TRUNCATE_EXISTING",
        [](const Paths& p) { return create(p.module, GENERIC_WRITE, FILE_SHARE_READ, TRUNCATE_EXISTING); },
        ERROR_SHARING_VIOLATION, 0, "empty" },
    { "CreateFileW write, CREATE_NEW", [](const Paths& p) { return create(p.module, GENERIC_WRITE, 0, CREATE_NEW); },
        ERROR_FILE_EXISTS, ERROR_FILE_EXISTS, "whole" },
    { "CreateFileW read, FILE_SHARE_READ", [](const Paths& p) { return readsTheImage(p.module, FILE_SHARE_READ); }, 0,
        0, "whole" },
    { "CreateFileW read, no sharing", [](const Paths& p) { return readsTheImage(p.module, 0); }, 0, 0, "whole" },
    { "CreateFileW read, OPEN_ALWAYS",
        [](const Paths& p) { return create(p.module, GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS); }, 0, 0, "whole" },
    { "CreateFileW no access, OPEN_EXISTING", [](const Paths& p) { return create(p.module, 0, 0, OPEN_EXISTING); }, 0, 0,
        "whole" },
    { "CreateFileW write, in capitals", [](const Paths& p) { return create(p.capitals, GENERIC_WRITE, 0, CREATE_ALWAYS); },
        ERROR_SHARING_VIOLATION, 0, "empty" },
    { "CreateFileW write, through a hard link",
        [](const Paths& p) { return create(p.link, GENERIC_WRITE, 0, TRUNCATE_EXISTING); }, ERROR_SHARING_VIOLATION, 0,
        "empty" },
    { "DeleteFileW", [](const Paths& p) { return DeleteFileW(p.module.c_str()) != FALSE; }, ERROR_ACCESS_DENIED, 0,
        "gone" },
    { "DeleteFileW in capitals", [](const Paths& p) { return DeleteFileW(p.capitals.c_str()) != FALSE; },
        ERROR_ACCESS_DENIED, 0, "gone" },
    { "DeleteFileW of a hard link", [](const Paths& p) { return DeleteFileW(p.link.c_str()) != FALSE; },
        ERROR_ACCESS_DENIED, 0, "whole" },
    { "MoveFileW away", [](const Paths& p) { return MoveFileW(p.module.c_str(), p.fresh.c_str()) != FALSE; },
        ERROR_ACCESS_DENIED, 0, "gone" },
    { "MoveFileW onto it", [](const Paths& p) { return MoveFileW(p.other.c_str(), p.module.c_str()) != FALSE; },
        ERROR_ALREADY_EXISTS, ERROR_ALREADY_EXISTS, "whole" },
    { "MoveFileExW replacing it",
        [](const Paths& p) {
            return MoveFileExW(p.other.c_str(), p.module.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
        },
        ERROR_ACCESS_DENIED, 0, "other" },
    { "MoveFileExW replacing its hard link",
        [](const Paths& p) { return MoveFileExW(p.other.c_str(), p.link.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE; },
        ERROR_ACCESS_DENIED, 0, "whole" },
    { "MoveFileExW away",
        [](const Paths& p) {
            return MoveFileExW(p.module.c_str(), p.fresh.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
        },
        ERROR_ACCESS_DENIED, 0, "gone" },
    { "CopyFileW onto it", [](const Paths& p) { return CopyFileW(p.other.c_str(), p.module.c_str(), FALSE) != FALSE; },
        ERROR_SHARING_VIOLATION, 0, "other" },
    { "CopyFileW onto it, bFailIfExists",
        [](const Paths& p) { return CopyFileW(p.other.c_str(), p.module.c_str(), TRUE) != FALSE; }, ERROR_FILE_EXISTS,
        ERROR_FILE_EXISTS, "whole" },
    { "CopyFileW from it", [](const Paths& p) { return CopyFileW(p.module.c_str(), p.fresh.c_str(), TRUE) != FALSE; }, 0,
        0, "whole" },
    { "_wfopen w", [](const Paths& p) { return stream(p.module, u"wb"); }, ERROR_SHARING_VIOLATION, 0, "empty" },
    { "_wfopen a", [](const Paths& p) { return stream(p.module, u"ab"); }, ERROR_SHARING_VIOLATION, 0, "whole" },
    { "_wfopen r+", [](const Paths& p) { return stream(p.module, u"r+b"); }, ERROR_SHARING_VIOLATION, 0, "whole" },
    { "_wfopen r", [](const Paths& p) { return stream(p.module, u"rb"); }, 0, 0, "whole" },
    { "fopen w",
        [](const Paths& p) {
            FILE* opened = fopen(ascii(p.module).c_str(), "w");
            if (opened)
                fclose(opened);
            return opened != nullptr;
        },
        ERROR_SHARING_VIOLATION, 0, "empty" },
};

enum class State { Loaded, Freed };

class ModuleFileRule : public ::testing::TestWithParam<std::tuple<FileCall, State>> {};

TEST_P(ModuleFileRule, RefusedWhileLoadedAllowedOnceFreed)
{
    const auto& [c, state] = GetParam();
    const std::string id = caseName(c.what) + (state == State::Loaded ? "Loaded" : "Freed");
    const Paths paths = layOut(id, TEST_MODULE_WINDOWS);
    const std::string image = contentsOf(hostOf(paths.module));
    HMODULE module = LoadLibraryW(paths.module.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    if (state == State::Freed) {
        ASSERT_TRUE(FreeLibrary(module));
    }

    SetLastError(99);
    const bool succeeded = c.call(paths);
    const DWORD expected = state == State::Loaded ? c.loadedError : c.freedError;
    if (expected == 0) {
        EXPECT_TRUE(succeeded) << GetLastError();
    } else {
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(GetLastError(), expected);
    }
    if (state == State::Loaded) {
        EXPECT_EQ(outcomeOf(paths, image), "whole");
        EXPECT_EQ(moduleOrigin(module), 2) << "the module still runs";
        EXPECT_TRUE(FreeLibrary(module));
    } else {
        EXPECT_EQ(outcomeOf(paths, image), c.freedOutcome);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, ModuleFileRule,
    ::testing::Combine(::testing::ValuesIn(kFileCalls), ::testing::Values(State::Loaded, State::Freed)),
    [](const auto& info) {
        return caseName(std::get<0>(info.param).what)
            + (std::get<1>(info.param) == State::Loaded ? "_Loaded" : "_Freed");
    });

// A module the host loader never unloads (as KAVREN.dll is linked) stays mapped after its
// last FreeLibrary: its file stays held, and loading it again finds the same library.
TEST(ModuleFileHeld, HoldsWhileTheHostLoaderKeepsTheLibrary)
{
    const Paths paths = layOut("Kept", TEST_MODULE_KEPT);
    const std::string image = contentsOf(hostOf(paths.module));
    HMODULE module = LoadLibraryW(paths.module.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    auto count = reinterpret_cast<int (*)()>(GetProcAddressW(module, u"ModuleCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(paths.module.c_str()), nullptr) << "freed";

    SetLastError(99);
    EXPECT_FALSE(create(paths.module, GENERIC_WRITE, 0, CREATE_ALWAYS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(paths.link.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(MoveFileExW(paths.other.c_str(), paths.module.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(readsTheImage(paths.module, FILE_SHARE_READ));
    EXPECT_EQ(outcomeOf(paths, image), "whole");

    module = LoadLibraryW(paths.module.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    count = reinterpret_cast<int (*)()>(GetProcAddressW(module, u"ModuleCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 2) << "the same library, never unloaded";
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(create(paths.module, GENERIC_WRITE, 0, TRUNCATE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(outcomeOf(paths, image), "whole");
}

// A module that failed to load holds nothing.
TEST(ModuleFileHeld, AFailedLoadHoldsNothing)
{
    const Paths paths = layOut("FailedLoad", TEST_MODULE_WINDOWS);
    std::ofstream(hostOf(paths.module), std::ios::binary | std::ios::trunc) << "this is not a module\n";
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(paths.module.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_TRUE(create(paths.module, GENERIC_WRITE, 0, CREATE_ALWAYS)) << GetLastError();
    EXPECT_TRUE(DeleteFileW(paths.module.c_str())) << GetLastError();
}

} // namespace module_file_test
