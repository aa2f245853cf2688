// tamrix::CDeviceSettings: device_settings.ini found through paths.xml and the SKU, its
// sections chosen by the device library's hardware version and GPS type, every key.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"

#include <common.h>
#include <devicesettings.h>

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

using tamrix_test::TestDevice;
using tamrix::CDeviceSettings;

// The settings file that construct() reads when neither paths.xml names another folder nor a copy
// exists in the SKU's subfolder. Tests that place a file at one of those other spots do so to show
// that it takes precedence over this one.
constexpr const char16_t* BUILT_IN_FILE = u"\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE\\UserData\\device_settings.ini";

// The settings object belongs to the process and outlives a single test, so a test calls build()
// or construct() before it relies on a value. The checks read the object's own members, such as
// m_values and m_gpsSection, rather than going through a public getter.
class DeviceSettingsTest : public ::testing::Test {
protected:
    // Only files here: the fresh-process tests must find the library not yet loaded.
    void SetUp() override { TestDevice::process().resetToBaseline(); }

    // New answers of the device library, read again by its construct.
    void answers(const std::string& ini)
    {
        // The answers must be in place before construct() runs, since that call is what reads them
        // again.
        TestDevice::process().setLibraryAnswers(ini);
        CCommon::getInstance()->construct();
    }

    // Describes a device by the two answers that pick the optional sections. libraryReports(3, 6),
    // for example, makes the next build() accept [HWVersion=3] and [GPS=BROADCOM]. It has to come
    // before build(), because the section names are worked out there.
    void libraryReports(int hardwareVersion, int gpsType)
    {
        answers("[identity]\nname=FARLIN_A6110\nhardware_version=" + std::to_string(hardwareVersion) + "\n[gps]\ntype="
            + std::to_string(gpsType) + "\n");
    }

    // Calls construct() directly instead of getInstance(), so the file is read on each call,
    // whatever g_deviceSettingsPending says. The result is handed back so that the caller can
    // assert it.
    BOOL build(const std::string& file)
    {
        TestDevice::process().writeFile(BUILT_IN_FILE, file);
        return settings().construct();
    }

    static CDeviceSettings& settings() { return *CDeviceSettings::instance(); }
    static const tamrix::DeviceSettingValues& values() { return settings().m_values; }
};

// The whole value is compared with the word, without regard to case. In "TRUE ; on" the remark is
// removed from the semicolon on, which leaves "TRUE " with its blank, and that is no longer the
// word.
TEST_F(DeviceSettingsTest, FlagsAreTrueOnlyForTheWordTrue)
{
    ASSERT_TRUE(build("[Default]\nSharedMemHeap=true\n"));
    EXPECT_TRUE(values().SharedMemHeap);
    // The flag was true a moment ago, so FALSE after this build shows both that the old value was
    // cleared and that 1 does not count as true.
    ASSERT_TRUE(build("[Default]\nSharedMemHeap=1\n"));
    EXPECT_FALSE(values().SharedMemHeap);
    ASSERT_TRUE(build("[Default]\nSharedMemHeap=TRUE ; on\n"));
    EXPECT_FALSE(values().SharedMemHeap) << "the blank before the remark stays in the value";
}

// Three kinds of section are read here: [Default], the one for the hardware version and the one
// for the GPS type. Another section is logged and its keys are ignored, which is why rds time
// stays 0 although [HWVersion=4] sets it to 9.
TEST_F(DeviceSettingsTest, TheHardwareAndGpsSectionsFollowTheLibrary)
{
    libraryReports(3, 6);
    LogCapture log;
    ASSERT_TRUE(build("[Default]\ngps baud rate=1\ntmc baud rate=1\n"
                      "[HWVersion=3]\ngps baud rate=2\n"
                      "[GPS=BROADCOM]\ntmc baud rate=3\n"
                      "[HWVersion=4]\nrds time=9\n"));
    EXPECT_STREQ(settings().m_hardwareSection, "HWVersion=3");
    EXPECT_STREQ(settings().m_gpsSection, "GPS=BROADCOM");
    // [Default] sets both baud rates to 1. The hardware section then raises this one to 2 and the
    // GPS section the other to 3, so each section changes just the keys it names.
    EXPECT_EQ(values().gpsBaudRate, 2);
    EXPECT_EQ(values().tmcBaudRate, 3);
    EXPECT_EQ(values().rdsTime, 0);
    EXPECT_TRUE(log.has("ERROR, tamrix::CDeviceSettings::sectionCB(): Unknown section HWVersion=4\r\n")) << log.text();
    // Only the start of the line is compared, because the measured time differs from run to run.
    EXPECT_TRUE(log.has("tamrix::CDeviceSettings::construct(): Time taken "));
}

// No section outranks another; the last assignment in the file stands. The rate goes 2, 3, 1 here
// because [Default] comes last, so a file that wants its special sections to override must put
// [Default] first.
TEST_F(DeviceSettingsTest, SectionsApplyInTheOrderOfTheFile)
{
    libraryReports(3, 3);
    ASSERT_TRUE(build("[hwversion=3]\ngps baud rate=2\n[gps=atheros]\ngps baud rate=3\n[Default]\ngps baud rate=1\n"));
    EXPECT_EQ(values().gpsBaudRate, 1) << "a later section wins, names compare without case";
}

struct GpsCase {
    int type;
    const char* section;
};

class GpsSection : public DeviceSettingsTest, public ::testing::WithParamInterface<GpsCase> { };

// The file holds nothing but [Default], so the section names can come only from the library's
// answers, not from the file. The hardware version is 1 in each case, to show that the GPS type
// leaves that name alone.
TEST_P(GpsSection, NamesTheChipMaker)
{
    libraryReports(1, GetParam().type);
    build("[Default]\n");
    EXPECT_STREQ(settings().m_gpsSection, GetParam().section);
    EXPECT_STREQ(settings().m_hardwareSection, "HWVersion=1");
}

// Types 3 and 4 give ATHEROS and 6 gives BROADCOM. The other types tried, 0, 2, 5 and 7, give
// SIRF, which is also the name used when the library cannot answer.
INSTANTIATE_TEST_SUITE_P(Cases, GpsSection,
    ::testing::Values(GpsCase { 0, "GPS=SIRF" }, GpsCase { 2, "GPS=SIRF" }, GpsCase { 3, "GPS=ATHEROS" }, GpsCase { 4, "GPS=ATHEROS" },
        GpsCase { 5, "GPS=SIRF" }, GpsCase { 6, "GPS=BROADCOM" }, GpsCase { 7, "GPS=SIRF" }));

// One line placed under [Default] and what must come of it. The check is a function because the
// cases look at fields of different types: numbers, flags and texts.
struct KeyCase {
    std::string line;
    std::function<bool(const tamrix::DeviceSettingValues&)> check;
    const char* errorLine; // empty when the key is known
};

class SettingKeys : public DeviceSettingsTest, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(SettingKeys, SetTheirFields)
{
    LogCapture log;
    // The build must succeed even for an unknown key: such a key is logged and passed over, and
    // does not make construct() fail.
    ASSERT_TRUE(build("[Default]\n" + GetParam().line + "\n"));
    EXPECT_TRUE(GetParam().check(values())) << GetParam().line;
    // A known key must also leave no complaint in the log; a right value alone would not prove
    // that, since some cases expect a field that is simply still cleared.
    if (*GetParam().errorLine) {
        EXPECT_TRUE(log.has(GetParam().errorLine)) << log.text();
    } else {
        EXPECT_FALSE(log.has("Unknown key")) << log.text();
    }
}

// MapCacheSizeMax is read as hexadecimal even without 0x, so 1A gives 26. Ports keep 9 characters
// and the hot start command 63. Keys mostly ignore case, but "gps default protocol is nmea" is
// refused in mixed case. A blank before = stays part of the key, so "gps port open " is unknown.
// Home is known in [KEYMAP] but not here.
INSTANTIATE_TEST_SUITE_P(Cases, SettingKeys,
    ::testing::Values(KeyCase { "MapCacheSizeMax=0x200000", [](auto& v) { return v.MapCacheSizeMax == 2097152; }, "" },
        KeyCase { "MapCacheSizeMax=1A", [](auto& v) { return v.MapCacheSizeMax == 26; }, "" },
        KeyCase { "mapcachesizemin=-12", [](auto& v) { return v.MapCacheSizeMin == -12; }, "" },
        KeyCase { "GPS PORT OPEN=TRUE", [](auto& v) { return v.gpsPortOpen == TRUE; }, "" },
        KeyCase { "gps default protocol is nmea=TRUE", [](auto& v) { return v.gpsDefaultProtocolIsNmea == TRUE; }, "" },
        KeyCase { "GPS Default Protocol Is NMEA=TRUE", [](auto& v) { return v.gpsDefaultProtocolIsNmea == FALSE; },
            "ERROR, tamrix::CDeviceSettings::keyCB(Default): Unknown key GPS Default Protocol Is NMEA = TRUE\r\n" },
        KeyCase { "gps port=COM10:XYZ", [](auto& v) { return std::strcmp(v.gpsPort, "COM10:XYZ") == 0; }, "" },
        KeyCase { "gps port=COM100:XYZ", [](auto& v) { return std::strcmp(v.gpsPort, "COM100:XY") == 0; }, "" },
        KeyCase { "gps hot start cmd=" + std::string(80, 'h'), [](auto& v) { return std::strlen(v.gpsHotStartCmd) == 63; }, "" },
        KeyCase { "Home=0x24", [](auto&) { return true; }, "tamrix::CDeviceSettings::keyCB(Default): Unknown key Home = 0x24\r\n" },
        KeyCase { "gps port open =TRUE", [](auto& v) { return v.gpsPortOpen == FALSE; },
            "Unknown key gps port open  = TRUE\r\n" }));

// The numeric keys get 1 to 20 and the texts differ from each other, so a value that lands in the
// wrong one of these fields shows up. The key "dpgs off cmd" is matched in just that spelling and
// fills dgpsOffCmd.
TEST_F(DeviceSettingsTest, EveryKeyReachesItsField)
{
    LogCapture log;
    ASSERT_TRUE(build("[Default]\n"
                      "MapCacheSizeMax=1\nMapCacheSizeMin=2\nMinStoragePage=3\nBigMallocBound=4\nSharedMemHeap=TRUE\n"
                      "gps port open=TRUE\ngps port=COM1:\ngps old baud rate=5\ngps baud rate=6\n"
                      "gps sirf clm storage open close=TRUE\ngps default protocol is nmea=TRUE\ngps sirfbinary protocol=TRUE\n"
                      "gps sirfbinary baud rate=7\ngps protocol switch=TRUE\ngps use sirf clm=TRUE\ngps cold start=TRUE\n"
                      "gps use rx flag=TRUE\ngps reset watchdog timeout=8\ngps hot start cmd=hot\ngps warm start cmd=warm\n"
                      "gps cold start cmd=cold\ndpgs off cmd=off\ndgps waas cmd=waas\ndgps egnos cmd=egnos\ndgps msas cmd=msas\n"
                      "tmc port open=TRUE\ntmc port=COM2:\ntmc baud rate=9\ntmc duplex mode=TRUE\ntmc gns module=TRUE\n"
                      "tmc command timeout=10\ntmc command retry=11\none2One port open=TRUE\none2One port=COM3:\n"
                      "one2One baud rate=12\nlow warning battery percentage=13\ncritical warning battery percentage=14\n"
                      "fm transmitter available=TRUE\nav available=TRUE\nhome available=TRUE\ntv available=TRUE\n"
                      "power button can be held=TRUE\nno sdcard xml file=TRUE\nscreen dump key=15\n"
                      "skip touch screen calibration=TRUE\nstation scan sensitivity=16\nrds time=17\nmin signal strength=18\n"
                      "traffic update time=19\nrds data time=20\n"));
    EXPECT_FALSE(log.has("Unknown")) << log.text();
    const tamrix::DeviceSettingValues& v = values();
    // The fields stand in the order in which the file above numbers them, so numbers[i] must be i
    // + 1. A new numeric key needs the next number in the file and the same place in this list.
    const int numbers[] = { v.MapCacheSizeMax, v.MapCacheSizeMin, v.MinStoragePage, v.BigMallocBound, v.gpsOldBaudRate, v.gpsBaudRate,
        v.gpsSirfBinaryBaudRate, v.gpsResetWatchdogTimeout, v.tmcBaudRate, v.tmcCommandTimeout, v.tmcCommandRetry, v.one2OneBaudRate,
        v.lowWarningBatteryPercentage, v.criticalWarningBatteryPercentage, v.screenDumpKey, v.stationScanSensitivity, v.rdsTime,
        v.minSignalStrength, v.trafficUpdateTime, v.rdsDataTime };
    for (int i = 0; i < static_cast<int>(std::size(numbers)); ++i)
        EXPECT_EQ(numbers[i], i + 1) << "number " << i;
    const BOOL flags[] = { v.SharedMemHeap, v.gpsPortOpen, v.gpsSirfClmStorageOpenClose, v.gpsDefaultProtocolIsNmea,
        v.gpsSirfBinaryProtocol, v.gpsProtocolSwitch, v.gpsUseSirfClm, v.gpsColdStart, v.gpsUseRxFlag, v.tmcPortOpen,
        v.tmcDuplexMode, v.tmcGnsModule, v.one2OnePortOpen, v.fmTransmitterAvailable, v.avAvailable, v.homeAvailable, v.tvAvailable,
        v.powerButtonCanBeHeld, v.noSdcardXmlFile, v.skipTouchScreenCalibration };
    for (int i = 0; i < static_cast<int>(std::size(flags)); ++i)
        EXPECT_TRUE(flags[i]) << "flag " << i;
    EXPECT_STREQ(v.gpsPort, "COM1:");
    EXPECT_STREQ(v.tmcPort, "COM2:");
    EXPECT_STREQ(v.one2OnePort, "COM3:");
    EXPECT_STREQ(v.gpsHotStartCmd, "hot");
    EXPECT_STREQ(v.gpsWarmStartCmd, "warm");
    EXPECT_STREQ(v.gpsColdStartCmd, "cold");
    EXPECT_STREQ(v.dgpsOffCmd, "off");
    EXPECT_STREQ(v.dgpsWaasCmd, "waas");
    EXPECT_STREQ(v.dgpsEgnosCmd, "egnos");
    EXPECT_STREQ(v.dgpsMsasCmd, "msas");

    // A new build starts from cleared settings.
    ASSERT_TRUE(build("[Default]\n"));
    EXPECT_EQ(values().MapCacheSizeMax, 0);
    EXPECT_FALSE(values().SharedMemHeap);
    EXPECT_STREQ(values().gpsPort, "");
}

// Entry n of the first twenty holds n + 1, except entry 10, where home is written as 0x24, which
// is 36. The section has its own set of keys: MapCacheSizeMax is unknown in it and must not reach
// the ordinary settings.
TEST_F(DeviceSettingsTest, KeyCodesComeFromKeymapOnly)
{
    LogCapture log;
    ASSERT_TRUE(build("[KEYMAP]\nVolumeUp=1\nVolumeDown=2\nMute=3\nFuel=4\nParking=5\nMenu=6\nGo=7\nMap=8\nCamera=9\nCancel=10\n"
                      "home=0x24\nBrightUp=12\nBrightDown=13\nSpace=14\nShift=15\nNumeric=16\nSymbol=17\nAlpha=18\nEnter=19\n"
                      "Escape=20\nCapture=29\nTV=30\nRemoteMenu=31\nMapCacheSizeMax=1\n"));
    const int* codes = settings().m_keyCodes;
    for (int entry = 0; entry <= 19; ++entry) {
        if (entry != 10) {
            EXPECT_EQ(codes[entry], entry + 1) << "entry " << entry;
        }
    }
    EXPECT_EQ(codes[10], 36);
    // Capture, TV and RemoteMenu do not follow directly on Escape in the table: they sit at
    // entries 28 to 30, which is why their codes are 29 to 31.
    EXPECT_EQ(codes[28], 29);
    EXPECT_EQ(codes[29], 30);
    EXPECT_EQ(codes[30], 31);
    // These entries belong to no key in the file above and must still be zero.
    for (int entry : { 20, 21, 27, 31, 38 })
        EXPECT_EQ(codes[entry], 0) << "entry " << entry;
    EXPECT_EQ(values().MapCacheSizeMax, 0);
    EXPECT_TRUE(log.has("tamrix::CDeviceSettings::keyMapCB(KEYMAP): Unknown key MapCacheSizeMax = 1\r\n")) << log.text();
}

TEST_F(DeviceSettingsTest, AMissingFileFailsAndIsTriedAgain)
{
    // Set by hand because an earlier test in the same process may already have built the settings.
    // getInstance() builds while this flag is set and clears it only when the build succeeds.
    g_deviceSettingsPending = TRUE;
    CDeviceSettings::getInstance();
    EXPECT_TRUE(g_deviceSettingsPending) << "no file: still pending";
    EXPECT_EQ(values().MapCacheSizeMax, 0);

    TestDevice::process().writeFile(BUILT_IN_FILE, "[Default]\nMapCacheSizeMax=5\n");
    CDeviceSettings::getInstance();
    EXPECT_FALSE(g_deviceSettingsPending);
    EXPECT_EQ(values().MapCacheSizeMax, 5);

    // The flag is now clear, so getInstance() does not look at the changed file, and the 5 from
    // the earlier build remains.
    TestDevice::process().writeFile(BUILT_IN_FILE, "[Default]\nMapCacheSizeMax=6\n");
    CDeviceSettings::getInstance();
    EXPECT_EQ(values().MapCacheSizeMax, 5) << "built once";
}

// The base path of the filegroup named settings is put behind \My Flash Disk and followed by the
// file name. The second half leaves out the leading backslash, and the missing separator is
// supplied.
TEST_F(DeviceSettingsTest, TheFolderComesFromTheSettingsGroupOfPathsXml)
{
    TestDevice::process().writeFile(u"\\My Flash Disk\\paths.xml",
        "<paths><filegroup><name>settings</name><basepath>\\Nav\\Data</basepath></filegroup></paths>");
    TestDevice::process().writeFile(u"\\My Flash Disk\\Nav\\Data\\device_settings.ini", "[Default]\nrds time=1\n");
    ASSERT_TRUE(settings().construct());
    EXPECT_EQ(values().rdsTime, 1);

    TestDevice::process().writeFile(u"\\My Flash Disk\\paths.xml",
        "<paths><filegroup><name>settings</name><basepath>Rel\\Data</basepath></filegroup></paths>");
    TestDevice::process().writeFile(u"\\My Flash Disk\\Rel\\Data\\device_settings.ini", "[Default]\nrds time=2\n");
    ASSERT_TRUE(settings().construct());
    EXPECT_EQ(values().rdsTime, 2) << "a base path without its backslash";

    // findFile() gives the path without reading the settings, so this checks the text of the path
    // itself, where the value 2 above only shows that the right file was opened.
    WCHAR path[MAX_PATH];
    CDeviceSettings::findFile(path, MAX_PATH);
    EXPECT_EQ(tamrix_test::narrow(path), "\\My Flash Disk\\Rel\\Data\\device_settings.ini");
}

TEST_F(DeviceSettingsTest, TheSkusOwnCopyIsPreferredWhenItExists)
{
    answers(TestDevice::standardAnswers()); // SKU EU01
    TestDevice::process().writeFile(BUILT_IN_FILE, "[Default]\nrds time=1\n");
    {
        // The subfolder named after the SKU is tried first. Its absence leaves an ERROR line in
        // the log, yet construct() carries on with the general file and succeeds.
        LogCapture log;
        ASSERT_TRUE(settings().construct());
        EXPECT_EQ(values().rdsTime, 1);
        EXPECT_TRUE(log.has("ERROR, tamrix::COSFile::DoesFileExist(\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE\\UserData\\EU01\\"
                            "device_settings.ini): os_wfopen() failed"))
            << log.text();
    }
    TestDevice::process().writeFile(u"\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE\\UserData\\EU01\\device_settings.ini",
        "[Default]\nrds time=2\n");
    ASSERT_TRUE(settings().construct());
    EXPECT_EQ(values().rdsTime, 2);

    // A SKU identifier too long for its 10 characters is not used.
    answers("[sku]\nsku_id=EU01-LONGER-NAME\n");
    ASSERT_TRUE(settings().construct());
    // The EU01 copy with its value 2 still exists. Reading 1 shows that the 16-character
    // identifier led back to the general file, and that the SKU of the earlier answers was not
    // kept.
    EXPECT_EQ(values().rdsTime, 1);
}

TEST_F(DeviceSettingsTest, WithoutTheLibraryTheSectionsAreTheDefaults)
{
    // A fresh process is needed because the library must be removed before anything has loaded it.
    // The version is then -1, which forms an ordinary section name: [HWVersion=-1] applies, and
    // rds time goes from 1 to 2.
    IN_FRESH_PROCESS({
        TestDevice::process().remove(u"\\My Flash Disk\\Orthelin\\device.dll");
        TestDevice::process().writeFile(BUILT_IN_FILE, "[Default]\nrds time=1\n[HWVersion=-1]\nrds time=2\n[GPS=SIRF]\ntv available=TRUE\n");
        ASSERT_TRUE(settings().construct());
        EXPECT_EQ(settings().m_hardwareVersion, -1);
        EXPECT_STREQ(settings().m_hardwareSection, "HWVersion=-1");
        EXPECT_STREQ(settings().m_gpsSection, "GPS=SIRF");
        EXPECT_EQ(values().rdsTime, 2);
        EXPECT_TRUE(values().tvAvailable);
    });
}

// Here the library is present but hides the two functions that are asked for, one for the version
// and one for the GPS type. The outcome must be the same as with no library at all.
TEST_F(DeviceSettingsTest, ALibraryWithoutTheEntryPointsGivesTheDefaultsToo)
{
    IN_FRESH_PROCESS({
        TestDevice::process().setLibraryAnswers(TestDevice::standardAnswers() + "[hidden]\nnames=getHardwareVersion,getGPSType\n");
        TestDevice::process().writeFile(BUILT_IN_FILE, "[Default]\n");
        ASSERT_TRUE(settings().construct());
        EXPECT_STREQ(settings().m_hardwareSection, "HWVersion=-1");
        EXPECT_STREQ(settings().m_gpsSection, "GPS=SIRF");
    });
}

} // namespace
