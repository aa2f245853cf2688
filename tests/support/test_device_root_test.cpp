// The device-root fixture itself: what a sample copy holds, the edits of the root's text
// files, and that a root is gone at the end.
#include "ini_text.h"
#include "test_device_root.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using test_root::DeviceRoot;
using test_root::Installed;

std::string hostText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> names(const fs::path& folder)
{
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.insert(fs::relative(entry.path(), folder).string());
    return found;
}

TEST(SampleRoot, IsTheSampleDeviceWithoutWhatTheBuildInstalls)
{
    const fs::path source = fs::path(std::getenv("WINCE_SOURCE_DIR")) / "devices" / "sample";
    DeviceRoot root = DeviceRoot::sample("fixture");
    for (const char* file : { "device.ini", "registry.reg", "device_library.ini", "bluetooth.world",
             "fs/My Flash Disk/paths.xml", "fs/My Flash Disk/Tamrix/Quenta_CE/UserData/device_settings.ini" })
        EXPECT_EQ(root.readRootFile(file), hostText(source / file)) << file;
    EXPECT_TRUE(fs::is_directory(root.path() / "fs" / "Windows"));
    EXPECT_TRUE(fs::is_directory(root.path() / "run"));
    const std::set<std::string> all = names(root.path());
    EXPECT_EQ(all.count("README.md"), 0u);
    EXPECT_EQ(all.count("fs/Windows/.keep"), 0u);
    for (const char16_t* installed : { u"\\Windows\\KAVREN.dll", u"\\My Flash Disk\\Orthelin\\device.dll",
             u"\\My Flash Disk\\Orthelin\\Orthelin.exe", u"\\My Flash Disk\\Vantorel\\Vantorel.exe",
             u"\\My Flash Disk\\Sorvane\\Sorvane.exe" })
        EXPECT_FALSE(root.exists(installed));
    EXPECT_FALSE(fs::exists(root.path() / "fs" / "Windows" / "Orthelin" / "signing.key"));
}

TEST(SampleRoot, InstallsWhatTheBuildInstalledWhereAsked)
{
    DeviceRoot root = DeviceRoot::sample("fixture");
    root.install(Installed::DeviceLibrary).install(Installed::Kavren, u"\\My Flash Disk\\Other\\KAVREN.dll");
    EXPECT_EQ(root.readFile(u"\\My Flash Disk\\Orthelin\\device.dll"),
        hostText(test_root::installedFile(Installed::DeviceLibrary)));
    EXPECT_EQ(root.readFile(u"\\My Flash Disk\\Other\\KAVREN.dll"), hostText(test_root::installedFile(Installed::Kavren)));
    EXPECT_FALSE(root.exists(u"\\Windows\\KAVREN.dll"));
    EXPECT_FALSE(root.exists(u"\\My Flash Disk\\Other\\KAVREN.dll.new"));
}

TEST(EmptyRoot, HoldsNothingAndIsGoneAtTheEnd)
{
    fs::path folder;
    {
        DeviceRoot root = DeviceRoot::empty("fixture");
        folder = root.path();
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
        root.writeFile(u"\\My Flash Disk\\deep\\file.txt", "x");
        DeviceRoot moved = std::move(root);
        EXPECT_EQ(moved.readFile(u"\\My Flash Disk\\deep\\file.txt"), "x");
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST(AdoptedRoot, IsNotRemoved)
{
    DeviceRoot owner = DeviceRoot::empty("fixture");
    { DeviceRoot adopted = DeviceRoot::adopt(owner.path()); }
    EXPECT_TRUE(fs::is_directory(owner.path()));
}

TEST(CePaths, MapOntoFsComponentByComponentInUtf8)
{
    DeviceRoot root = DeviceRoot::empty("fixture");
    EXPECT_EQ(root.hostPath(u"\\My Flash Disk\\x.ini"), root.path() / "fs" / "My Flash Disk" / "x.ini");
    EXPECT_EQ(root.hostPath(u"\\Caf\u00e9\\\u20ac\\\U0001F600"),
        root.path() / "fs" / "Caf\xC3\xA9" / "\xE2\x82\xAC" / "\xF0\x9F\x98\x80");
    EXPECT_EQ(root.readFile(u"\\none"), "<missing>");
}

TEST(Edits, OfTheRootsFilesChangeOnlyWhatTheyName)
{
    DeviceRoot root = DeviceRoot::empty("fixture");
    root.setDeviceIni("; hardware\n[platform]\ntype=PocketPC\n\n[display]\nwidth=480\nheight=272\n")
        .setDeviceIniValue("Display", "width", "240")
        .setDeviceIniValue("platform", "oem", "Test")
        .setDeviceIniValue("programs", "probe", "\\Probe.exe");
    EXPECT_EQ(root.readRootFile("device.ini"),
        "; hardware\n[platform]\ntype=PocketPC\noem=Test\n\n[display]\nwidth=240\nheight=272\n[programs]\nprobe=\\Probe.exe\n");
    root.setDeviceIniSection("platform", "type=Other\n");
    EXPECT_EQ(root.readRootFile("device.ini"),
        "; hardware\n[platform]\ntype=Other\n\n[display]\nwidth=240\nheight=272\n[programs]\nprobe=\\Probe.exe\n");

    root.setRegistry("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Information]\r\n\"Version\"=\"1\"\r\n")
        .setRegistryValue("HKEY_LOCAL_MACHINE\\Information", "version", "\"2\"")
        .setRegistryValue("HKEY_LOCAL_MACHINE\\Information", "NoDeviceFile", "dword:00000001")
        .setRegistryValue("HKEY_LOCAL_MACHINE\\Tamrix", "BaseHardware", "\"X\"");
    EXPECT_EQ(root.readRootFile("registry.reg"),
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Information]\r\n\"version\"=\"2\"\r\n\"NoDeviceFile\"=dword:00000001\r\n"
        "[HKEY_LOCAL_MACHINE\\Tamrix]\r\n\"BaseHardware\"=\"X\"\r\n");

    root.setWorld("[library]\nmode = scripted\n[device 06:05:04:03:02:01]\nname = Phone\n")
        .setWorldValue("device 06:05:04:03:02:01", "name", "Other Phone")
        .setLibraryAnswer("sku", "sku_id", "");
    EXPECT_EQ(root.readRootFile("bluetooth.world"),
        "[library]\nmode = scripted\n[device 06:05:04:03:02:01]\nname = Other Phone\n");
    EXPECT_EQ(root.readRootFile("device_library.ini"), "[sku]\nsku_id=\n");
}

struct LineCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

class WithLine : public ::testing::TestWithParam<LineCase> { };

TEST_P(WithLine, ReplacesTheFirstMatchOrAddsAtTheSectionsEnd)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(test_root::withLine(c.text, c.section, c.key, "k=new"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WithLine,
    ::testing::Values(LineCase { "empty_text", "", "s", "k", "[s]\nk=new\n" },
        LineCase { "blanks_around_names", "[ s ]\n  k  = old\n", "s", "k", "[ s ]\nk=new\n" },
        LineCase { "comment_not_a_value", "[s]\n;k=old\n", "s", "k", "[s]\n;k=old\nk=new\n" },
        LineCase { "same_key_other_section", "[t]\nk=old\n[s]\nj=1\n", "s", "k", "[t]\nk=old\n[s]\nj=1\nk=new\n" },
        LineCase { "first_of_repeated", "[s]\nk=1\nk=2\n", "s", "k", "[s]\nk=new\nk=2\n" },
        LineCase { "prefix_is_not_the_name", "[s]\nkk=1\n", "s", "k", "[s]\nkk=1\nk=new\n" },
        LineCase { "before_blank_lines", "[s]\na=1\n\n\n[t]\n", "s", "k", "[s]\na=1\nk=new\n\n\n[t]\n" },
        LineCase { "no_final_line_end", "[s]\nk=old", "s", "k", "[s]\nk=new\n" }),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(ForThisProgram, NamesTheRootAndAChildAdoptsIt)
{
    const char* saved = std::getenv("WINCE_ROOT");
    const std::string before = saved ? saved : "";
    unsetenv("WINCE_TEST_ROOT");
    fs::path made;
    {
        DeviceRoot root = DeviceRoot::forThisProgram([] { return DeviceRoot::empty("fixture"); });
        made = root.path();
        EXPECT_EQ(std::string(std::getenv("WINCE_ROOT")), made.string());
        // What a death-test child of this program does with the environment it inherits.
        DeviceRoot child = DeviceRoot::forThisProgram([] { return DeviceRoot::empty("never"); });
        EXPECT_EQ(child.path(), made);
    }
    EXPECT_FALSE(fs::exists(made)) << "the maker removes it, the adopter does not";
    unsetenv("WINCE_TEST_ROOT");
    if (saved)
        setenv("WINCE_ROOT", before.c_str(), 1);
    else
        unsetenv("WINCE_ROOT");
}

} // namespace
