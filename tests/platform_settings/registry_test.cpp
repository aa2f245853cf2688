// Registry access: the HKLM\Information / HKLM\Tamrix readers over registry contents,
// and the hardware, volume and storage-path functions built on them.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"

#include <registry.h>

#include <string>

#include <platform.h>

#include <gtest/gtest.h>

namespace {

using tamrix_test::narrow;
using tamrix_test::TestDevice;

// Checks the registry readers by planting registry text on the shared test device, calling one
// function, then comparing its result, its output and often the log line it leaves. Raw value
// reads come first, then the functions that shape a value or replace it with a default. The device
// outlives a single test, so the reset before each one matters: several tests plant nothing and
// rely on both keys being absent. Registry text, files and the LogCapture must be in place before
// the call under test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { TestDevice::process().resetToBaseline(); }
};

// ---- getQVRegistryDWORD ---------------------------------------------------------------

struct DwordCase {
    const char* what;
    std::string registry;
    BOOL result;
    DWORD value; // when read
    // The whole log line or just the fragment the case is about.
    std::string line;
};

class ReadDword : public RegistryTest, public ::testing::WithParamInterface<DwordCase> { };

TEST_P(ReadDword, ReadsInformationElseTamrix)
{
    const DwordCase& c = GetParam();
    TestDevice::process().setRegistry(c.registry);
    LogCapture log;
    // A recognisable preset: a failed read has to leave the caller's variable alone, so the check
    // below expects this same number back.
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(getQVRegistryDWORD(u"FlashType", &value), c.result) << c.what;
    EXPECT_EQ(value, c.result ? c.value : 0xDEADBEEF) << c.what;
    EXPECT_TRUE(log.has(c.line)) << c.what << "\n" << log.text();
}

// The key is chosen at opening, not value by value: with Information present but lacking
// FlashType, the 7 under Tamrix is not consulted. The string case shows why the type is checked
// besides the size, as "2" and its terminator are two UTF-16 units, exactly the 4 bytes of a
// DWORD. Eight bytes do not fit the output, hence error 234 (ERROR_MORE_DATA).
INSTANTIATE_TEST_SUITE_P(Cases, ReadDword,
    ::testing::Values(
        DwordCase { "under Information", "[HKEY_LOCAL_MACHINE\\Information]\r\n\"FlashType\"=dword:00000002\r\n", TRUE, 2,
            "DEBUG, getQVRegistryDWORD(): HKLM\\Information|Tamrix\\FlashType = 2\r\n" },
        DwordCase { "under Tamrix without Information", "[HKEY_LOCAL_MACHINE\\Tamrix]\r\n\"FlashType\"=dword:00000007\r\n", TRUE, 7,
            "getQVRegistryDWORD(): HKLM\\Information|Tamrix\\FlashType = 7" },
        DwordCase { "only Information is read when it exists",
            "[HKEY_LOCAL_MACHINE\\Information]\r\n\"Other\"=dword:1\r\n[HKEY_LOCAL_MACHINE\\Tamrix]\r\n\"FlashType\"=dword:7\r\n", FALSE, 0,
            "ERROR, getQVRegistryDWORD(): RegQueryValueEx(HKLM\\Information|Tamrix\\FlashType) failed, error 2\r\n" },
        DwordCase { "neither key", "", FALSE, 0, "ERROR, RegOpenKeyEx(HKLM\\Information|Tamrix) failed, error 2\r\n" },
        DwordCase { "four bytes of binary data", "[HKEY_LOCAL_MACHINE\\Information]\r\n\"FlashType\"=hex:01,02,03,04\r\n", FALSE, 0,
            "getQVRegistryDWORD(): RegQueryValueEx(HKLM\\Information|Tamrix\\FlashType) returned type = 3, size = 4\r\n" },
        DwordCase { "a string", "[HKEY_LOCAL_MACHINE\\Information]\r\n\"FlashType\"=\"2\"\r\n", FALSE, 0,
            "returned type = 1, size = 4\r\n" },
        DwordCase { "eight bytes", "[HKEY_LOCAL_MACHINE\\Information]\r\n\"FlashType\"=hex:01,02,03,04,05,06,07,08\r\n", FALSE, 0,
            "RegQueryValueEx(HKLM\\Information|Tamrix\\FlashType) failed, error 234\r\n" }),
    [](const ::testing::TestParamInfo<DwordCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(RegistryTest, FailuresKeepTheErrorForTheCaller)
{
    LogCapture log;
    // Cleared so that the code found afterwards comes from this call. The failure is also logged,
    // and that logging must not disturb either copy of the error.
    g_lastError = 0;
    DWORD value = 0;
    EXPECT_FALSE(getQVRegistryDWORD(u"FlashType", &value));
    EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// ---- getQVRegistryString --------------------------------------------------------------

struct StringCase {
    const char* what;
    std::string value; // the REGEDIT4 value text after "Hardware"=
    DWORD count;
    BOOL result;
    std::string text;
    std::string line;
};

class ReadString : public RegistryTest, public ::testing::WithParamInterface<StringCase> { };

TEST_P(ReadString, ReadsTerminatedTextOfTypeString)
{
    const StringCase& c = GetParam();
    TestDevice::process().setInformation("\"Hardware\"=" + c.value + "\r\n");
    LogCapture log;
    // Larger than the biggest count in the table, 260, so that buffer[c.count] is a valid element
    // to inspect.
    WCHAR buffer[300];
    // The filler exposes a write beyond the count, and also a failed read that does not leave an
    // empty string.
    for (WCHAR& unit : buffer)
        unit = u'#';
    EXPECT_EQ(getQVRegistryString(u"Hardware", buffer, c.count), c.result) << c.what;
    EXPECT_EQ(narrow(buffer), c.text) << c.what;
    EXPECT_EQ(buffer[c.count], u'#') << c.what << ": nothing written past the count";
    EXPECT_TRUE(log.has(c.line)) << c.what << "\n" << log.text();
}

// The count is in WCHARs and includes the terminator: "FAR" needs 4 and fits, "FARLIN" needs 7 and
// fails. Stored data may lack its terminator, and the reader then supplies one. With bytes for A,
// B, C and a count of 3 there is no room left, so the terminator takes the place of C and "AB" is
// returned as a success. Only type 1 (REG_SZ) is accepted, not the related types 2 and 7.
INSTANTIATE_TEST_SUITE_P(Cases, ReadString,
    ::testing::Values(
        StringCase { "a string", "\"Tamrix FARLIN_A6110\"", 260, TRUE, "Tamrix FARLIN_A6110",
            "DEBUG, getQVRegistryString(): HKLM\\Information|Tamrix\\Hardware = Tamrix FARLIN_A6110\r\n" },
        StringCase { "an empty string", "\"\"", 260, TRUE, "", "getQVRegistryString(): HKLM\\Information|Tamrix\\Hardware = \r\n" },
        StringCase { "too long for the count", "\"FARLIN\"", 4, FALSE, "",
            "ERROR, getQVRegistryString(): RegQueryValueEx(HKLM\\Information|Tamrix\\Hardware) failed, error 234\r\n" },
        StringCase { "just fits", "\"FAR\"", 4, TRUE, "FAR", "Hardware = FAR" },
        StringCase { "stored without its terminator", "hex(1):41,00,42,00", 260, TRUE, "AB", "Hardware = AB" },
        StringCase { "without terminator, filling the count", "hex(1):41,00,42,00,43,00", 3, TRUE, "AB", "Hardware = AB" },
        StringCase { "an expandable string", "hex(2):41,00,00,00", 260, FALSE, "",
            "getQVRegistryString(): RegQueryValueEx(HKLM\\Information|Tamrix\\Hardware) returned type = 2, size = 4\r\n" },
        StringCase { "a multi-string", "hex(7):41,00,00,00,00,00", 260, FALSE, "", "returned type = 7, size = 6" },
        StringCase { "a DWORD", "dword:00000001", 260, FALSE, "", "returned type = 4, size = 4" }),
    [](const ::testing::TestParamInfo<StringCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(RegistryTest, AMissingKeyNamesTheValueNotRead)
{
    LogCapture log;
    // Unlike the DWORD reader, this one clears its output on failure, even when no key could be
    // opened.
    WCHAR buffer[16] = u"keep";
    EXPECT_FALSE(getQVRegistryString(u"Hardware", buffer, 16));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_TRUE(log.has("ERROR, getQVRegistryString(): RegOpenKeyEx(HKLM\\Information|Tamrix) failed, error 2, not read Hardware\r\n"));
}

// ---- names and volumes ------------------------------------------------------------------

struct HardwareCase {
    std::string registry; // value lines under Information
    DWORD count;
    std::string name;
};

class HardwareName : public RegistryTest, public ::testing::WithParamInterface<HardwareCase> { };

TEST_P(HardwareName, IsTheModelWithoutTheMakersWord)
{
    TestDevice::process().setInformation(GetParam().registry);
    WCHAR buffer[260] = {};
    EXPECT_TRUE(wincereg_getHardwareName(buffer, GetParam().count));
    EXPECT_EQ(narrow(buffer), GetParam().name);
}

// A leading "Tamrix" is dropped only as a word of its own, so "TamrixX Y" keeps it; the rest is
// cut at the first blank or comma, turning "Tamrix A,B C" into "A". A missing value gives
// "Unknown" and still TRUE. The count includes the terminator for both kinds of name: 5 leaves
// "FARL", 4 leaves "Unk".
INSTANTIATE_TEST_SUITE_P(Cases, HardwareName,
    ::testing::Values(HardwareCase { "\"Hardware\"=\"Tamrix FARLIN_A6110, Navigator 6110\"\r\n", 260, "FARLIN_A6110" },
        HardwareCase { "\"Hardware\"=\"NOVIK3_2300 rev B\"\r\n", 260, "NOVIK3_2300" },
        HardwareCase { "\"Hardware\"=\"DRUMEL2_B620E\"\r\n", 260, "DRUMEL2_B620E" },
        HardwareCase { "\"Hardware\"=\"Tamrix A,B C\"\r\n", 260, "A" },
        HardwareCase { "\"Hardware\"=\"TamrixX Y\"\r\n", 260, "TamrixX" },
        HardwareCase { "\"Hardware\"=\"\"\r\n", 260, "" },
        HardwareCase { "\"Hardware\"=\"Tamrix FARLIN_A6110\"\r\n", 5, "FARL" },
        HardwareCase { "\"Other\"=\"x\"\r\n", 260, "Unknown" },
        HardwareCase { "\"Other\"=\"x\"\r\n", 4, "Unk" }));

TEST_F(RegistryTest, InternalPathFallsBackToTheFlashDisk)
{
    WCHAR path[MAX_PATH];
    {
        LogCapture log(3);
        // The default counts as an answer, so the return value does not tell a caller that the
        // registry had none.
        EXPECT_TRUE(wincereg_getInternalPath(path));
        EXPECT_EQ(narrow(path), "\\My Flash Disk");
        EXPECT_TRUE(log.has("INFO, wincereg_getInternalPath use default path\r\n"));
    }
    // Two levels of escaping: four backslashes in the C++ literal are two in the registry text and
    // one in the stored value.
    TestDevice::process().setInformation("\"Internal\"=\"\\\\Flash\"\r\n");
    EXPECT_TRUE(wincereg_getInternalPath(path));
    EXPECT_EQ(narrow(path), "\\Flash");
}

TEST_F(RegistryTest, ExternalPathAndBaseHardwareAreEmptyWhenMissing)
{
    WCHAR path[MAX_PATH] = u"keep";
    // This path and the base hardware have no default, so a missing value gives FALSE and an
    // emptied buffer.
    EXPECT_FALSE(wincereg_getExternalPath(path));
    EXPECT_EQ(narrow(path), "");
    WCHAR base[32] = u"keep";
    EXPECT_FALSE(wincereg_getBaseHardware(base, 32));
    EXPECT_EQ(narrow(base), "");

    TestDevice::process().setInformation("\"External1\"=\"\\\\SD Card\"\r\n\"BaseHardware\"=\"FARLIN_A6000\"\r\n");
    EXPECT_TRUE(wincereg_getExternalPath(path));
    EXPECT_EQ(narrow(path), "\\SD Card");
    EXPECT_TRUE(wincereg_getBaseHardware(base, 32));
    EXPECT_EQ(narrow(base), "FARLIN_A6000");
}

// ---- wincereg_getStoragePaths ---------------------------------------------------------

struct StorageCase {
    const char* what;
    int platform;
    std::string debugIni; // empty: no debug.ini
    std::string internal;
    std::string external;
};

class StoragePaths : public RegistryTest, public ::testing::WithParamInterface<StorageCase> { };

TEST_P(StoragePaths, ComeFromTheFamilyOrFromDebugIni)
{
    const StorageCase& c = GetParam();
    if (!c.debugIni.empty())
        TestDevice::process().writeFile(u"\\My Flash Disk\\debug.ini", c.debugIni);
    // Distinct presets tell a path the function wrote from one it left to the caller.
    WCHAR internal[MAX_PATH] = u"\\Caller";
    WCHAR external[MAX_PATH] = u"\\CallerCard";
    WCHAR application[MAX_PATH] = u"\\CallerApp";
    EXPECT_TRUE(wincereg_getStoragePaths(c.platform, internal, MAX_PATH, external, MAX_PATH, application, MAX_PATH));
    EXPECT_EQ(narrow(internal), c.internal) << c.what;
    EXPECT_EQ(narrow(external), c.external) << c.what;
    // Only platforms 1 to 30 receive an application path; for 0 and 31 the caller's stays.
    const bool family = c.platform >= 1 && c.platform <= 30;
    EXPECT_EQ(narrow(application), family ? "\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE" : "\\CallerApp") << c.what;
}

// Families ignore debug.ini, as case 30 shows. For 0 and 31, no debug.ini means the default paths,
// but once the file exists only the entries it holds are taken and the rest stay the caller's. The
// two entries are judged differently: an internal path of just a backslash is rejected, while an
// external path without any text is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, StoragePaths,
    ::testing::Values(StorageCase { "a known family", 5, "", "\\My Flash Disk", "\\Storage Card" },
        StorageCase { "the last family", 30, "[Device]\nInternalPath=\\Other\n", "\\My Flash Disk", "\\Storage Card" },
        StorageCase { "Windows Mobile without debug.ini", 31, "", "\\My Flash Disk", "\\Storage Card" },
        StorageCase { "an unknown model without debug.ini", 0, "", "\\My Flash Disk", "\\Storage Card" },
        StorageCase { "a one-character internal path is ignored", 31, "[Device]\nInternalPath=\\\nExternalPath1=\\SD\n", "\\Caller", "\\SD" },
        StorageCase { "paths from debug.ini", 0, "[Device]\nInternalPath=\\Flash\nExternalPath1=\\Card\n", "\\Flash", "\\Card" },
        StorageCase { "an empty external path is taken", 31, "[Device]\nExternalPath1=\n", "\\Caller", "" },
        StorageCase { "a debug.ini without the section", 31, "[Quenta_CE]\nBigMallocBound=1\n", "\\Caller", "\\CallerCard" }),
    [](const ::testing::TestParamInfo<StorageCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(RegistryTest, AStoragePathOfCountZeroIsNotWritten)
{
    WCHAR internal[8] = u"keep";
    WCHAR external[8] = u"keep";
    // A count of 0 switches an output off, which also allows a null application pointer. The 8
    // units for the external path hold seven characters and the terminator.
    EXPECT_TRUE(wincereg_getStoragePaths(3, internal, 0, external, 8, nullptr, 0));
    EXPECT_EQ(narrow(internal), "keep");
    EXPECT_EQ(narrow(external), "\\Storag"); // cut to the count
}

} // namespace
