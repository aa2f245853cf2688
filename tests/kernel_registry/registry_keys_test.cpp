// Keys: opening, creating, deleting, enumerating, handles, threads and injected faults.
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <wince/fault.h>

#include "registry_test_root.h"
#include "case_name.h"

using regtest::Key;

namespace {

constexpr std::string_view kTree = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Information]
"Hardware"="FARLIN_A6110"

[HKEY_LOCAL_MACHINE\Information\Sub]
"Level"=dword:00000002

[HKEY_LOCAL_MACHINE\Information\Sub\Deeper]

[HKEY_LOCAL_MACHINE\Software\beta]
[HKEY_LOCAL_MACHINE\Software\Alpha]
[HKEY_LOCAL_MACHINE\Software\Gamma]
"LongerValueName"=hex:01,02,03,04,05,06
"x"=dword:00000001

[HKEY_CURRENT_USER\Settings]
)";

class RegistryKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        wince::fault::clear();
        regtest::useRegistryFile(kTree);
    }
    void TearDown() override { wince::fault::clear(); }
};

struct OpenCase {
    const char16_t* subkey;
    LONG expected;
};
void PrintTo(const OpenCase& c, std::ostream* out)
{
    *out << caseName(c.subkey);
}

class OpenKey : public RegistryKeys, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenKey, ResultAndHandle)
{
    const OpenCase& c = GetParam();
    HKEY key = reinterpret_cast<HKEY>(uintptr_t { 1 });
    SetLastError(4242);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.subkey, 0, KEY_READ, &key), c.expected);
    EXPECT_EQ(GetLastError(), 4242u);
    if (c.expected == ERROR_SUCCESS) {
        EXPECT_NE(key, nullptr);
        EXPECT_NE(key, HKEY_LOCAL_MACHINE) << "a new handle even for the key itself";
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    } else {
        EXPECT_EQ(key, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, OpenKey,
                         ::testing::Values(OpenCase { u"Information", ERROR_SUCCESS },
                                           OpenCase { u"INFORMATION", ERROR_SUCCESS },
                                           OpenCase { u"information\\sub\\DEEPER", ERROR_SUCCESS },
                                           OpenCase { u"Information\\", ERROR_SUCCESS },
                                           OpenCase { nullptr, ERROR_SUCCESS },
                                           OpenCase { u"", ERROR_SUCCESS },
                                           OpenCase { u"Missing", ERROR_FILE_NOT_FOUND },
                                           OpenCase { u"Information\\Missing", ERROR_FILE_NOT_FOUND },
                                           OpenCase { u"Information\\Hardware", ERROR_FILE_NOT_FOUND },
                                           OpenCase { u"\\Information", ERROR_BAD_PATHNAME },
                                           OpenCase { u"Information\\\\Sub", ERROR_BAD_PATHNAME }),
                         ::testing::PrintToStringParamName());

TEST_F(RegistryKeys, OpenRelativeToAnOpenedKeyAndReopen)
{
    Key information, sub, again;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, information.out()), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(information, u"Sub", 0, 0, sub.out()), ERROR_SUCCESS);
    DWORD level = 0, cb = sizeof level;
    EXPECT_EQ(RegQueryValueExW(sub, u"Level", nullptr, nullptr, reinterpret_cast<BYTE*>(&level), &cb), ERROR_SUCCESS);
    EXPECT_EQ(level, 2u);
    ASSERT_EQ(RegOpenKeyExW(sub, nullptr, 0, 0, again.out()), ERROR_SUCCESS);
    EXPECT_NE(again.get(), sub.get());
    EXPECT_EQ(RegQueryValueExW(again, u"Level", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryKeys, HandlesAreNeverReusedAndClosedHandlesAreInvalid)
{
    std::set<HKEY> seen;
    for (int i = 0; i < 100; ++i) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, &key), ERROR_SUCCESS);
        EXPECT_TRUE(seen.insert(key).second);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegFlushKey(key), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS) << "closing a root does nothing";
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    Key still;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, still.out()), ERROR_SUCCESS);
}

TEST_F(RegistryKeys, CreateMakesEveryMissingKeyAndReportsDisposition)
{
    Key created;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Maker\\App\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, created.out(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    Key middle;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\maker", 0, 0, middle.out()), ERROR_SUCCESS);

    Key again;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\MAKER\\APP\\SETTINGS", 0, nullptr, 0, 0, nullptr,
                              again.out(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    Key self;
    ASSERT_EQ(RegCreateKeyExW(again, u"", 0, nullptr, 0, 0, nullptr, self.out(), &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

    // The new keys are in the file at once, spelled as first created.
    EXPECT_NE(regtest::registryFileText().find("[HKEY_LOCAL_MACHINE\\Software\\Maker\\App\\Settings]\n"), std::string::npos);
}

TEST_F(RegistryKeys, CreateRejectsWhatItCannotKeep)
{
    Key key;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Volatile", 0, nullptr, REG_OPTION_VOLATILE, 0, nullptr, key.out(),
                              &disposition),
              ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(regtest::debugChannelHas(u"volatile keys are not supported"));
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, nullptr, 0, 0, nullptr, key.out(), &disposition),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Lead", 0, nullptr, 0, 0, nullptr, key.out(), &disposition),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"X", 0, nullptr, 0, 0, nullptr, nullptr, &disposition),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Volatile", 0, 0, key.out()), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeys, DeleteRemovesTheWholeSubtreeAndStalesItsHandles)
{
    Key information, deeper;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, information.out()), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(information, u"Sub\\Deeper", 0, 0, deeper.out()), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(information, u"sub"), ERROR_SUCCESS);

    Key probe;
    EXPECT_EQ(RegOpenKeyExW(information, u"Sub", 0, 0, probe.out()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(information, u"Sub\\Deeper", 0, 0, probe.out()), ERROR_FILE_NOT_FOUND);
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExW(deeper, u"x", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
    const BYTE one = 1;
    EXPECT_EQ(RegSetValueExW(deeper, u"x", 0, REG_BINARY, &one, 1), ERROR_KEY_DELETED);

    // A key made again under the same name is a new key; the old handle stays stale.
    Key remade;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(information, u"Sub\\Deeper", 0, nullptr, 0, 0, nullptr, remade.out(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(RegQueryValueExW(deeper, u"x", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(deeper.get()), ERROR_SUCCESS) << "a deleted key's handle still closes";
    EXPECT_EQ(RegCloseKey(deeper.get()), ERROR_INVALID_HANDLE);

    EXPECT_EQ(regtest::registryFileText().find("Level"), std::string::npos);
}

TEST_F(RegistryKeys, DeleteKeyEdgeCases)
{
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED) << "a root cannot be deleted";
    Key settings;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Settings", 0, 0, settings.out()), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(settings, u""), ERROR_SUCCESS) << "an empty name deletes the key itself";
    EXPECT_EQ(RegFlushKey(settings), ERROR_KEY_DELETED);
    Key probe;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Settings", 0, 0, probe.out()), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeys, EnumKeysInCaseInsensitiveOrder)
{
    Key software;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, software.out()), ERROR_SUCCESS);
    const std::vector<std::u16string> expected = { u"Alpha", u"beta", u"Gamma" };
    for (DWORD i = 0; i < expected.size(); ++i) {
        WCHAR name[16];
        DWORD cch = 16;
        FILETIME written { 1, 1 };
        ASSERT_EQ(RegEnumKeyExW(software, i, name, &cch, nullptr, nullptr, nullptr, &written), ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(name), expected[i]);
        EXPECT_EQ(cch, expected[i].size());
        EXPECT_EQ(written.dwLowDateTime, 0u);
    }
    WCHAR name[16];
    DWORD cch = 16;
    EXPECT_EQ(RegEnumKeyExW(software, 3, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // "Alpha" needs 6 characters with its terminator.
    cch = 5;
    EXPECT_EQ(RegEnumKeyExW(software, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(cch, 5u);
    cch = 6;
    WCHAR className[4] = { u'x' };
    DWORD cchClass = 4;
    EXPECT_EQ(RegEnumKeyExW(software, 0, name, &cch, nullptr, className, &cchClass, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(cchClass, 0u);
    EXPECT_EQ(className[0], 0);
    EXPECT_EQ(RegEnumKeyExW(software, 0, nullptr, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryKeys, QueryInfoGivesCountsAndLongestNames)
{
    Key software, gamma;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, software.out()), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(software, u"Gamma", 0, 0, gamma.out()), ERROR_SUCCESS);
    DWORD subkeys = 99, maxSubkey = 99, maxClass = 99, values = 99, maxName = 99, maxData = 99, security = 99;
    ASSERT_EQ(RegQueryInfoKeyW(software, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, &maxClass, &values, &maxName,
                               &maxData, &security, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 3u);
    EXPECT_EQ(maxSubkey, 5u);
    EXPECT_EQ(maxClass, 0u);
    EXPECT_EQ(values, 0u);
    EXPECT_EQ(maxName, 0u);
    EXPECT_EQ(maxData, 0u);
    ASSERT_EQ(RegQueryInfoKeyW(gamma, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values, &maxName,
                               &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 15u);
    EXPECT_EQ(maxData, 6u);
    DWORD reserved = 0;
    EXPECT_EQ(RegQueryInfoKeyW(gamma, nullptr, nullptr, &reserved, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
}

// Every registry call can be made to fail; the code comes back as the result and the
// last error is left alone.
struct FaultCase {
    const char* call;
    LONG (*run)(HKEY information);
};

const FaultCase kFaultCases[] = {
    { "RegOpenKeyExW", [](HKEY) { Key k; return RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, k.out()); } },
    { "RegCreateKeyExW", [](HKEY) { Key k; return RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"New", 0, nullptr, 0, 0, nullptr, k.out(), nullptr); } },
    { "RegQueryValueExW", [](HKEY k) { DWORD cb = 0; return RegQueryValueExW(k, u"Hardware", nullptr, nullptr, nullptr, &cb); } },
    { "RegSetValueExW", [](HKEY k) { const BYTE b = 1; return RegSetValueExW(k, u"b", 0, REG_BINARY, &b, 1); } },
    { "RegDeleteValueW", [](HKEY k) { return RegDeleteValueW(k, u"Hardware"); } },
    { "RegDeleteKeyW", [](HKEY k) { return RegDeleteKeyW(k, u"Sub"); } },
    { "RegEnumKeyExW", [](HKEY k) { WCHAR n[8]; DWORD c = 8; return RegEnumKeyExW(k, 0, n, &c, nullptr, nullptr, nullptr, nullptr); } },
    { "RegEnumValueW", [](HKEY k) { WCHAR n[16]; DWORD c = 16; return RegEnumValueW(k, 0, n, &c, nullptr, nullptr, nullptr, nullptr); } },
    { "RegQueryInfoKeyW", [](HKEY k) { DWORD n = 0; return RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); } },
    { "RegFlushKey", [](HKEY k) { return RegFlushKey(k); } },
    { "RegCloseKey", [](HKEY) { return RegCloseKey(HKEY_LOCAL_MACHINE); } },
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.call;
}

class RegistryFaults : public RegistryKeys, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RegistryFaults, InjectedErrorIsTheResult)
{
    Key information;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, information.out()), ERROR_SUCCESS);
    const std::string before = regtest::registryFileText();
    wince::fault::set(GetParam().call, 0, ERROR_OUTOFMEMORY, 1);
    SetLastError(31337);
    EXPECT_EQ(GetParam().run(information), ERROR_OUTOFMEMORY);
    EXPECT_EQ(GetLastError(), 31337u);
    EXPECT_EQ(regtest::registryFileText(), before) << "a failed call changes nothing";
    EXPECT_EQ(GetParam().run(information), ERROR_SUCCESS) << "the fault was for one call";
}

INSTANTIATE_TEST_SUITE_P(EveryCall, RegistryFaults, ::testing::ValuesIn(kFaultCases),
                         ::testing::PrintToStringParamName());

TEST_F(RegistryKeys, ThreadsReadAndWriteConcurrently)
{
    constexpr int kThreads = 4, kRounds = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            Key key;
            std::u16string path = u"Software\\Thread" + std::u16string(1, static_cast<char16_t>(u'0' + t));
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, key.out(), nullptr),
                      ERROR_SUCCESS);
            for (DWORD round = 0; round < kRounds; ++round) {
                ASSERT_EQ(RegSetValueExW(key, u"Round", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&round), 4), ERROR_SUCCESS);
                DWORD read = 0, cb = 4;
                ASSERT_EQ(RegQueryValueExW(key, u"Round", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &cb), ERROR_SUCCESS);
                ASSERT_EQ(read, round);
                Key info;
                ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, info.out()), ERROR_SUCCESS);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Every thread's last write is in the file.
    wince::registry::reload();
    for (int t = 0; t < kThreads; ++t) {
        Key key;
        std::u16string path = u"Software\\Thread" + std::u16string(1, static_cast<char16_t>(u'0' + t));
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, key.out()), ERROR_SUCCESS);
        DWORD read = 0, cb = 4;
        ASSERT_EQ(RegQueryValueExW(key, u"Round", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &cb), ERROR_SUCCESS);
        EXPECT_EQ(read, static_cast<DWORD>(kRounds - 1));
    }
}

} // namespace
