// Key limits: 255 characters a name, 512 levels below a root, the same for registry.reg
// and for RegCreateKeyExW.
#include <gtest/gtest.h>

#include "registry_test_root.h"
#include "case_name.h"

using regtest::Key;

namespace {

// "k\k\...\k", `count` names.
std::u16string levels(size_t count)
{
    std::u16string path;
    for (size_t i = 0; i < count; ++i)
        path += i ? u"\\k" : u"k";
    return path;
}

std::u16string longName(size_t length)
{
    return u"Long\\" + std::u16string(length, u'n');
}

// The paths here are ASCII: their UTF-8 is their bytes.
std::string ascii(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

class KeyLimits : public ::testing::Test {
protected:
    void SetUp() override { wince::debug::clear(); }
};

struct LimitCase {
    const char* what;
    std::u16string path;        // below HKEY_LOCAL_MACHINE
    const char16_t* fileReport; // why its header is a bad line; null when the file loads
    LONG created;               // what RegCreateKeyExW gives
};
void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << caseName(c.what);
}

std::vector<LimitCase> limitCases()
{
    const char16_t* deep = u"the key path is deeper than 512 levels";
    const char16_t* wide = u"a key name is longer than 255 characters";
    return {
        { "512 levels", levels(512), nullptr, ERROR_SUCCESS },
        { "513 levels", levels(513), deep, ERROR_INVALID_PARAMETER },
        { "255-character name", longName(255), nullptr, ERROR_SUCCESS },
        { "256-character name", longName(256), wide, ERROR_INVALID_PARAMETER },
        { "1 MB name", longName(1 << 20), wide, ERROR_INVALID_PARAMETER },
    };
}

class KeyLimit : public KeyLimits, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(KeyLimit, TheFileAndRegCreateKeyExWAgree)
{
    const LimitCase& c = GetParam();
    const std::string header = "[HKEY_LOCAL_MACHINE\\" + ascii(c.path) + "]\n";

    // From registry.reg: the key and its value, or the header named as the bad line.
    regtest::useRegistryFile("REGEDIT4\n\n" + header + "\"v\"=dword:00000007\n");
    Key read;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.path.c_str(), 0, 0, read.out());
    if (c.fileReport) {
        EXPECT_EQ(opened, ERROR_BADDB);
        EXPECT_TRUE(regtest::debugChannelHas(u"wince: registry.reg line 3: " + std::u16string(c.fileReport)
                                             + u"; registry calls fail with ERROR_BADDB"));
    } else {
        ASSERT_EQ(opened, ERROR_SUCCESS);
        DWORD value = 0, cb = sizeof value;
        EXPECT_EQ(RegQueryValueExW(read, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &cb), ERROR_SUCCESS);
        EXPECT_EQ(value, 7u);
    }
    read.reset();

    // From RegCreateKeyExW on a registry that does not hold it.
    regtest::useRegistryFile("REGEDIT4\n");
    Key created;
    DWORD disposition = 0;
    SetLastError(4321);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, c.path.c_str(), 0, nullptr, 0, 0, nullptr, created.out(), &disposition),
              c.created);
    EXPECT_EQ(GetLastError(), 4321u);
    if (c.created == ERROR_SUCCESS) {
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
        EXPECT_NE(regtest::registryFileText().find(header), std::string::npos);
        created.reset();
        wince::registry::reload();
        Key again;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.path.c_str(), 0, 0, again.out()), ERROR_SUCCESS)
            << "what was written reads back";
    } else {
        EXPECT_EQ(created.get(), nullptr);
        EXPECT_TRUE(regtest::registryFileText() == "REGEDIT4\n") << "no key of the path is made";
        DWORD subkeys = 99;
        ASSERT_EQ(RegQueryInfoKeyW(HKEY_LOCAL_MACHINE, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(subkeys, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, KeyLimit, ::testing::ValuesIn(limitCases()), ::testing::PrintToStringParamName());

TEST_F(KeyLimits, LevelsCountFromTheRootWhenCreatingBelowAnOpenedKey)
{
    regtest::useRegistryFile("REGEDIT4\n");
    Key deep;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, levels(500).c_str(), 0, nullptr, 0, 0, nullptr, deep.out(), nullptr),
              ERROR_SUCCESS);
    const std::string before = regtest::registryFileText();
    Key below;
    EXPECT_EQ(RegCreateKeyExW(deep, levels(13).c_str(), 0, nullptr, 0, 0, nullptr, below.out(), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(regtest::registryFileText() == before) << "no key of the path is made";
    EXPECT_EQ(RegCreateKeyExW(deep, levels(12).c_str(), 0, nullptr, 0, 0, nullptr, below.out(), nullptr), ERROR_SUCCESS);
    Key deepest;
    EXPECT_EQ(RegCreateKeyExW(below, u"", 0, nullptr, 0, 0, nullptr, deepest.out(), nullptr), ERROR_SUCCESS)
        << "the key itself is no level more";
}

// A key nested far beyond the limit and a syntax error after it: the header is the bad
// line, and the registry fails cleanly rather than the program.
TEST_F(KeyLimits, AKeyNested250000LevelsBeforeASyntaxError)
{
    regtest::useRegistryFile("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + ascii(levels(250000)) + "]\n\"v\"=junk\n");
    Key key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"k", 0, 0, key.out()), ERROR_BADDB);
    EXPECT_TRUE(regtest::debugChannelHas(
        u"wince: registry.reg line 3: the key path is deeper than 512 levels; registry calls fail with ERROR_BADDB"));
}

} // namespace
