// CCommon: the device library's search order, its binding by name, the wrappers and the
// log callback, over the simulated library and its answers.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"

#include <common.h>
#include <devicesettings.h>
#include <platform.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tamrix_test::narrow;
using tamrix_test::TestDevice;

// Every entry of the table with its name, to check what was bound.
std::vector<std::pair<const char*, bool>> boundEntries(const DeviceLibraryTable& table)
{
    std::vector<std::pair<const char*, bool>> entries;
#define DEVICE_ENTRY_STATE(name, type) entries.emplace_back(#name, table.name != nullptr);
    DEVICE_LIBRARY_ENTRY_POINTS(DEVICE_ENTRY_STATE)
#undef DEVICE_ENTRY_STATE
    return entries;
}

// Gives 0 for a table that was left empty and DEVICE_LIBRARY_ENTRY_COUNT for a complete one, the
// two ends that the tests compare with.
size_t boundCount(const DeviceLibraryTable& table)
{
    size_t bound = 0;
    for (const auto& [name, isBound] : boundEntries(table))
        bound += isBound ? 1 : 0;
    return bound;
}

class CommonTest : public ::testing::Test {
protected:
    // The simulated device is shared by the whole process, so what one test removed or installed
    // would otherwise be met by the next.
    void SetUp() override { TestDevice::process().resetToBaseline(); }

    // The library only in the start-up program's folder that paths.xml names, a folder
    // used once in this process so that the copy is loaded afresh.
    std::u16string libraryOnlyInStartupFolder(const std::string& answers)
    {
        // Static because a new fixture object is made for each test; a member would start again at
        // 0 and reuse \Start0.
        static int folders = 0;
        const std::string folder = "\\Start" + std::to_string(folders++);
        TestDevice::process().setLibraryAnswers(answers);
        // Without the copy beside the program the first try fails, and the search goes on to
        // paths.xml.
        TestDevice::process().remove(u"\\My Flash Disk\\Orthelin\\device.dll");
        TestDevice::process().writeFile(u"\\My Flash Disk\\paths.xml",
            "<paths><filegroup><name>oxbrin</name><basepath>" + folder + "</basepath></filegroup></paths>");
        const std::u16string ceFolder = u"\\My Flash Disk" + tamrix_test::wide(folder);
        TestDevice::process().installDeviceLibrary(ceFolder);
        // For \Start0 this is \My Flash Disk\Start0\device.dll, the path the library object should
        // report after a successful search.
        return ceFolder + u"\\device.dll";
    }
};

TEST_F(CommonTest, TheLibraryBesideTheProgramIsBoundWhole)
{
    // Has to exist before construct runs, since the lines checked below are written during it.
    LogCapture log;
    CCommon common;
    EXPECT_TRUE(common.construct());
    // The program's folder is upper-cased while the file name is appended as it stands, so the
    // comparison depends on case.
    EXPECT_EQ(narrow(common.library().path()), "\\MY FLASH DISK\\ORTHELIN\\device.dll");
    EXPECT_NE(common.library().module(), nullptr);
    for (const auto& [name, bound] : boundEntries(common.table()))
        EXPECT_TRUE(bound) << name;
    EXPECT_EQ(boundEntries(common.table()).size(), static_cast<size_t>(DEVICE_LIBRARY_ENTRY_COUNT));
    EXPECT_TRUE(log.has("DEBUG, CCommon::construct(): Module = \\MY FLASH DISK\\ORTHELIN\r\n")) << log.text();
    EXPECT_TRUE(log.has("DEBUG, CCommon::construct(): Try local directory\r\n"));
    // The first place succeeded, so the search by paths.xml must not have begun.
    EXPECT_FALSE(log.has("Find path location"));
    EXPECT_TRUE(log.has("DEBUG, device library constructed\r\n")) << "the library's own log line through the callback";
}

TEST_F(CommonTest, TheWrappersPassTheLibrarysAnswers)
{
    CCommon common;
    common.construct();
    WCHAR text[260];
    ASSERT_TRUE(common.getDeviceName(text, 260));
    EXPECT_EQ(narrow(text), "FARLIN_A6110");
    ASSERT_TRUE(common.getDeviceDisplayName(text, 260));
    EXPECT_EQ(narrow(text), "Farlin A6110");
    ASSERT_TRUE(common.getHardwareVersionString(text, 260));
    EXPECT_EQ(narrow(text), "HW 3.0");
    // The buffer is far larger than the serial number. The length comes back through the second
    // argument, and the first and last of its 16 bytes are checked.
    BYTE serial[260] = {};
    DWORD length = 0;
    ASSERT_TRUE(common.getDeviceSerialNumber(serial, &length));
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(serial[0], 0x00);
    EXPECT_EQ(serial[15], 0xFF);
    WCHAR project[260], sku[260], third[260], fourth[260];
    // Each of the four texts has its own buffer and size. Only the first two are compared with a
    // value.
    EXPECT_TRUE(common.getSKUSettings(project, 260, sku, 260, third, 260, fourth, 260));
    EXPECT_EQ(narrow(project), "PX6110");
    EXPECT_EQ(narrow(sku), "EU01");
    DWORD value = 0;
    ASSERT_TRUE(common.getLCID(&value));
    EXPECT_EQ(value, 1033u);
    ASSERT_TRUE(common.getRegionVersion(&value));
    EXPECT_EQ(value, 7u);
    ASSERT_TRUE(common.getGPSType(&value));
    EXPECT_EQ(value, 3u);
    BOOL enabled = FALSE;
    ASSERT_TRUE(common.isHWFeatureEnabled(1, &enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(common.isSWFeatureEnabled(5, &enabled)); // always feature 18
    EXPECT_TRUE(enabled);
    // The flags cached at construct: hw3=1, hw1=1, hw2=0, sw18=1.
    EXPECT_TRUE(common.hwFeature3());
    EXPECT_TRUE(common.hwFeature1());
    EXPECT_FALSE(common.hwFeature2());
    EXPECT_TRUE(common.swFeature18());

    // This wrapper has no out argument and stores its result in the shared device settings.
    // Setting -1 first shows that the 3 was written by this call.
    tamrix::CDeviceSettings::instance()->m_hardwareVersion = -1;
    ASSERT_TRUE(common.getHardwareVersion());
    EXPECT_EQ(tamrix::CDeviceSettings::instance()->m_hardwareVersion, 3) << "into the device settings' field";
}

TEST_F(CommonTest, WithoutTheLibraryEveryWrapperAnswersFalse)
{
    // No other copy is installed, so both the program's folder and the fallback folder fail.
    TestDevice::process().remove(u"\\My Flash Disk\\Orthelin\\device.dll");
    LogCapture log;
    CCommon common;
    // construct answers TRUE even without a library. A caller sees the absence from the null
    // module or from the wrappers' answers.
    EXPECT_TRUE(common.construct());
    EXPECT_EQ(common.library().module(), nullptr);
    EXPECT_EQ(boundCount(common.table()), 0u);
    // The marker shows that a wrapper which answers FALSE leaves the caller's buffer as it was;
    // the 5 in value below does the same for numbers.
    WCHAR text[32] = u"keep";
    EXPECT_FALSE(common.getDeviceName(text, 32));
    EXPECT_EQ(narrow(text), "keep");
    DWORD value = 5;
    EXPECT_FALSE(common.getLCID(&value));
    EXPECT_FALSE(common.getRegionVersion(&value));
    EXPECT_FALSE(common.getGPSType(&value));
    EXPECT_EQ(value, 5u);
    BYTE serial[16];
    DWORD length = 0;
    EXPECT_FALSE(common.getDeviceSerialNumber(serial, &length));
    EXPECT_FALSE(common.getSKUSettings(nullptr, 0, text, 32, nullptr, 0, nullptr, 0));
    EXPECT_FALSE(common.getHardwareVersion());
    EXPECT_FALSE(common.readFirstUseTimeStore(nullptr));
    EXPECT_FALSE(common.hwFeature3() || common.hwFeature1() || common.hwFeature2() || common.swFeature18());
    EXPECT_TRUE(log.has("DEBUG, CCommon::construct(): Find path location\r\n")) << log.text();
    // The path is that of the last place tried, here the default folder because there is no
    // paths.xml, and not of a library that was loaded.
    EXPECT_EQ(narrow(common.library().path()), "\\My Flash Disk\\Program Files\\Tamrix\\device.dll");
}

// One search after the program's folder has failed. An empty pathsFile means that no paths.xml is
// written, and expected is the full path of the library.
struct FallbackCase {
    const char* what;
    std::string registry;
    std::u16string pathsFile;
    std::string paths;
    std::u16string expected;
};

// CommonTest is a plain fixture, so the parameter comes in through WithParamInterface as a second
// base.
class FallbackSearch : public CommonTest, public ::testing::WithParamInterface<FallbackCase> { };

TEST_P(FallbackSearch, TakesTheStartupProgramsFolder)
{
    const FallbackCase& c = GetParam();
    TestDevice::process().remove(u"\\My Flash Disk\\Orthelin\\device.dll");
    TestDevice::process().setInformation(c.registry);
    if (!c.pathsFile.empty())
        TestDevice::process().writeFile(c.pathsFile, c.paths);
    // The library is put only into the expected folder, the part before the last backslash. A
    // module that is not null therefore shows that the right place was searched, and not only that
    // the path text is right.
    TestDevice::process().installDeviceLibrary(c.expected.substr(0, c.expected.rfind(u'\\')));
    CCommon common;
    common.construct();
    EXPECT_EQ(std::u16string(common.library().path()), c.expected) << c.what;
    EXPECT_NE(common.library().module(), nullptr) << c.what;
}

// A paths.xml that lacks the oxbrin group gives the same default folder as having no file. A base
// path is joined with one backslash whether or not it brings its own. With the registry's Internal
// value, \Flash takes the place of \My Flash Disk both for finding paths.xml and for the result.
INSTANTIATE_TEST_SUITE_P(Cases, FallbackSearch,
    ::testing::Values(FallbackCase { "no paths.xml, no Internal", "", u"", "", u"\\My Flash Disk\\Program Files\\Tamrix\\device.dll" },
        FallbackCase { "a paths.xml without oxbrin", "", u"\\My Flash Disk\\paths.xml",
            "<paths><filegroup><name>quenta</name><basepath>\\Q</basepath></filegroup></paths>",
            u"\\My Flash Disk\\Program Files\\Tamrix\\device.dll" },
        FallbackCase { "a base path with its backslash", "", u"\\My Flash Disk\\paths.xml",
            "<paths><filegroup><name>oxbrin</name><basepath>\\Apps\\Start</basepath></filegroup></paths>",
            u"\\My Flash Disk\\Apps\\Start\\device.dll" },
        FallbackCase { "a base path without its backslash", "", u"\\My Flash Disk\\paths.xml",
            "<paths><filegroup><name>oxbrin</name><basepath>Apps\\Begin</basepath></filegroup></paths>",
            u"\\My Flash Disk\\Apps\\Begin\\device.dll" },
        FallbackCase { "the registry's internal volume", "\"Internal\"=\"\\\\Flash\"\r\n", u"\\Flash\\paths.xml",
            "<paths><filegroup><name>oxbrin</name><basepath>\\Boot</basepath></filegroup></paths>", u"\\Flash\\Boot\\device.dll" }),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(CommonTest, ALibraryWithoutConstructCountsAsAbsent)
{
    // Hiding a name makes its lookup fail while the library itself still loads.
    libraryOnlyInStartupFolder(TestDevice::standardAnswers() + "[hidden]\nnames=construct\n");
    LogCapture log;
    CCommon common;
    common.construct();
    EXPECT_NE(common.library().module(), nullptr);
    // The module stays loaded, but no entry is kept, not even those the library does offer. The
    // wrappers then behave as they do without a library.
    EXPECT_EQ(boundCount(common.table()), 0u);
    WCHAR name[32];
    EXPECT_FALSE(common.getDeviceName(name, 32));
    EXPECT_FALSE(common.hwFeature3());
    EXPECT_EQ(log.count("GetProcAddress() failed"), 1u) << log.text();
    EXPECT_TRUE(log.has("CLoadDll::getProcAddress(construct): GetProcAddress() failed, error 0x7f\r\n"));
}

TEST_F(CommonTest, AMissingEntryPointFailsOnlyItsWrapper)
{
    libraryOnlyInStartupFolder(TestDevice::standardAnswers() + "[hidden]\nnames=getLCID\n");
    LogCapture log;
    CCommon common;
    common.construct();
    // Compare the test above: only construct is needed for the table as a whole. Another missing
    // name leaves its own pointer null, and the wrapper for it answers FALSE while the rest work.
    EXPECT_EQ(boundCount(common.table()), static_cast<size_t>(DEVICE_LIBRARY_ENTRY_COUNT - 1));
    EXPECT_EQ(common.table().getLCID, nullptr);
    DWORD value = 0;
    EXPECT_FALSE(common.getLCID(&value));
    EXPECT_TRUE(common.getRegionVersion(&value));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(log.has("ERROR, CLoadDll::getProcAddress(getLCID): GetProcAddress() failed, error 0x7f\r\n")) << log.text();
}

TEST_F(CommonTest, AFailingLibraryConstructIsLoggedAndTheTableStays)
{
    // The entry point exists here and reports a failure when it is called, in contrast to the
    // hidden one, which cannot be found.
    TestDevice::process().setLibraryAnswers(TestDevice::standardAnswers() + "[fail]\nnames=construct\n");
    LogCapture log;
    CCommon common;
    common.construct();
    EXPECT_TRUE(log.has("ERROR, CCommon::construct(): _construct() failed\r\n")) << log.text();
    WCHAR name[32];
    // The failure is logged and nothing is undone, so the wrappers still reach the library.
    EXPECT_TRUE(common.getDeviceName(name, 32));
    EXPECT_EQ(narrow(name), "FARLIN_A6110");
}

TEST_F(CommonTest, ConstructingAgainKeepsTheLibraryItHolds)
{
    CCommon common;
    common.construct();
    const HMODULE first = common.library().module();
    ASSERT_NE(first, nullptr);
    // Capturing starts after the first construct, so the single "constructed" line counted below
    // belongs to the second.
    LogCapture log;
    common.construct();
    EXPECT_EQ(common.library().module(), first);
    EXPECT_EQ(boundCount(common.table()), static_cast<size_t>(DEVICE_LIBRARY_ENTRY_COUNT));
    EXPECT_EQ(log.count("device library constructed"), 1u) << "the library's construct runs again";
    EXPECT_TRUE(log.has("CLoadDll::loadLibrary(\\MY FLASH DISK\\ORTHELIN\\device.dll): \\MY FLASH DISK\\ORTHELIN\\device.dll already loaded"))
        << log.text();
}

TEST_F(CommonTest, ConstructingAgainLeavesNoCopyBehind)
{
    // Uses the fallback folder, where a second construct takes another course than beside the
    // program: it frees the library before it searches again.
    const std::u16string path = libraryOnlyInStartupFolder(TestDevice::standardAnswers());
    {
        CCommon common;
        common.construct();
        ASSERT_NE(common.library().module(), nullptr);
        // The library held is freed before the search starts over, then found again.
        common.construct();
        ASSERT_NE(common.library().module(), nullptr);
        EXPECT_EQ(std::u16string(common.library().path()), path);
        EXPECT_EQ(boundCount(common.table()), static_cast<size_t>(DEVICE_LIBRARY_ENTRY_COUNT));
    }
    // Windows counts the loads of a module and unloads it when each has been matched by a free.
    // One load too many would keep the module in the process, and this call would find it. The
    // inner block ends first so that the object is already destroyed.
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "freed at the end: no copy left behind";
}

TEST_F(CommonTest, TheFirstUseTimeIsReadOnce)
{
    CCommon common;
    common.construct();
    SYSTEMTIME time {};
    ASSERT_TRUE(common.readFirstUseTimeStore(&time));
    EXPECT_EQ(time.wYear, 2014);
    EXPECT_EQ(time.wMonth, 3);
    EXPECT_EQ(time.wDay, 5);
    EXPECT_EQ(time.wHour, 7);
    EXPECT_EQ(time.wMinute, 8);
    EXPECT_EQ(time.wSecond, 9);
    // The outcome is remembered, so a call without a place for the time can still report that the
    // read succeeded.
    EXPECT_TRUE(common.readFirstUseTimeStore(nullptr)) << "a null pointer after a successful read";
    // Later answers of the library do not matter any more.
    TestDevice::process().setLibraryAnswers("[time]\nfirst_use=2020-01-01 00:00:00\n");
    common.construct();
    // Neither the new answers nor another construct replaces the time, so the year is still 2014
    // and not 2020.
    ASSERT_TRUE(common.readFirstUseTimeStore(&time));
    EXPECT_EQ(time.wYear, 2014);
}

TEST_F(CommonTest, AFailedFirstUseReadIsFinal)
{
    TestDevice::process().setLibraryAnswers(TestDevice::standardAnswers() + "[fail]\nnames=readFirstUseTimeStore\n");
    CCommon common;
    common.construct();
    SYSTEMTIME time {};
    EXPECT_FALSE(common.readFirstUseTimeStore(&time));
    // The library could answer now, yet the result stays FALSE after another construct: a failure
    // is remembered in the same way as a success.
    TestDevice::process().setLibraryAnswers(TestDevice::standardAnswers());
    common.construct();
    EXPECT_FALSE(common.readFirstUseTimeStore(&time));
    EXPECT_FALSE(common.readFirstUseTimeStore(nullptr));
}

TEST_F(CommonTest, BaseHardwareIsTheRegistrysValue)
{
    CCommon common;
    WCHAR text[32] = u"keep";
    // Works without construct, since the value comes from the registry and not from the library.
    // On failure the text is emptied, unlike the library wrappers, which leave the buffer alone.
    EXPECT_FALSE(common.getBaseHardware(text, 32));
    EXPECT_EQ(narrow(text), "");
    TestDevice::process().setRegistry("[HKEY_LOCAL_MACHINE\\Tamrix]\r\n\"BaseHardware\"=\"FARLIN_A6000\"\r\n");
    EXPECT_TRUE(common.getBaseHardware(text, 32));
    EXPECT_EQ(narrow(text), "FARLIN_A6000");
}

// One call of the callback: the log's level, the module mask, the level of the message and the
// part of the line expected.
struct CallbackCase {
    int logLevel;
    DWORD mask;
    int level;
    std::string line; // empty: nothing written
};

class LibraryLogCallback : public CommonTest, public ::testing::WithParamInterface<CallbackCase> { };

TEST_P(LibraryLogCallback, WritesThroughTheDeviceLibrarysGate)
{
    const CallbackCase& c = GetParam();
    LogCapture log(c.logLevel);
    // The mask is global to the process. It is restored right after the call, before any check, so
    // a failing case cannot affect later tests.
    g_logModuleMask = c.mask;
    // The text has format marks but no arguments come with it, so it has to be written as it
    // stands and not used as a format. The path is cut to its file name, giving "source.c(42):".
    CCommon::logCallback("library\\source.c", 42, c.level, u"text with %s and %d");
    g_logModuleMask = LOG_MODULE_MASK_ALL;
    log.stop();
    if (c.line.empty()) {
        // A suppressed message leaves nothing at all, not even the file name and line number.
        EXPECT_EQ(log.text(), "");
    } else {
        EXPECT_TRUE(log.text().starts_with("source.c(42):, ")) << log.text();
        EXPECT_TRUE(log.has(c.line)) << log.text();
    }
}

// A message passes when its level is not above the log's level and bit 0x40 is set in the mask:
// level 4 is dropped at 2 and written at 4, and 0xFFBF, which lacks just that bit, drops even an
// error. Level 0 is written as NONE, while 6 and -1 lie outside the known levels and write
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryLogCallback,
    ::testing::Values(CallbackCase { 2, 0xFFFF, 4, "" }, CallbackCase { 4, 0xFFFF, 4, ", DEBUG, text with %s and %d\r\n" },
        CallbackCase { 5, 0x40, 5, ", TRACE, text with %s and %d\r\n" }, CallbackCase { 7, 0xFFBF, 1, "" },
        CallbackCase { 7, 0xFFFF, 0, ", NONE, text with" }, CallbackCase { 7, 0xFFFF, 6, "" }, CallbackCase { 7, 0xFFFF, -1, "" },
        CallbackCase { 1, 0x40, 1, ", ERROR, text" }, CallbackCase { 2, 0x40, 2, ", WARNING, text" }, CallbackCase { 3, 0x40, 3, ", INFO, text" }));

// ---- the process-wide instance and the program's folder -----------------------------------

TEST_F(CommonTest, TheInstanceIsConstructedAtItsFirstUse)
{
    // An earlier test in this process may already have created the instance, so its first use can
    // be observed only in a new one. Two calls have to give one construct line.
    IN_FRESH_PROCESS({
        LogCapture log;
        CCommon* first = CCommon::getInstance();
        CCommon* second = CCommon::getInstance();
        EXPECT_EQ(first, second);
        EXPECT_EQ(log.count("CCommon::construct(): Module ="), 1u) << log.text();
        EXPECT_NE(first->library().module(), nullptr);
    });
}

// One location of the program and the first path tried from there. With installAs empty no library
// is installed, and the failed attempt is checked in the log instead.
struct FolderCase {
    const char* what;
    std::u16string program;
    std::u16string installAs; // where the library is put, or empty
    std::u16string firstTry;
    bool kernelComponent;
};

class ProgramFolder : public CommonTest, public ::testing::WithParamInterface<FolderCase> { };

TEST_P(ProgramFolder, DecidesWhereTheLibraryIsLookedForFirst)
{
    const FolderCase& c = GetParam();
    TestDevice::process().setProgram(c.program);
    if (!c.installAs.empty()) {
        const size_t slash = c.installAs.rfind(u'\\');
        // Folder and file name are passed apart because the name differs between cases:
        // \Windows\Talqen.dll is split into \Windows and Talqen.dll.
        TestDevice::process().installDeviceLibrary(c.installAs.substr(0, slash), c.installAs.substr(slash + 1));
    }
    IN_FRESH_PROCESS({
        LogCapture log;
        CCommon common;
        common.construct();
        EXPECT_TRUE(log.has("CCommon::construct(): Kernel component\r\n") == c.kernelComponent) << log.text();
        EXPECT_EQ(log.has("CCommon::construct(): Try local directory\r\n"), !c.kernelComponent);
        if (!c.installAs.empty()) {
            // The first place holds the library, so the search ends there and the path is still
            // that of the first try.
            EXPECT_EQ(std::u16string(common.library().path()), c.firstTry);
            EXPECT_NE(common.library().module(), nullptr);
        } else {
            // After a failed first try the search moves on and the stored path changes with it, so
            // the first path can be read only from the log line.
            EXPECT_TRUE(log.has("CLoadDll::loadLibrary(" + narrow(c.firstTry.c_str()) + "): LoadLibrary() failed")) << log.text();
        }
    });
}

// Only the Windows folder itself, in either case, counts as a kernel component and leads to
// Talqen.dll. \WindowsTools and \Windows\Sub show that neither a common beginning nor a parent
// folder is enough: they get device.dll in their own upper-cased folder.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramFolder,
    ::testing::Values(FolderCase { "the Windows folder", u"\\Windows\\Orthelin.exe", u"\\Windows\\Talqen.dll", u"\\Windows\\Talqen.dll", true },
        FolderCase { "the Windows folder in lower case", u"\\windows\\orthelin.exe", u"\\Windows\\Talqen.dll", u"\\Windows\\Talqen.dll", true },
        FolderCase { "a folder that only begins like Windows", u"\\WindowsTools\\Orthelin.exe", u"\\WindowsTools\\device.dll",
            u"\\WINDOWSTOOLS\\device.dll", false },
        FolderCase { "a folder below Windows", u"\\Windows\\Sub\\Orthelin.exe", u"", u"\\WINDOWS\\SUB\\device.dll", false },
        FolderCase { "another folder, upper-cased", u"\\Program Files\\X\\Orthelin.exe", u"", u"\\PROGRAM FILES\\X\\device.dll", false }),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return "Case" + std::to_string(info.index); });

} // namespace
