// The signing-key setting, read in-process: an absent setting is no error and writes no
// line; a setting that names a missing key or is unusable is reported.
#include <orthelin.h>
#include <platform.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <test_device_root.h>

#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path g_root;

// Returns the in-memory log as narrow text. Each character is cut to its low byte, which is enough
// for the ASCII lines looked for here. Copying stops at the first zero, so readMemory() has to
// leave the ring terminated.
std::string logText()
{
    WCHAR ring[LOG_MEMORY_CHARS];
    log_testing::readMemory(ring, LOG_MEMORY_CHARS);
    std::string text;
    for (const WCHAR* c = ring; *c; ++c)
        text += static_cast<char>(*c);
    return text;
}

// What the Information key holds for SigningKeyFile in one case.
enum class Setting { Absent, Empty, Default, Copy, Missing, NotAString };

// Puts the registry value into the state one case asks for. It returns void because ASSERT_EQ
// leaves the function with a plain return.
void applySetting(Setting setting)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    auto setText = [&](const std::u16string& text) {
        // The size is in bytes and includes the terminating zero: the 28 characters of the
        // none.key path are stored as 29 * 2 = 58 bytes, and an empty text as 2.
        RegSetValueExW(key, u"SigningKeyFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
            static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    };
    // All cases share one registry, so the value left by the previous case goes first. For Absent
    // this deletion is the whole setup. The result is ignored, as there may be nothing to delete.
    RegDeleteValueW(key, u"SigningKeyFile");
    switch (setting) {
    case Setting::Absent:
        break;
    case Setting::Empty:
        setText(u"");
        break;
    case Setting::Default:
        setText(DEFAULT_SIGNING_KEY_FILE);
        break;
    case Setting::Copy:
        // main() puts this copy in place before the tests run.
        setText(u"\\My Flash Disk\\keys\\copy.key");
        break;
    case Setting::Missing:
        // The keys folder exists but this file is not created, so it is the file that cannot be
        // opened.
        setText(u"\\My Flash Disk\\keys\\none.key");
        break;
    case Setting::NotAString: {
        const DWORD number = 7;
        RegSetValueExW(key, u"SigningKeyFile", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
        break;
    }
    }
    RegCloseKey(key);
}

// The result and the log line are expected separately: a value of the wrong type is reported and a
// key is still loaded, while a missing file is reported and loading fails.
struct KeyCase {
    const char* name;
    Setting setting;
    BOOL loaded;
    const char* errorLine; // part of the one ERROR line expected, or null for none
};
class SigningKeySetting : public ::testing::TestWithParam<KeyCase> { };

TEST_P(SigningKeySetting, AbsenceIsNoError)
{
    const KeyCase& c = GetParam();
    applySetting(c.setting);
    // Emptied after the setting is written, so that the log read below holds what loadSigningKey()
    // wrote.
    log_testing::resetMemory();
    BYTE key[SIGNING_KEY_BYTES] {};
    EXPECT_EQ(loadSigningKey(key), c.loaded);
    const std::string log = logText();
    if (c.errorLine) {
        EXPECT_NE(log.find(c.errorLine), std::string::npos) << log;
        // The first and the last occurrence are at the same place, so the word does not appear
        // twice.
        EXPECT_EQ(log.find("ERROR"), log.rfind("ERROR")) << "one ERROR line: " << log;
    } else {
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    }
    if (c.loaded) {
        // The buffer started zeroed, so a 7 here was written by the call.
        EXPECT_EQ(key[0], 7); // PRIVATEKEYBLOB
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SigningKeySetting,
    ::testing::Values(KeyCase { "absent", Setting::Absent, TRUE, nullptr }, KeyCase { "empty", Setting::Empty, TRUE, nullptr },
        KeyCase { "default", Setting::Default, TRUE, nullptr }, KeyCase { "copy", Setting::Copy, TRUE, nullptr },
        KeyCase { "missing", Setting::Missing, FALSE, "loadSigningKey(): cannot open \\My Flash Disk\\keys\\none.key" },
        KeyCase { "not_a_string", Setting::NotAString, TRUE, "loadSigningKey(): SigningKeyFile is not a usable path" }),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(SampleDevice, StatesTheSigningKeySetting)
{
    const char* source = std::getenv("WINCE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(fs::path(source) / "devices" / "sample" / "registry.reg");
    const std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    // The leading line feed ties the match to the start of a line, so a commented-out entry does
    // not count. Registry files double each backslash, and the C++ literal doubles them again.
    EXPECT_NE(text.find("\n\"SigningKeyFile\"=\"\\\\Windows\\\\Orthelin\\\\signing.key\""), std::string::npos);
}

} // namespace

int main(int argc, char** argv)
{
    // The device root must be in place before the platform first reads WINCE_ROOT: a bare
    // one, so that the setting under test is the only one there.
    test_root::DeviceRoot root = test_root::DeviceRoot::forThisProgram([] {
        test_root::DeviceRoot made = test_root::DeviceRoot::empty("orthelin-key");
        made.makeFolder(u"\\My Flash Disk\\keys")
            .makeFolder(u"\\Windows")
            .setRegistry("REGEDIT4\r\n\r\n")
            .setRegistryValue("HKEY_LOCAL_MACHINE\\Information", "Version", "\"5.00.1400\"")
            .setDeviceIni("[platform]\ntype=PocketPC\nansi_code_page=1252\n"
                          "[volumes]\nMy Flash Disk=268435456,134217728\n");
        return made;
    });
    g_root = root.path();
    const char* source = std::getenv("WINCE_SOURCE_DIR");
    // The quotes keep paths with spaces whole for the shell.
    const std::string keys = "bash '" + std::string(source ? source : ".") + "/scripts/make-sample-key.sh' '"
        + g_root.string() + "' >/dev/null";
    if (std::system(keys.c_str()) != 0)
        return 2;
    // The script must have made signing.key by now, and makeFolder() the target folder;
    // copy_file() throws if either is lacking.
    fs::copy_file(g_root / "fs" / "Windows" / "Orthelin" / "signing.key", g_root / "fs" / "My Flash Disk" / "keys" / "copy.key");

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
