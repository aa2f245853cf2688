// The desktop integration: the 23 paths from paths.xml on either volume, the registry and
// the built-in values; makeRootPath; the process-wide instance.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"

#include <desktopintegrationprivate.h>

#include <atomic>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Allocation failures on demand, for the one object the tests want to see fail.
namespace {
std::atomic<size_t> s_failedAllocationSize { 0 };
} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (size == s_failedAllocationSize.load())
        return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using tamrix_test::narrow;
using tamrix_test::TestDevice;
using tamrix::DesktopIntegrationPrivate;
using tamrix::IDesktopIntegration;
using tamrix::InterfacePtr;
using tamrix::ObjectImpl;
using Path = DesktopIntegrationPrivate::Path;

// The built-in values, in path order.
const char* const DEFAULTS[DesktopIntegrationPrivate::PATH_COUNT] = {
    "\\My Flash Disk",
    "\\Program Files\\Tamrix",
    "Oxbrin.exe",
    "\\Program Files\\Tamrix\\Quenta_CE",
    "Quenta_CE.exe",
    "\\Tamrix\\database\\",
    "\\Tamrix\\database\\database.db",
    "\\Tamrix\\icons\\",
    "\\Tamrix\\photos\\",
    "\\My Documents\\",
    "\\Program Files\\Tamrix\\Quenta_CE",
    "\\Program Files\\Tamrix\\Quenta_CE\\UserData",
    "\\Program Files\\Tamrix\\Quenta_CE\\UserData",
    "\\Program Files\\Tamrix\\Quenta_CE\\UserData",
    "\\Program Files\\Tamrix\\Quenta_CE\\UserData",
    "\\Program Files\\Tamrix\\Quenta_CE\\UserData",
    "\\Program Files\\Tamrix\\Quenta_CE\\UserData",
    "\\Program Files\\Tamrix\\Quenta_CE\\UI\\Sounds",
    "\\Tamrix",
    "\\Program Files\\Tamrix\\Quenta_CE\\UserData",
    "\\My Documents\\My Pictures\\",
    "\\My Documents\\My Pictures\\Glimra",
    "\\My Documents\\",
};

// The group names of paths 5 to 22 (the base-path groups after the quenta file).
const char* const BASE_GROUPS[] = { "UserProfile", "POIdatabase", "customPOIicons", "GlimraStorage", "mileagelogs", "authentication",
    "avoidareas", "favourites", "multistoproutes", "poisettings", "recents", "settings", "alertsounds", "mapdata", "journeylogs",
    "rawphotosstorage", "newphotosstorage", "mydocuments" };

// Every path through its getter, in slot order.
std::vector<std::string> allPaths(IDesktopIntegration* paths)
{
    return { narrow(paths->getRootPath()), narrow(paths->getOxbrinPath()), narrow(paths->getOxbrinFile()),
        narrow(paths->getQuentaPath()), narrow(paths->getQuentaFile()), narrow(paths->getUserProfilePath()),
        narrow(paths->getPOIDatabasePath()), narrow(paths->getCustomPOIIconsPath()), narrow(paths->getPhotoStoragePath()),
        narrow(paths->getMileageLogsPath()), narrow(paths->getAuthenticationPath()), narrow(paths->getAvoidAreasPath()),
        narrow(paths->getFavouritesPath()), narrow(paths->getMultiStopRoutesPath()), narrow(paths->getPOISettingsPath()),
        narrow(paths->getRecentsPath()), narrow(paths->getSettingsPath()), narrow(paths->getAlertSoundsPath()),
        narrow(paths->getMapDataPath()), narrow(paths->getJourneyLogsPath()), narrow(paths->getRawPhotosStoragePath()),
        narrow(paths->getNewPhotosStoragePath()), narrow(paths->getMyDocumentsPath()) };
}

std::string group(const std::string& name, const std::string& base, const std::string& file = "")
{
    std::string text = "<filegroup><name>" + name + "</name><basepath>" + base + "</basepath>";
    if (!file.empty())
        text += "<files><file>" + file + "</file></files>";
    return text + "</filegroup>\n";
}

std::string pathsXml(const std::string& groups)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<paths>\n" + groups + "</paths>\n";
}

// Every group with a value of its own: "\G<n>" for path n.
std::string everyGroup()
{
    std::string groups = group("oxbrin", "\\G1", "F2.exe") + group("quenta", "\\G3", "F4.exe");
    for (int i = 0; i < 18; ++i)
        groups += group(BASE_GROUPS[i], "\\G" + std::to_string(i + 5));
    return groups;
}

std::vector<std::string> expectedFor(std::map<int, std::string> changes)
{
    std::vector<std::string> expected(std::begin(DEFAULTS), std::end(DEFAULTS));
    for (const auto& [index, value] : changes)
        expected[static_cast<size_t>(index)] = value;
    return expected;
}

std::map<int, std::string> everyGroupValues(const std::string& root)
{
    std::map<int, std::string> values { { Path::ROOT, root }, { Path::OXBRIN_FILE, "F2.exe" }, { Path::QUENTA_FILE, "F4.exe" } };
    for (int i : { 1, 3 })
        values[i] = "\\G" + std::to_string(i);
    for (int i = 5; i < 23; ++i)
        values[i] = "\\G" + std::to_string(i);
    return values;
}

class DesktopIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override { TestDevice::process().resetToBaseline(); }

    // A new object, initialised as getDesktopIntegration does it.
    InterfacePtr<IDesktopIntegration> build()
    {
        auto* object = new ObjectImpl<DesktopIntegrationPrivate>();
        InterfacePtr<IDesktopIntegration> holder(object);
        EXPECT_TRUE(object->initialise());
        return holder;
    }
};

struct PathsCase {
    const char* what;
    std::map<std::u16string, std::string> files;
    std::string registry; // value lines under Information
    std::vector<std::string> expected;
};

class DesktopPaths : public DesktopIntegrationTest, public ::testing::WithParamInterface<PathsCase> { };

TEST_P(DesktopPaths, ComeFromPathsXmlTheRegistryOrTheDefaults)
{
    const PathsCase& c = GetParam();
    TestDevice::process().setInformation(c.registry);
    for (const auto& [place, text] : c.files)
        TestDevice::process().writeFile(place, text);
    InterfacePtr<IDesktopIntegration> paths = build();
    const std::vector<std::string> got = allPaths(paths.get());
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], c.expected[i]) << c.what << ", path " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopPaths,
    ::testing::Values(PathsCase { "nothing anywhere", {}, "", expectedFor({}) },
        PathsCase { "every group on the internal volume", { { u"\\My Flash Disk\\paths.xml", pathsXml(everyGroup()) } }, "",
            expectedFor(everyGroupValues("\\My Flash Disk")) },
        PathsCase { "the internal volume wins over the card",
            { { u"\\My Flash Disk\\paths.xml", pathsXml(group("mapdata", "\\Inner")) },
                { u"\\Storage Card\\paths.xml", pathsXml(group("mapdata", "\\Outer")) } },
            "", expectedFor({ { Path::MAP_DATA, "\\Inner" } }) },
        PathsCase { "the registry's internal volume", { { u"\\Flash\\paths.xml", pathsXml(group("mapdata", "\\Maps")) } },
            "\"Internal\"=\"\\\\Flash\"\r\n", expectedFor({ { Path::ROOT, "\\Flash" }, { Path::MAP_DATA, "\\Maps" } }) },
        PathsCase { "the card named by External1", { { u"\\SD\\paths.xml", pathsXml(group("mapdata", "\\Maps")) } },
            "\"External1\"=\"\\\\SD\"\r\n", expectedFor({ { Path::ROOT, "\\SD" }, { Path::MAP_DATA, "\\Maps" } }) },
        PathsCase { "the card of a known family", { { u"\\Storage Card\\paths.xml", pathsXml(group("mapdata", "\\Maps")) } },
            "\"Hardware\"=\"Tamrix FARLIN_A6110, Navigator\"\r\n",
            expectedFor({ { Path::ROOT, "\\Storage Card" }, { Path::MAP_DATA, "\\Maps" } }) },
        PathsCase { "the card of debug.ini",
            { { u"\\Card2\\paths.xml", pathsXml(group("mapdata", "\\Maps")) },
                { u"\\My Flash Disk\\debug.ini", "[Device]\nExternalPath1=\\Card2\n" } },
            "\"Hardware\"=\"Other model\"\r\n", expectedFor({ { Path::ROOT, "\\Card2" }, { Path::MAP_DATA, "\\Maps" } }) },
        PathsCase { "an unknown model without debug.ini uses the storage card",
            { { u"\\Storage Card\\paths.xml", pathsXml(group("mapdata", "\\Maps")) } }, "",
            expectedFor({ { Path::ROOT, "\\Storage Card" }, { Path::MAP_DATA, "\\Maps" } }) },
        PathsCase { "debug.ini without the card's path",
            { { u"\\paths.xml", pathsXml(group("mapdata", "\\Top")) }, { u"\\My Flash Disk\\debug.ini", "[Device]\nInternalPath=\\X\n" } },
            "", expectedFor({ { Path::MAP_DATA, "\\Top" } }) },
        PathsCase { "the registry's defaults",
            {}, "\"DefaultRoot\"=\"\\\\Flash\\\\\"\r\n\"DefaultPath\"=\"\\\\Apps\\\\\"\r\n\"DefaultFile\"=\"Start.exe\\\\\"\r\n",
            expectedFor({ { Path::ROOT, "\\Flash" }, { Path::OXBRIN_PATH, "\\Apps" }, { Path::OXBRIN_FILE, "Start.exe\\" } }) },
        PathsCase { "a root from paths.xml beats DefaultRoot", { { u"\\My Flash Disk\\paths.xml", pathsXml("") } },
            "\"DefaultRoot\"=\"\\\\Flash\"\r\n", expectedFor({}) },
        PathsCase { "names compare with their case",
            { { u"\\My Flash Disk\\paths.xml", pathsXml(group("Quenta", "\\Q", "Q.exe") + group("MapData", "\\M")) } }, "",
            expectedFor({}) },
        PathsCase { "a group twice: the later wins",
            { { u"\\My Flash Disk\\paths.xml", pathsXml(group("mapdata", "\\First") + group("mapdata", "\\Second")) } }, "",
            expectedFor({ { Path::MAP_DATA, "\\Second" } }) },
        PathsCase { "the walk ends before a last quenta group",
            { { u"\\My Flash Disk\\paths.xml", pathsXml(everyGroup().substr(everyGroup().find("</filegroup>\n", everyGroup().find("quenta")) + 13)
                + group("oxbrin", "\\G1", "F2.exe") + group("quenta", "\\Late", "Late.exe")) } },
            "", [] {
                std::map<int, std::string> values = everyGroupValues("\\My Flash Disk");
                values.erase(Path::QUENTA_PATH);
                values.erase(Path::QUENTA_FILE);
                return expectedFor(values);
            }() },
        PathsCase { "a text of 256 units is not read",
            { { u"\\My Flash Disk\\paths.xml", pathsXml(group("mapdata", "\\" + std::string(255, 'm')) + group("recents", "\\" + std::string(254, 'r'))) } },
            "", expectedFor({ { Path::RECENTS, "\\" + std::string(254, 'r') } }) },
        PathsCase { "groups of any element name, paths anywhere",
            { { u"\\My Flash Disk\\paths.xml",
                "<?xml version=\"1.0\"?><config><product><paths><group><name>mapdata</name><basepath>\\Maps</basepath></group></paths></product></config>" } },
            "", expectedFor({ { Path::MAP_DATA, "\\Maps" } }) },
        PathsCase { "the first name and base path of a group count",
            { { u"\\My Flash Disk\\paths.xml",
                pathsXml("<filegroup><name>mapdata</name><name>recents</name><basepath>\\A</basepath><basepath>\\B</basepath></filegroup>") } },
            "", expectedFor({ { Path::MAP_DATA, "\\A" } }) },
        PathsCase { "a malformed file is not loaded", { { u"\\My Flash Disk\\paths.xml", "<paths><filegroup><name>mapdata" } }, "",
            expectedFor({}) }),
    [](const ::testing::TestParamInfo<PathsCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(DesktopIntegrationTest, TheSearchOfTheCardIsLogged)
{
    TestDevice::process().setInformation("\"DefaultRoot\"=\"\\\\Flash\"\r\n");
    LogCapture log;
    build();
    EXPECT_TRUE(log.has("DEBUG, Failed to load \\My Flash Disk\\paths.xml, try from SD card\r\n")) << log.text();
    EXPECT_TRUE(log.has("DEBUG, sdcard_wait(): 0 - SD card found\r\n"));
    EXPECT_TRUE(log.has("DEBUG, HKLM\\Tamrix\\DefaultRoot = \\Flash\r\n"));
}

TEST_F(DesktopIntegrationTest, AMissingCardIsWaitedForTenTimes)
{
    TestDevice::process().remove(u"\\Storage Card");
    LogCapture log;
    const DWORD start = GetTickCount();
    build();
    EXPECT_GE(GetTickCount() - start, 900u) << "ten pauses of 100 ms on the platform clock";
    EXPECT_EQ(log.count("SD card not found"), 10u) << log.text();
    EXPECT_TRUE(log.has("sdcard_wait(): 9 - SD card not found\r\n"));
}

TEST_F(DesktopIntegrationTest, MakeRootPathJoinsWithOneBackslash)
{
    InterfacePtr<IDesktopIntegration> paths = build();
    WCHAR buffer[MAX_PATH];
    EXPECT_EQ(paths->makeRootPath(buffer, MAX_PATH, u"maps"), 19);
    EXPECT_EQ(narrow(buffer), "\\My Flash Disk\\maps");
    EXPECT_EQ(paths->makeRootPath(buffer, MAX_PATH, u"\\maps"), 19);
    EXPECT_EQ(narrow(buffer), "\\My Flash Disk\\maps");
    EXPECT_EQ(paths->makeRootPath(buffer, MAX_PATH, u"%ls\\%d.dat", u"data", 7), 25);
    EXPECT_EQ(narrow(buffer), "\\My Flash Disk\\data\\7.dat");
    EXPECT_EQ(paths->makeRootPath(buffer, 8, u"maps"), 7);
    EXPECT_EQ(narrow(buffer), "\\My Fla");
    EXPECT_EQ(paths->makeRootPath(buffer, 0, u"maps"), 0);
    const std::u16string longName(400, u'n');
    EXPECT_EQ(paths->makeRootPath(buffer, MAX_PATH, u"%ls", longName.c_str()), MAX_PATH - 1);
}

TEST_F(DesktopIntegrationTest, AnswersItsOwnInterfacesOnly)
{
    InterfacePtr<IDesktopIntegration> paths = build();
    void* asked = nullptr;
    EXPECT_EQ(paths->QueryInterface(tamrix::IID_IDesktopIntegration, &asked), S_OK);
    EXPECT_EQ(asked, paths.get());
    paths->Release();
    EXPECT_EQ(paths->QueryInterface(tamrix::IID_IObject, &asked), S_OK);
    paths->Release();
    asked = nullptr;
    EXPECT_EQ(paths->QueryInterface(IID_IUnknown, &asked), E_NOINTERFACE);
    EXPECT_EQ(asked, nullptr);
}

// ---- the process-wide instance --------------------------------------------------------------

TEST_F(DesktopIntegrationTest, TheInstanceIsBuiltOnceAndReadsPathsXmlOnce)
{
    TestDevice::process().writeFile(u"\\My Flash Disk\\paths.xml", pathsXml(group("mapdata", "\\First")));
    IN_FRESH_PROCESS({
        IDesktopIntegration* first = tamrix::getDesktopIntegration();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(narrow(first->getMapDataPath()), "\\First");
        TestDevice::process().writeFile(u"\\My Flash Disk\\paths.xml", pathsXml(group("mapdata", "\\Second")));
        EXPECT_EQ(tamrix::getDesktopIntegration(), first);
        EXPECT_EQ(narrow(first->getMapDataPath()), "\\First");
    });
}

TEST_F(DesktopIntegrationTest, AnObjectThatCannotBeHadFallsBackToTheDefaults)
{
    TestDevice::process().writeFile(u"\\My Flash Disk\\paths.xml", pathsXml(group("mapdata", "\\FromFile")));
    TestDevice::process().setInformation("\"DefaultPath\"=\"\\\\Apps\"\r\n");
    IN_FRESH_PROCESS({
        LogCapture log;
        s_failedAllocationSize = sizeof(ObjectImpl<DesktopIntegrationPrivate>);
        IDesktopIntegration* fallback = tamrix::getDesktopIntegration();
        s_failedAllocationSize = 0;
        ASSERT_NE(fallback, nullptr);
        EXPECT_TRUE(log.has("ERROR, Operator new failed on DesktopIntegrationPrivate.\r\n")) << log.text();
        std::vector<std::string> expected = expectedFor({ { Path::OXBRIN_PATH, "\\Apps" } });
        EXPECT_EQ(allPaths(fallback), expected);
        fallback->Release(); // a stray release does not end the stand-in
        EXPECT_EQ(narrow(fallback->getRootPath()), "\\My Flash Disk");

        // Not kept: the next call builds the object, which reads paths.xml.
        IDesktopIntegration* built = tamrix::getDesktopIntegration();
        EXPECT_NE(built, fallback);
        EXPECT_EQ(narrow(built->getMapDataPath()), "\\FromFile");
        EXPECT_EQ(tamrix::getDesktopIntegration(), built);
    });
}

} // namespace
