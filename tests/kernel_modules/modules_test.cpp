// LoadLibraryW and friends: search order, formats, references, exports, coredll.
#include <windows.h>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <wince/fault.h>

#include "core_exports.h"
#include "modules_test_root.h"
#include "case_name.h"

namespace {

using ModuleFunction = int (*)();

int callExport(HMODULE module, LPCWSTR name)
{
    // The cast fits because the exports called this way, ModuleOrigin and ModuleCount, take
    // nothing and return int. A missing export gives -1, which cannot be mistaken for an origin (1
    // or 2) or for a call count, which starts at 1.
    auto entry = reinterpret_cast<ModuleFunction>(GetProcAddressW(module, name));
    return entry ? entry() : -1;
}

std::string narrow(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

class Modules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Injected faults and debug text outlive a single test, so both are cleared first. A later
        // search of the debug text can then match only what the running test caused.
        wince::fault::clear();
        wince::debug::clear();
    }
    // An assertion can end a test before its injected fault was used up; clearing here keeps that
    // fault from reaching whatever runs next.
    void TearDown() override { wince::fault::clear(); }
};

// The error is compared only in rows whose origin is 0; rows that load a module carry 0 there as a
// filler.
struct SearchCase {
    const char16_t* name;
    int origin; // 1: the program's folder, 2: \Windows, 0: failure
    DWORD error;
};

// PrintToStringParamName builds the test's name from this text, and gtest wants names that are
// unique within the suite, so two rows must not print alike.
void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << caseName(c.name);
}

class Search : public Modules, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Search, FindsTheRightFileOrFails)
{
    const SearchCase& c = GetParam();
    // Cleared so that the error compared below must come from this load and not from an earlier
    // call.
    SetLastError(0);
    HMODULE module = LoadLibraryW(c.name);
    // A failing row ends here: no module was loaded, so there is nothing to call or free.
    if (c.origin == 0) {
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        return;
    }
    ASSERT_NE(module, nullptr) << GetLastError();
    // The handle does not tell which file was chosen, and both copies of Shared.dll export the
    // same names. Only the module's own answer separates the program's folder (1) from \Windows
    // (2).
    EXPECT_EQ(callExport(module, u"ModuleOrigin"), c.origin);
    EXPECT_TRUE(FreeLibrary(module));
}

// Shared.dll lies in both folders and a bare name gives 1, so the program's folder is searched
// before \Windows. Case is ignored and a missing .dll is added. Folder.dll exists, but as a
// folder, and counts as not found, while Text.dll and Program.dll are found and then refused for
// their format. outside.dll really exists beside fs, so its row shows that .. cannot climb out of
// the device.
INSTANTIATE_TEST_SUITE_P(
    Names, Search,
    ::testing::Values(SearchCase { u"Shared.dll", 1, 0 }, SearchCase { u"shared.DLL", 1, 0 },
                      SearchCase { u"Shared", 1, 0 }, SearchCase { u"OnlyWin.dll", 2, 0 },
                      SearchCase { u"\\Windows\\Shared.dll", 2, 0 }, SearchCase { u"\\WINDOWS\\shared.dll", 2, 0 },
                      SearchCase { u"\\My Flash Disk\\App\\Shared.dll", 1, 0 },
                      SearchCase { u"\\MY FLASH DISK\\APP\\SHARED", 1, 0 },
                      SearchCase { u"Missing.dll", 0, ERROR_MOD_NOT_FOUND },
                      SearchCase { u"\\Windows\\Missing.dll", 0, ERROR_MOD_NOT_FOUND },
                      SearchCase { u"Folder.dll", 0, ERROR_MOD_NOT_FOUND },
                      SearchCase { u"\\..\\outside.dll", 0, ERROR_MOD_NOT_FOUND },
                      SearchCase { u"Text.dll", 0, ERROR_BAD_EXE_FORMAT },
                      SearchCase { u"Program.dll", 0, ERROR_BAD_EXE_FORMAT },
                      SearchCase { u"", 0, ERROR_MOD_NOT_FOUND }, SearchCase { nullptr, 0, ERROR_INVALID_PARAMETER }),
    ::testing::PrintToStringParamName());

TEST_F(Modules, SameModuleTwiceSharesOneHandleAndCountsReferences)
{
    HMODULE first = LoadLibraryW(u"Shared.dll");
    ASSERT_NE(first, nullptr);
    // A full path in another case leads to the same file, so this must add a reference to the
    // loaded module instead of loading it again.
    HMODULE second = LoadLibraryW(u"\\my flash disk\\app\\SHARED.DLL");
    EXPECT_EQ(second, first);
    // The counter is a static inside the module. Running on through 1, 2 and 3 shows one image in
    // memory throughout, and the 1 after the reload further down shows a fresh one.
    EXPECT_EQ(callExport(first, u"ModuleCount"), 1);
    EXPECT_EQ(callExport(first, u"ModuleCount"), 2);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(callExport(first, u"ModuleCount"), 3) << "one reference left: still loaded";
    // dlopen knows nothing of CE paths, so it needs the file's place on the host. With RTLD_NOLOAD
    // it only reports an object that is already resident, which makes null the proof of a real
    // unload.
    const std::string host = (modtest::root() / "fs" / "My Flash Disk" / "App" / "Shared.dll").string();
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded with the last reference";

    // The stale handle fails everywhere; it is never given out again.
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetProcAddressW(first, u"ModuleCount"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    WCHAR path[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(first, path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    HMODULE again = LoadLibraryW(u"Shared.dll");
    ASSERT_NE(again, nullptr);
    // The same file is loaded again, yet the handle must differ; otherwise the stale one kept by a
    // caller would start to work again.
    EXPECT_NE(again, first);
    EXPECT_EQ(callExport(again, u"ModuleCount"), 1) << "loaded anew";
    EXPECT_TRUE(FreeLibrary(again));
}

TEST_F(Modules, HandleValuesAreNeverReused)
{
    // Each round takes the only reference and gives it back, so the module is unloaded and every
    // load needs a new handle. insert() reports false in second as soon as a value turns up twice.
    std::set<HMODULE> seen;
    for (int i = 0; i < 20; ++i) {
        HMODULE module = LoadLibraryW(u"OnlyWin.dll");
        ASSERT_NE(module, nullptr);
        EXPECT_TRUE(seen.insert(module).second);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST_F(Modules, ExportsAreTheModulesOwn)
{
    HMODULE module = LoadLibraryW(u"Shared.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "ModuleOrigin"), nullptr);
    // The narrow and the wide lookup must lead to the same address, not merely both succeed.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "ModuleOrigin")),
              reinterpret_cast<void*>(GetProcAddressW(module, u"ModuleOrigin")));

    struct Missing {
        const char16_t* name;
        DWORD error;
    } missing[] = {
        { u"NoSuchExport", ERROR_PROC_NOT_FOUND },
        { u"moduleorigin", ERROR_PROC_NOT_FOUND }, // names are case-sensitive
        { u"malloc", ERROR_PROC_NOT_FOUND }, // a dependency's export is not the module's
        { u"Modul\u00e9", ERROR_PROC_NOT_FOUND },
    };
    for (const auto& m : missing) {
        // Reset in each round, since all four rows expect the same error and one left from the
        // previous row would satisfy the check.
        SetLastError(0);
        EXPECT_EQ(GetProcAddressW(module, m.name), nullptr) << narrow(m.name);
        EXPECT_EQ(GetLastError(), m.error) << narrow(m.name);
    }
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    // By Windows convention a name pointer whose value fits in 16 bits is an ordinal, not an
    // address. The 5 must be recognised before anything reads through it, and the request is
    // refused with its own error and a debug line.
    EXPECT_EQ(GetProcAddressW(module, reinterpret_cast<LPCWSTR>(uintptr_t { 5 })), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(wince::debug::text().find(u"ordinals are not supported") != std::u16string::npos);

    // The program's handle is valid and the test program does define main, but that does not make
    // it an export that can be looked up.
    EXPECT_EQ(GetProcAddressW(GetModuleHandleW(nullptr), u"main"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(module));
}

// Only the address matters: the lookups below are compared with it, and the function is not
// called.
void testCoreEntry()
{
}

TEST_F(Modules, CoreDllIsAPseudoModuleOverTheExportTable)
{
    wince::kernel::registerCoreExport("TestCoreEntry", &testCoreEntry);
    HMODULE core = LoadLibraryW(u"coredll.dll");
    ASSERT_NE(core, nullptr);
    // None of these spellings can be served from a file, as the test root copies no coredll.dll
    // into \Windows. Each must be recognised by name, whatever its case and with or without the
    // folder or the extension.
    for (const char16_t* name : { u"COREDLL", u"CoreDll.Dll", u"\\Windows\\coredll.dll", u"\\WINDOWS\\COREDLL" })
        EXPECT_EQ(LoadLibraryW(name), core) << narrow(name);
    EXPECT_EQ(GetModuleHandleW(u"coredll"), core);

    EXPECT_EQ(GetProcAddressW(core, u"TestCoreEntry"), &testCoreEntry);
    EXPECT_EQ(GetProcAddress(core, "TestCoreEntry"), &testCoreEntry);
    EXPECT_EQ(GetProcAddressW(core, u"NotACoreExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    // Hiding affects the lookup but does not forget the entry: restoreCoreExports() brings back
    // the same address without a second registration.
    wince::kernel::hideCoreExport("TestCoreEntry");
    SetLastError(0);
    EXPECT_EQ(GetProcAddressW(core, u"TestCoreEntry"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    wince::kernel::restoreCoreExports();
    EXPECT_EQ(GetProcAddressW(core, u"TestCoreEntry"), &testCoreEntry);

    // Always loaded: freeing it changes nothing.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(FreeLibrary(core));
    // Five LoadLibraryW calls above were answered by six FreeLibrary calls, so an ordinary
    // reference count would have run out by now.
    EXPECT_EQ(GetProcAddressW(core, u"TestCoreEntry"), &testCoreEntry);
    WCHAR path[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(core, path, MAX_PATH), 20u);
    EXPECT_EQ(std::u16string(path), u"\\Windows\\coredll.dll");
}

// The size counts the terminator and the result does not, so a truncated path gives size - 1: a
// size of 26 yields 25 characters.
struct FileNameCase {
    DWORD size;
    DWORD result;
    const char16_t* text;
    DWORD error; // the last error afterwards (set to 99 before the call)
};

void PrintTo(const FileNameCase& c, std::ostream* out)
{
    *out << "nSize" << c.size;
}

class FileName : public Modules, public ::testing::WithParamInterface<FileNameCase> {};

// The program's path is 26 characters long.
TEST_P(FileName, TruncationKeepsTheTerminator)
{
    const FileNameCase& c = GetParam();
    WCHAR buffer[64];
    // The filler shows whether the call touched the buffer at all, which matters for size 0.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // A value that no row expects from a failure: finding 99 afterwards shows that a successful
    // call leaves the last error alone.
    SetLastError(99);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, c.size), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    // A size of 0 leaves no room even for a terminator, so nothing may be written and the buffer
    // cannot be read as a string.
    if (c.size > 0)
        EXPECT_EQ(std::u16string(buffer), c.text);
    else
        EXPECT_EQ(buffer[0], u'#');
}

// The rows sit around the boundary. 26 characters and the terminator just fit in 27; with 26 the
// last character is dropped and the error is set; with 1 only the terminator is written, so the
// result is 0 although the buffer holds a valid empty string.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FileName,
    ::testing::Values(FileNameCase { 64, 26, u"\\My Flash Disk\\App\\App.exe", 99 },
                      FileNameCase { 27, 26, u"\\My Flash Disk\\App\\App.exe", 99 },
                      FileNameCase { 26, 25, u"\\My Flash Disk\\App\\App.ex", ERROR_INSUFFICIENT_BUFFER },
                      FileNameCase { 2, 1, u"\\", ERROR_INSUFFICIENT_BUFFER },
                      FileNameCase { 1, 0, u"", ERROR_INSUFFICIENT_BUFFER },
                      FileNameCase { 0, 0, u"", ERROR_INSUFFICIENT_BUFFER }),
    ::testing::PrintToStringParamName());

TEST_F(Modules, FileNameOfAModuleIsItsCePathAsOnDisk)
{
    // Asked for in lower case and without extension, so the path compared below has to come from
    // the file found and not from the name passed in.
    HMODULE module = LoadLibraryW(u"shared");
    ASSERT_NE(module, nullptr);
    WCHAR path[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(module, path, MAX_PATH), 29u);
    EXPECT_EQ(std::u16string(path), u"\\My Flash Disk\\App\\Shared.dll");
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Modules, ModuleHandlesByNameTakeNoReference)
{
    HMODULE program = GetModuleHandleW(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(GetModuleHandleW(u"App.exe"), program);
    EXPECT_EQ(GetModuleHandleW(u"\\my flash disk\\app\\APP.EXE"), program);
    EXPECT_TRUE(FreeLibrary(program)) << "the program stays loaded";
    EXPECT_EQ(GetModuleHandleW(nullptr), program);

    SetLastError(0);
    // Shared.dll is on disk but not loaded. A lookup by name must not load it, so it fails.
    EXPECT_EQ(GetModuleHandleW(u"Shared.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    HMODULE module = LoadLibraryW(u"Shared.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandleW(u"SHARED"), module);
    EXPECT_EQ(GetModuleHandleW(u"\\My Flash Disk\\App\\Shared.dll"), module);
    EXPECT_EQ(GetModuleHandleW(u"\\Windows\\Shared.dll"), nullptr) << "another file of the same name";
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(u"Shared.dll"), nullptr) << "one FreeLibrary undid the one LoadLibraryW";
}

TEST_F(Modules, LoadLibraryExWOnlyInItsPlainForm)
{
    // With no flags it searches as LoadLibraryW does: the bare name is not in the program's folder
    // and is found in \Windows, hence origin 2.
    HMODULE module = LoadLibraryExW(u"OnlyWin.dll", nullptr, 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(callExport(module, u"ModuleOrigin"), 2);
    EXPECT_TRUE(FreeLibrary(module));
    // An unsupported flag is refused and reported, not ignored; ignoring it would run the code of
    // a module that the caller wanted only as data.
    EXPECT_EQ(LoadLibraryExW(u"OnlyWin.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(wince::debug::text().find(u"LoadLibraryExW: only") != std::u16string::npos);
}

// Ties the name under which a fault is set to a function that makes that very call. The function
// runs twice, once with the fault and once without, and must leave the reference count of
// Shared.dll as it found it both times.
struct ModuleFault {
    const char* call;
    bool (*fails)(HMODULE loaded); // true when the call returned its failure value
};

void PrintTo(const ModuleFault& c, std::ostream* out)
{
    *out << c.call;
}

class ModuleFaults : public Modules, public ::testing::WithParamInterface<ModuleFault> {};

TEST_P(ModuleFaults, InjectedErrorReachesTheCaller)
{
    // Loaded before the fault is set; in the LoadLibraryW row this load would otherwise use it up.
    HMODULE loaded = LoadLibraryW(u"Shared.dll");
    ASSERT_NE(loaded, nullptr);
    wince::fault::set(GetParam().call, 0, ERROR_OUTOFMEMORY, 1);
    SetLastError(0);
    EXPECT_TRUE(GetParam().fails(loaded));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OUTOFMEMORY));
    // The same call again must now succeed, which shows that the fault was spent and that the
    // failure left nothing broken behind.
    EXPECT_FALSE(GetParam().fails(loaded)) << "the fault was for one call";
    EXPECT_TRUE(FreeLibrary(loaded));
}

INSTANTIATE_TEST_SUITE_P(
    EveryCall, ModuleFaults,
    ::testing::Values(
        ModuleFault { "LoadLibraryW", [](HMODULE) {
                         // When the load succeeds the module is freed at once. When the fault
                         // strikes, m is null and the || skips FreeLibrary, so the last error
                         // stays the injected one.
                         HMODULE m = LoadLibraryW(u"OnlyWin.dll");
                         return m == nullptr || !FreeLibrary(m); } },
        ModuleFault { "LoadLibraryExW", [](HMODULE) {
                         HMODULE m = LoadLibraryExW(u"OnlyWin.dll", nullptr, 0);
                         return m == nullptr || !FreeLibrary(m); } },
        ModuleFault { "GetProcAddressW", [](HMODULE m) { return GetProcAddressW(m, u"ModuleOrigin") == nullptr; } },
        ModuleFault { "GetProcAddress", [](HMODULE m) { return GetProcAddress(m, "ModuleOrigin") == nullptr; } },
        ModuleFault { "FreeLibrary", [](HMODULE m) {
                         // Balanced by a load when it succeeds.
                         LoadLibraryW(u"Shared.dll");
                         // The extra load brings the count to 2. Without a fault this call takes
                         // it back to 1; with the fault it stays at 2 and the retry below lowers
                         // it. The test reads the last error only after that retry, so a
                         // successful FreeLibrary must not overwrite it.
                         bool freed = FreeLibrary(m);
                         if (!freed)
                             FreeLibrary(m);
                         return !freed; } },
        ModuleFault { "GetModuleFileNameW", [](HMODULE m) { WCHAR p[MAX_PATH]; return GetModuleFileNameW(m, p, MAX_PATH) == 0; } },
        ModuleFault { "GetModuleHandleW", [](HMODULE) { return GetModuleHandleW(u"Shared.dll") == nullptr; } }),
    ::testing::PrintToStringParamName());

TEST_F(Modules, ThreadsLoadAndFreeConcurrently)
{
    // This reference keeps Shared.dll loaded throughout, so each thread must get this same handle.
    // OnlyWin.dll has no such holder and can be unloaded and loaded again while the threads run.
    HMODULE held = LoadLibraryW(u"Shared.dll");
    ASSERT_NE(held, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([held] {
            for (int i = 0; i < 25; ++i) {
                // Odd rounds take Shared.dll and even ones OnlyWin.dll: 12 and 13 of the 25.
                HMODULE module = LoadLibraryW(i % 2 ? u"Shared.dll" : u"OnlyWin.dll");
                // A failed ASSERT returns from the lambda only, so it ends this thread's loop and
                // not the test.
                ASSERT_NE(module, nullptr);
                if (i % 2) {
                    EXPECT_EQ(module, held);
                }
                EXPECT_NE(GetProcAddressW(module, u"ModuleOrigin"), nullptr);
                EXPECT_TRUE(FreeLibrary(module));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(callExport(held, u"ModuleOrigin"), 1);
    EXPECT_TRUE(FreeLibrary(held));
    // Four threads made 48 balanced loads and frees of Shared.dll. If one count had been lost in a
    // race, the module would still be found here, or would have gone before the last FreeLibrary.
    EXPECT_EQ(GetModuleHandleW(u"Shared.dll"), nullptr);
}

} // namespace
