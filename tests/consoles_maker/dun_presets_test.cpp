// The dial-up page's presets: the six sets of strings, and the login and access point
// they take from the device's registry, each only in its own form.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DunPresets.h"

namespace {

std::u16string text(const WCHAR* field)
{
    return std::u16string(field);
}

struct PresetCase {
    int number;
    std::u16string dialNumber;
    bool logsIn;
    std::u16string initCommand;
};

TEST(SorvaneDunPresets, TheSixPresetsWithTheirLoginAndAccessPoint)
{
    const DunPresetSettings settings { u"QXZW", u"apn.example" };
    const PresetCase cases[] = {
        { 1, u"*99***1#", false, u"+CGDCONT=1,\"IP\",\"CMNET\"" },
        { 2, u"*99#", false, u"+CGDCONT=1,\"IP\",\"" },
        { 3, u"*99***1#", true, u"+CGDCONT=1,\"IP\",\"apn.example\"" },
        { 4, u"#777", true, u"+CGDCONT=1,\"IP\",\"" },
        { 5, u"#777", true, u"+CGDCONT=1,\"IP\",\"" },
        { 6, u"#777", true, u"+CGDCONT=1,\"IP\",\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        KAVREN_DUN_PARAMS params;
        std::memset(&params, 0x5A, sizeof(params));
        ASSERT_TRUE(BuildDunPreset(c.number, settings, params));
        EXPECT_EQ(text(params.dialNumber), c.dialNumber);
        EXPECT_EQ(text(params.userName), c.logsIn ? u"QXZW" : u"");
        EXPECT_EQ(text(params.password), c.logsIn ? u"QXZW" : u"");
        EXPECT_EQ(text(params.reserved), u"");
        EXPECT_EQ(text(params.initCommand), c.initCommand);
        // Zeroed beyond the text.
        EXPECT_EQ(params.initCommand[KAVREN_DUN_TEXT_CHARS - 1], 0);
    }
}

TEST(SorvaneDunPresets, NumbersOutsideOneToSixBuildNothing)
{
    for (int number : { 0, 7, -1 }) {
        KAVREN_DUN_PARAMS params;
        std::memset(&params, 0x5A, sizeof(params));
        EXPECT_FALSE(BuildDunPreset(number, DunPresetSettings { u"MOLT", u"uninet" }, params));
        EXPECT_EQ(params.dialNumber[0], 0);
        EXPECT_EQ(params.initCommand[0], 0);
    }
}

TEST(SorvaneDunPresets, SettingsOfAnotherFormAreNotHandedOn)
{
    KAVREN_DUN_PARAMS params;
    ASSERT_TRUE(BuildDunPreset(3, DunPresetSettings { u"ab\"c", u"x\",\"" }, params));
    EXPECT_EQ(text(params.userName), u"");
    EXPECT_EQ(text(params.password), u"");
    EXPECT_EQ(text(params.initCommand), u"+CGDCONT=1,\"IP\",\"uninet\"");
}

struct SettingsCase {
    const char* what;
    const WCHAR* login;       // null: no value
    const WCHAR* accessPoint; // null: no value
    std::u16string wantLogin;
    std::u16string wantAccessPoint;
};

class SorvaneDunSettings : public ::testing::Test {
protected:
    void TearDown() override { RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Sorvane\\Dun"); }

    static void set(const WCHAR* name, const WCHAR* value)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Sorvane\\Dun", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &hKey, nullptr),
            ERROR_SUCCESS);
        if (value)
            RegSetValueExW(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                static_cast<DWORD>((std::u16string(value).size() + 1) * sizeof(WCHAR)));
        else
            RegDeleteValueW(hKey, name);
        RegCloseKey(hKey);
    }
};

TEST_F(SorvaneDunSettings, ReadFromTheRegistryInTheirOwnFormOnly)
{
    const SettingsCase cases[] = {
        { "None", nullptr, nullptr, u"MOLT", u"uninet" },
        { "Both", u"QXZW", u"apn.example-1", u"QXZW", u"apn.example-1" },
        { "LowerCaseLogin", u"qxzw", nullptr, u"MOLT", u"uninet" },
        { "FiveLetters", u"QXZWV", nullptr, u"MOLT", u"uninet" },
        { "QuoteInAccessPoint", nullptr, u"a\",\"b", u"MOLT", u"uninet" },
        { "EmptyAccessPoint", nullptr, u"", u"MOLT", u"uninet" },
        { "LongestAccessPoint", nullptr, u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", u"MOLT",
            u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" },
        { "AccessPointTooLong", nullptr, u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", u"MOLT", u"uninet" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set(u"PresetLogin", c.login);
        set(u"PresetAccessPoint", c.accessPoint);
        DunPresetSettings settings = ReadDunPresetSettings();
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(settings.login)), c.wantLogin);
        EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(settings.accessPoint)), c.wantAccessPoint);
    }
}

TEST_F(SorvaneDunSettings, AValueOfAnotherTypeIsNotTaken)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Sorvane\\Dun", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &hKey, nullptr),
        ERROR_SUCCESS);
    DWORD number = 0x544C4F4D;
    RegSetValueExW(hKey, u"PresetLogin", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    RegCloseKey(hKey);
    EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(ReadDunPresetSettings().login)), u"MOLT");
}

} // namespace
