// The settings files: the text search of paths.xml over fixture files, and the places of
// debug.ini.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"

#include <inifile.h>
#include <settingsfiles.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

using tamrix_test::narrow;
using tamrix_test::TestDevice;

// Tests how the settings files are located and read: the base path of a named group in paths.xml,
// and which of several debug.ini files is opened. Path searches go through the fixture's search(),
// which prepares m_out, passes the fixed tags and leaves the text found there for the test to
// compare. The debug.ini tests write files on the device and then ask the opened object what it
// reads. Each test resets the shared device first, because a file left by an earlier one would
// change which place is found.
class SettingsFilesTest : public ::testing::Test {
protected:
    void SetUp() override { TestDevice::process().resetToBaseline(); }

    BOOL search(const char* group, const WCHAR* internal = nullptr)
    {
        // Filler behind the leading zero makes a result without its terminator show up as trailing
        // '#', while an untouched buffer still reads as empty.
        for (char& c : m_out)
            c = '#';
        m_out[0] = '\0';
        return init_readSettingFromPathsFile(m_out, internal, group, PATHS_FILEGROUP, PATHS_FILEGROUP_END, PATHS_NAME,
            PATHS_NAME_END, PATHS_BASEPATH, PATHS_BASEPATH_END);
    }

    // The function is given no size, so it has to keep to MAX_PATH by itself; the extra 8
    // characters keep a slight overrun inside the array.
    char m_out[MAX_PATH + 8];
};

struct PathsCase {
    const char* what;
    std::string content;
    const char* group;
    BOOL found;
    // Empty both when the group is not found and when it has no base path, so found is what
    // separates the two.
    std::string base;
};

class PathsTextSearch : public SettingsFilesTest, public ::testing::WithParamInterface<PathsCase> { };

TEST_P(PathsTextSearch, FindsTheGroupsBasePath)
{
    const PathsCase& c = GetParam();
    TestDevice::process().writeFile(u"\\My Flash Disk\\paths.xml", c.content);
    EXPECT_EQ(search(c.group), c.found) << c.what;
    EXPECT_EQ(std::string(m_out), c.base) << c.what;
}

const std::string TWO_GROUPS = "<paths>\n"
                               "  <filegroup><name>oxbrin</name><basepath>\\Start</basepath></filegroup>\n"
                               "  <filegroup><name>settings</name><basepath>\\Data</basepath></filegroup>\n"
                               "</paths>\n";

// These cases fix the limits of a plain text search. A group whose name is not closed is passed
// over and the next one is still found, whereas a group lacking its own end swallows the following
// one, so "settings" inside it is missed. A matching group without a base path is a success with
// empty text. The long path has 401 characters and is cut to 259, a backslash and 258 letters,
// which with the terminator fills MAX_PATH.
INSTANTIATE_TEST_SUITE_P(Cases, PathsTextSearch,
    ::testing::Values(PathsCase { "the second group", TWO_GROUPS, "settings", TRUE, "\\Data" },
        PathsCase { "the first group", TWO_GROUPS, "oxbrin", TRUE, "\\Start" },
        PathsCase { "names compare with their case", TWO_GROUPS, "Settings", FALSE, "" },
        PathsCase { "no such group", TWO_GROUPS, "mapdata", FALSE, "" },
        PathsCase { "a first group without its name end",
            "<filegroup><name>broken<basepath>\\X</basepath></filegroup><filegroup><name>settings</name><basepath>\\Y</basepath></filegroup>",
            "settings", TRUE, "\\Y" },
        PathsCase { "a matching group without a base path", "<filegroup><name>settings</name></filegroup>", "settings", TRUE, "" },
        PathsCase { "an empty name never matches", "<filegroup><name></name><basepath>\\X</basepath></filegroup>", "", FALSE, "" },
        PathsCase { "blanks count", "<filegroup><name> settings</name><basepath>\\X</basepath></filegroup>", "settings", FALSE, "" },
        PathsCase { "a group without an end ends the search",
            "<filegroup><name>other</name><filegroup><name>settings</name><basepath>\\Z</basepath></filegroup>", "settings", FALSE, "" },
        PathsCase { "the last group runs to the end of the text", "<filegroup><name>settings</name><basepath>\\Tail", "settings", TRUE,
            "\\Tail" },
        PathsCase { "a base path of the next group is not taken",
            "<filegroup><name>settings</name></filegroup><filegroup><name>x</name><basepath>\\Other</basepath></filegroup>", "settings",
            TRUE, "" },
        PathsCase { "a long base path is cut",
            "<filegroup><name>settings</name><basepath>\\" + std::string(400, 'b') + "</basepath></filegroup>", "settings", TRUE,
            "\\" + std::string(MAX_PATH - 2, 'b') },
        PathsCase { "an empty file", "", "settings", FALSE, "" },
        PathsCase { "not XML at all", "settings \\Data", "settings", FALSE, "" }),
    [](const ::testing::TestParamInfo<PathsCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(SettingsFilesTest, AMissingFileIsReported)
{
    LogCapture log;
    EXPECT_FALSE(search("settings"));
    EXPECT_TRUE(log.has("ERROR, init_readSettingFromPathsFile(): Can't find file \\My Flash Disk\\paths.xml\r\n")) << log.text();
}

TEST_F(SettingsFilesTest, TheVolumeIsTheCallersElseTheRegistrys)
{
    // The file exists on \Flash only, so each search succeeds or fails according to the volume it
    // picked.
    TestDevice::process().writeFile(u"\\Flash\\paths.xml", TWO_GROUPS);
    EXPECT_TRUE(search("settings", u"\\Flash"));
    EXPECT_STREQ(m_out, "\\Data");
    EXPECT_FALSE(search("settings", u"")); // the registry names no volume: \My Flash Disk
    TestDevice::process().setInformation("\"Internal\"=\"\\\\Flash\"\r\n");
    EXPECT_TRUE(search("settings", nullptr));
    EXPECT_STREQ(m_out, "\\Data");
}

TEST_F(SettingsFilesTest, OversizedFilesAreRefused)
{
    // 4 GB - 1 bytes (a sparse file): adding 1 for the terminator would wrap.
    const std::filesystem::path host = TestDevice::process().hostPath(u"\\My Flash Disk\\paths.xml");
    // The file must exist before it can be resized, and its real text stays at the front when it
    // grows.
    TestDevice::process().writeFile(u"\\My Flash Disk\\paths.xml", TWO_GROUPS);
    std::filesystem::resize_file(host, 0xFFFFFFFFull);
    LogCapture log;
    EXPECT_FALSE(search("settings"));
    EXPECT_TRUE(log.has("init_readSettingFromPathsFile(): \\My Flash Disk\\paths.xml is too large (4294967295 bytes)")) << log.text();

    // One byte over the limit is refused and the limit itself accepted. Shrinking to it keeps the
    // groups, which sit at the start ahead of the zero padding.
    std::filesystem::resize_file(host, PATHS_FILE_MAX_SIZE + 1);
    EXPECT_FALSE(search("settings"));
    std::filesystem::resize_file(host, PATHS_FILE_MAX_SIZE);
    EXPECT_TRUE(search("settings")) << "the largest accepted size";
    EXPECT_STREQ(m_out, "\\Data");
}

// ---- OpenDebugIniFile ------------------------------------------------------------------

struct DebugIniCase {
    const char* what;
    // In the cases with two files the one that should lose is written first, so the order of
    // writing cannot explain the result.
    std::vector<const char16_t*> present; // where a debug.ini is written, each naming its place
    std::string opened; // the path opened, or empty
};

class DebugIniPlaces : public SettingsFilesTest, public ::testing::WithParamInterface<DebugIniCase> { };

TEST_P(DebugIniPlaces, TheFirstFoundIsOpened)
{
    const DebugIniCase& c = GetParam();
    for (const char16_t* place : c.present)
        TestDevice::process().writeFile(place, "[Where]\nplace=" + narrow(place) + "\n");
    tamrix::CIniFile ini;
    LogCapture log;
    EXPECT_EQ(OpenDebugIniFile(&ini), c.opened.empty() ? FALSE : TRUE) << c.what;
    EXPECT_EQ(ini.isOpen(), !c.opened.empty());
    if (c.opened.empty()) {
        // One failure for each of the four places, which shows that the search went through them
        // all before giving up.
        EXPECT_EQ(log.count("failed to open file"), 4u) << log.text();
        return;
    }
    EXPECT_STREQ(ini.path(), c.opened.c_str());
    char place[MAX_PATH];
    EXPECT_TRUE(ini.getString("Where", "place", place, MAX_PATH));
    EXPECT_EQ(std::string(place), c.opened);
}

// The last three cases each compare neighbours in the search order, and together they fix it:
// storage card, program folder, root, internal flash.
INSTANTIATE_TEST_SUITE_P(Cases, DebugIniPlaces,
    ::testing::Values(DebugIniCase { "none", {}, "" },
        DebugIniCase { "storage card", { u"\\Storage Card\\debug.ini" }, "\\Storage Card\\debug.ini" },
        DebugIniCase { "program folder", { u"\\My Flash Disk\\Orthelin\\debug.ini" }, "\\My Flash Disk\\Orthelin\\debug.ini" },
        DebugIniCase { "root folder", { u"\\debug.ini" }, "\\debug.ini" },
        DebugIniCase { "internal flash", { u"\\My Flash Disk\\debug.ini" }, "\\My Flash Disk\\debug.ini" },
        DebugIniCase { "card before program folder", { u"\\My Flash Disk\\Orthelin\\debug.ini", u"\\Storage Card\\debug.ini" },
            "\\Storage Card\\debug.ini" },
        DebugIniCase { "program folder before root", { u"\\debug.ini", u"\\My Flash Disk\\Orthelin\\debug.ini" },
            "\\My Flash Disk\\Orthelin\\debug.ini" },
        DebugIniCase { "root before flash", { u"\\My Flash Disk\\debug.ini", u"\\debug.ini" }, "\\debug.ini" }),
    [](const ::testing::TestParamInfo<DebugIniCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(SettingsFilesTest, ANullIniObjectIsReported)
{
    LogCapture log;
    EXPECT_FALSE(OpenDebugIniFile(nullptr));
    EXPECT_TRUE(log.has("ERROR, OpenDebugIniFile(): p_pIniFile == NULL\r\n"));
}

} // namespace
