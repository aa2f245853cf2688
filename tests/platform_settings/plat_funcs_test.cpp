// Platform identification, memory settings, installed memory, flash type, and the
// memory-division tuning against the simulated platform and scripted answers.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"

#include <common.h>
#include <devicesettings.h>
#include <plat_alloc.h>
#include <plat_funcs.h>

#include <functional>
#include <string>
#include <vector>

#include <platform.h>

#include <gtest/gtest.h>
#include <wince/fault.h>

#include "../../wince/kernel/core_exports.h"

namespace {

using tamrix_test::TestDevice;

// The tests of the memory settings write their device settings here, the place from which
// sys_getMemorySettings() is expected to pick them up.
constexpr const char16_t* SETTINGS_FILE = u"\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE\\UserData\\device_settings.ini";

class PlatFuncsTest : public ::testing::Test {
protected:
    void SetUp() override { TestDevice::process().resetToBaseline(); }
};

// ---- platform numbers ------------------------------------------------------------------

struct PlatformCase {
    std::u16string name;
    int number;
};

class PlatformFromName : public ::testing::TestWithParam<PlatformCase> { };

// A name is matched by the identifier it contains, not by equality. Some identifiers contain
// others, so the order of comparison matters: DRUMEL2_B700A02 also contains DRUMEL2_B700 and must
// give 12, not 13.
TEST_P(PlatformFromName, TheFirstIdentifierContainedDecides)
{
    EXPECT_EQ(sys_getPlatformFromName(GetParam().name.c_str()), GetParam().number) << tamrix_test::narrow(GetParam().name.c_str());
}

// One row for each known identifier. Pairs such as DRUMEL2_B620E (7) and DRUMEL2_B620 (8), or
// DRUMEL2_700A02 (10) and DRUMEL2_700 (11), fail if the shorter one is compared first.
INSTANTIATE_TEST_SUITE_P(Table, PlatformFromName,
    ::testing::Values(PlatformCase { u"QUORREL_K801", 24 }, PlatformCase { u"BESKO_A6116", 25 }, PlatformCase { u"FARLIN_A2410", 26 },
        PlatformCase { u"FARLIN_A6110", 27 }, PlatformCase { u"FARLIN_AB2410", 28 }, PlatformCase { u"FARLIN_AB6110", 29 },
        PlatformCase { u"FARLIN_AC6110H", 30 }, PlatformCase { u"DRUMEL2_A800E", 15 }, PlatformCase { u"DRUMEL2_B600E", 6 },
        PlatformCase { u"DRUMEL2_B620E", 7 }, PlatformCase { u"DRUMEL2_B620", 8 }, PlatformCase { u"DRUMEL2_B725", 9 },
        PlatformCase { u"DRUMEL2_B720", 14 }, PlatformCase { u"DRUMEL2_B700A02", 12 }, PlatformCase { u"DRUMEL2_B700", 13 },
        PlatformCase { u"DRUMEL2_700A02", 10 }, PlatformCase { u"DRUMEL2_700", 11 }, PlatformCase { u"NOVIK2_1500", 1 },
        PlatformCase { u"NOVIK2_2300", 2 }, PlatformCase { u"NOVIK2_200", 3 }, PlatformCase { u"NOVIK2_B200", 4 },
        PlatformCase { u"NOVIK2_B220", 5 }, PlatformCase { u"PLATFORM_WM6", 31 }, PlatformCase { u"ZAPHO_B6120", 16 },
        PlatformCase { u"NOVIK3_2300", 17 }, PlatformCase { u"NOVIK3_6000", 18 }, PlatformCase { u"NOVIK3_6006", 19 },
        PlatformCase { u"NOVIK3_A6120", 20 }, PlatformCase { u"NOVIK3_AB2300", 21 }, PlatformCase { u"NOVIK3_AB6120", 22 },
        PlatformCase { u"NOVIK3_AB6126", 23 }));

// Case does not matter, and text before or after the identifier is allowed; an unknown, partial or
// empty name gives 0. The last two rows fix the usable length: 247 + 12 = 259 characters still
// match, while at 250 + 12 = 262 the end of the identifier is lost and the result is 0.
INSTANTIATE_TEST_SUITE_P(Edges, PlatformFromName,
    ::testing::Values(PlatformCase { u"farlin_ab6110-x", 29 }, PlatformCase { u"Navigator FARLIN_A6110 rev2", 27 },
        PlatformCase { u"DRUMEL2_B700A02x", 12 }, PlatformCase { u"DRUMEL2_700A02", 10 }, PlatformCase { u"platform_wm6", 31 },
        PlatformCase { u"UNKNOWN_MODEL", 0 }, PlatformCase { u"", 0 }, PlatformCase { u"FARLIN", 0 },
        PlatformCase { std::u16string(250, u'x') + u"FARLIN_A6110", 0 }, PlatformCase { std::u16string(247, u'x') + u"FARLIN_A6110", 27 }));

// construct() has to run after each change of the answers, so that the common object takes up the
// name the library gives now. When getDeviceName fails there is no name to match, and the platform
// becomes 0 instead of keeping the earlier 23.
TEST_F(PlatFuncsTest, ThePlatformOfThisDeviceComesFromTheLibrarysName)
{
    TestDevice::process().setLibraryAnswers("[identity]\nname=NOVIK3_AB6126\n");
    CCommon::getInstance()->construct();
    EXPECT_EQ(sys_getPlatform(), 23);
    TestDevice::process().setLibraryAnswers("[fail]\nnames=getDeviceName\n");
    CCommon::getInstance()->construct();
    EXPECT_EQ(sys_getPlatform(), 0);
}

// ---- the number parser of the device settings -------------------------------------------

struct PlatNumberCase {
    std::string text;
    int value;
};

// Each case pairs the raw text of a setting with the signed 32-bit number it must give; text that
// cannot be read gives 0 and not an error.
class ParseSettingNumber : public ::testing::TestWithParam<PlatNumberCase> { };

TEST_P(ParseSettingNumber, FollowsTheSettingsRules)
{
    EXPECT_EQ(sys_parseNumber(GetParam().text.c_str()), GetParam().value) << GetParam().text;
}

// Digits without a prefix are decimal until another character appears, which turns the whole text
// into hex: "12" is 12, but "12z" is read as hex up to the z and gives 0x12 = 18. A minus sign
// works with decimal only, so "-0x10" gives 0. A leading space gives 0 as well, 4294967295 wraps
// to -1, and a text of 128 characters is refused with 0.
INSTANTIATE_TEST_SUITE_P(Cases, ParseSettingNumber,
    ::testing::Values(PlatNumberCase { "0x1F", 31 }, PlatNumberCase { "-12", -12 }, PlatNumberCase { "1F", 31 }, PlatNumberCase { "12", 12 },
        PlatNumberCase { "TRUE", 0 }, PlatNumberCase { "", 0 }, PlatNumberCase { "0X10", 16 }, PlatNumberCase { "12z", 0x12 },
        PlatNumberCase { "z12", 0 }, PlatNumberCase { "-0x10", 0 }, PlatNumberCase { " 12", 0 }, PlatNumberCase { "4294967295", -1 },
        PlatNumberCase { "1A", 26 }, PlatNumberCase { std::string(127, '1').substr(0, 9), 111111111 },
        PlatNumberCase { std::string(128, '1'), 0 }));

// ---- sys_getMemorySettings ----------------------------------------------------------------

struct MemoryCase {
    const char* what;
    std::string settings; // device_settings.ini
    // The folder decides whether debug.ini is found, so each case names the full path at which the
    // file is written.
    const char16_t* debugIniPlace; // null: none
    std::string debugIni;
    DWORD expected[4]; // MapCacheSizeMax, MapCacheSizeMin, MinStoragePage, BigMallocBound
    // Pieces of text that must appear somewhere in the log; their order and any other lines are
    // not checked.
    std::vector<std::string> lines;
};

// The base fixture's SetUp() resets the device for each parameter, so a debug.ini written by one
// case is not found by the next.
class MemorySettings : public PlatFuncsTest, public ::testing::WithParamInterface<MemoryCase> { };

TEST_P(MemorySettings, DebugIniWinsOverTheDeviceSettings)
{
    const MemoryCase& c = GetParam();
    TestDevice::process().writeFile(SETTINGS_FILE, c.settings);
    if (c.debugIniPlace)
        TestDevice::process().writeFile(c.debugIniPlace, c.debugIni);
    // Must be set before the call: the settings are held in process-wide state, and without the
    // flag a case could see values built from an earlier case's file.
    g_deviceSettingsPending = TRUE; // built anew for this case
    // The caller's built-in values go in through the same variables that carry the results out. A
    // key found in neither file leaves its variable as it was.
    DWORD values[4] = { 0x01100000, 0x00800000, 900, 0 };
    LogCapture log;
    sys_getMemorySettings(&values[0], &values[1], &values[2], &values[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values[i], c.expected[i]) << c.what << ", setting " << i;
    for (const std::string& line : c.lines)
        EXPECT_TRUE(log.has(line)) << c.what << ": " << line << "\n" << log.text();
    EXPECT_TRUE(log.has("sys_getMemorySettings()+")) << "the TRACE line";
}

// A valid settings file with an unrelated key only, so that the four memory values can come from
// debug.ini or from the built-in values alone.
const char* const SILENT = "[Default]\nrds time=1\n";

// The files are merged key by key: in "debug.ini wins", BigMallocBound becomes 0x10000 from
// debug.ini while MapCacheSizeMax stays 1 from the device settings. A key present with 0 counts as
// given and overrides 0x8000. Here "-0x10" does give -16, stored in the DWORD as 0xFFFFFFF0,
// unlike in sys_parseNumber().
INSTANTIATE_TEST_SUITE_P(Cases, MemorySettings,
    ::testing::Values(
        MemoryCase { "neither file gives a value", SILENT, nullptr, "", { 0x01100000, 0x00800000, 900, 0 }, {} },
        MemoryCase { "the device settings", "[Default]\nMapCacheSizeMax=0x200000\nMinStoragePage=100\n", nullptr, "",
            { 0x200000, 0x00800000, 100, 0 },
            { "DEBUG, sys_getMemorySettings(): MapCacheSizeMax = 2097152\r\n", "sys_getMemorySettings(): MinStoragePage = 100\r\n" } },
        MemoryCase { "debug.ini on the storage card", SILENT, u"\\Storage Card\\debug.ini", "[Quenta_CE]\nBigMallocBound=0x10000\n",
            { 0x01100000, 0x00800000, 900, 65536 },
            { "DEBUG, sys_getMemorySettings(): BigMallocBound = 65536, read from debug.ini\r\n",
                "sys_getMemorySettings(): BigMallocBound = 65536\r\n", "CIniFile::close(): Closed file \\Storage Card\\debug.ini\r\n" } },
        MemoryCase { "debug.ini in the program's folder", SILENT, u"\\My Flash Disk\\Orthelin\\debug.ini",
            "[Quenta_CE]\nMapCacheSizeMin=0x400000\n", { 0x01100000, 0x400000, 900, 0 },
            { "sys_getMemorySettings(): MapCacheSizeMin = 4194304, read from debug.ini" } },
        MemoryCase { "debug.ini in the root folder", SILENT, u"\\debug.ini", "[Quenta_CE]\nMinStoragePage=1200\n",
            { 0x01100000, 0x00800000, 1200, 0 }, { "MinStoragePage = 1200, read from debug.ini" } },
        MemoryCase { "debug.ini on the internal flash", SILENT, u"\\My Flash Disk\\debug.ini", "[Quenta_CE]\nMapCacheSizeMax=-0x10\n",
            { 0xFFFFFFF0u, 0x00800000, 900, 0 }, { "MapCacheSizeMax = -16, read from debug.ini" } },
        MemoryCase { "debug.ini wins", "[Default]\nBigMallocBound=0x8000\nMapCacheSizeMax=1\n", u"\\My Flash Disk\\debug.ini",
            "[Quenta_CE]\nBigMallocBound=0x10000\n", { 1, 0x00800000, 900, 0x10000 }, {} },
        MemoryCase { "a 0 in debug.ini clears the setting", "[Default]\nBigMallocBound=0x8000\n", u"\\My Flash Disk\\debug.ini",
            "[Quenta_CE]\nBigMallocBound=0\n", { 0x01100000, 0x00800000, 900, 0 }, {} },
        MemoryCase { "another section of debug.ini is not read", SILENT, u"\\My Flash Disk\\debug.ini",
            "[Device]\nBigMallocBound=0x10000\n", { 0x01100000, 0x00800000, 900, 0 }, {} },
        MemoryCase { "every key from debug.ini", SILENT, u"\\My Flash Disk\\debug.ini",
            "[Quenta_CE]\nBigMallocBound=4\nMinStoragePage=3\nMapCacheSizeMin=2\nMapCacheSizeMax=1\n", { 1, 2, 3, 4 }, {} }),
    [](const ::testing::TestParamInfo<MemoryCase>& info) { return "Case" + std::to_string(info.index); });

// No settings file is written here. The built-in values survive, and the pending flag stays TRUE,
// so the settings are not marked as built when there was nothing to build them from.
TEST_F(PlatFuncsTest, MemorySettingsWithoutDeviceSettingsKeepTheBuiltInValues)
{
    g_deviceSettingsPending = TRUE;
    DWORD values[4] = { 0x01100000, 0x00800000, 900, 0 };
    sys_getMemorySettings(&values[0], &values[1], &values[2], &values[3]);
    EXPECT_EQ(values[0], 0x01100000u);
    EXPECT_EQ(values[3], 0u);
    EXPECT_TRUE(g_deviceSettingsPending);
}

// ---- installed memory and flash type ------------------------------------------------------

struct HardwareMemoryCase {
    long storePages;
    long totalPhys;
    DWORD expected;
    std::string line;
};

// The result is the store's size plus physical memory, taken up to a multiple of 8 MB. The log
// line shows the sum before rounding.
class HardwareMemory : public PlatFuncsTest, public ::testing::WithParamInterface<HardwareMemoryCase> { };

TEST_P(HardwareMemory, IsRoundedUpToTheNextEightMegabytes)
{
    const HardwareMemoryCase& c = GetParam();
    TestDevice::process().setDeviceIniSection("memory", "total_phys=" + std::to_string(c.totalPhys) + "\navail_phys=1048576\n"
            + "store_pages=" + std::to_string(c.storePages) + "\nram_pages=1000\npage_size=4096\n");
    LogCapture log;
    DWORD bytes = 0;
    EXPECT_TRUE(sys_getHardwareMemory(&bytes));
    EXPECT_EQ(bytes, c.expected);
    EXPECT_TRUE(log.has(c.line)) << log.text();
}

// 3584 pages of 4096 bytes are 14 MB; with 48 MB that makes 62 and rounds to 64. An exact multiple
// still moves on: 16 + 48 = 64 gives 72, and 0 gives 8. The log prints the bytes left over after
// whole megabytes behind the point, so one page above 48 MB appears as 48.4096.
INSTANTIATE_TEST_SUITE_P(Cases, HardwareMemory,
    ::testing::Values(HardwareMemoryCase { 3584, 48 << 20, 64 << 20, "Total physical RAM in the order of: 0x3e00000 (approx 62.0 MB)\r\n" },
        HardwareMemoryCase { 4096, 48 << 20, 72 << 20, "Total physical RAM in the order of: 0x4000000 (approx 64.0 MB)\r\n" },
        HardwareMemoryCase { 1, 48 << 20, 56 << 20, "(approx 48.4096 MB)" },
        HardwareMemoryCase { 0, 0, 8 << 20, "0x0 (approx 0.0 MB)" }));

TEST_F(PlatFuncsTest, HardwareMemoryWithoutTheStoreCountsPhysicalMemoryOnly)
{
    TestDevice::process().setDeviceIniSection("memory", "total_phys=50331648\navail_phys=1048576\nstore_pages=4096\npage_size=4096\n");
    // With the store unreadable, its 4096 pages drop out of the sum: 48 MB alone rounds to 56,
    // where the full sum of 64 would give 72. The call still returns TRUE, so the only signs of
    // the failure are the log line and error 31 in g_lastError.
    wince::fault::set("GetStoreInformation", 0, ERROR_GEN_FAILURE, 1);
    LogCapture log;
    DWORD bytes = 0;
    EXPECT_TRUE(sys_getHardwareMemory(&bytes));
    wince::fault::clear();
    EXPECT_EQ(bytes, 56u << 20);
    EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_TRUE(log.has("ERROR, sys_getHardwareMemory(): GetStoreInformation() failed, error 31\r\n")) << log.text();
}

TEST_F(PlatFuncsTest, FlashTypeIsTheRegistrysValue)
{
    // 7 is a marker: a failed read must return FALSE and leave the caller's variable untouched.
    DWORD type = 7;
    EXPECT_FALSE(sys_getFlashType(&type));
    EXPECT_EQ(type, 7u);
    TestDevice::process().setInformation("\"FlashType\"=dword:00000002\r\n");
    EXPECT_TRUE(sys_getFlashType(&type));
    EXPECT_EQ(type, 2u);
}

// ---- the memory division -----------------------------------------------------------------

// Scripted answers of coredll.dll's two division entry points; the platform's own come
// back when the script ends.
class ScriptedDivision {
public:
    // The store and RAM counts are the division that the script reports at first; set decides the
    // answer to each requested change. From here until the destructor runs, lookups of the two
    // exports reach this object.
    ScriptedDivision(DWORD store, DWORD ram, std::function<DWORD(DWORD)> set)
    {
        // The exports are plain function pointers with no room for an object, so the static
        // functions find their script through this pointer. Two scripts must therefore not be
        // alive at once.
        s_active = this;
        m_store = store;
        m_ram = ram;
        m_set = std::move(set);
        // The real entry points have to be read before the replacements are registered, or the
        // destructor would put the script's own functions back.
        m_realGet = wince::kernel::findCoreExport("GetSystemMemoryDivision");
        m_realSet = wince::kernel::findCoreExport("SetSystemMemoryDivision");
        // Assigning to the typed pointers lets the compiler check both signatures; the casts to
        // FARPROC below would accept a function of any type.
        PFN_GetSystemMemoryDivision get = &ScriptedDivision::get;
        PFN_SetSystemMemoryDivision change = &ScriptedDivision::change;
        wince::kernel::registerCoreExport("GetSystemMemoryDivision", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(get)));
        wince::kernel::registerCoreExport("SetSystemMemoryDivision", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(change)));
    }
    // Runs when a check leaves the test early as well, so the replacements do not outlive the
    // object they point to.
    ~ScriptedDivision()
    {
        wince::kernel::registerCoreExport("GetSystemMemoryDivision", m_realGet);
        wince::kernel::registerCoreExport("SetSystemMemoryDivision", m_realSet);
        // Also brings back an export that the test hid with hideCoreExport(), which registering
        // the saved pointers is not relied on to do.
        wince::kernel::restoreCoreExports();
        s_active = nullptr;
    }

    // The accepted change: the store takes n pages, RAM the rest.
    static DWORD accept(DWORD n)
    {
        // The total is taken before either count changes, so no page is gained or lost: with 4096
        // + 12288 = 16384, accept(100) leaves 100 and 16284. A count above the total would wrap
        // the unsigned RAM value, so scripts must stay below it.
        const DWORD total = s_active->m_store + s_active->m_ram;
        s_active->m_store = n;
        s_active->m_ram = total - n;
        return SYSMEM_CHANGED;
    }

    // The requested store page counts in call order, refused ones included. It stays empty when
    // the change entry point is hidden, since the script is then not reached.
    std::vector<DWORD> calls;

private:
    static BOOL get(LPDWORD store, LPDWORD ram, LPDWORD pageSize)
    {
        *store = s_active->m_store;
        *ram = s_active->m_ram;
        *pageSize = 4096;
        return TRUE;
    }
    // Records the count before asking the script, so the list shows every attempt whatever the
    // answer. Only accept() alters the division; any other answer leaves get() reporting the old
    // one.
    static DWORD change(DWORD n)
    {
        s_active->calls.push_back(n);
        return s_active->m_set(n);
    }

    // Set by the constructor and cleared last by the destructor; accept(), get() and change()
    // dereference it without a check, so they need a live script.
    static inline ScriptedDivision* s_active = nullptr;
    // The division as get() reports it; m_store and m_ram together keep the total given to the
    // constructor.
    DWORD m_store = 0;
    DWORD m_ram = 0;
    std::function<DWORD(DWORD)> m_set;
    FARPROC m_realGet = nullptr;
    FARPROC m_realSet = nullptr;
};

struct BestDivisionCase {
    const char* what;
    DWORD minimum;
    // The range includes this count: 10 to 14 makes five attempts.
    DWORD maximum;
    std::function<DWORD(DWORD)> set;
    const char* hidden; // a coredll export to hide, or null
    BOOL result;
    // The exact sequence expected; one attempt too many after a success fails the test just as a
    // missing one does.
    std::vector<DWORD> calls;
    // A count of 0 means that the text must not appear at all, which is how the cases show that a
    // step was skipped.
    std::vector<std::pair<std::string, size_t>> lines; // text and how often it appears
};

class BestDivision : public PlatFuncsTest, public ::testing::WithParamInterface<BestDivisionCase> { };

TEST_P(BestDivision, TriesPageCountsUntilOneIsInForce)
{
    const BestDivisionCase& c = GetParam();
    // The script must exist before an export is hidden, because its constructor registers both
    // names again.
    ScriptedDivision script(4096, 12288, c.set);
    if (c.hidden)
        wince::kernel::hideCoreExport(c.hidden);
    LogCapture log;
    EXPECT_EQ(SetBestMemoryDivision(c.minimum, c.maximum), c.result) << c.what;
    EXPECT_EQ(script.calls, c.calls) << c.what;
    for (const auto& [line, times] : c.lines)
        EXPECT_EQ(log.count(line), times) << c.what << ": " << line << "\n" << log.text();
}

// Sets the error as well as the result code, because the log lines under test print the last
// error, 8 here.
DWORD failWithNoMemory(DWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SYSMEM_FAILED;
}

// An answer of success is not enough: the new division is read back and must be in force. With the
// query missing, three changes are accepted but none can be confirmed, so the whole range is tried
// and the result is FALSE. With the change missing, each attempt counts as failed with error 127.
// Percentages are cut, not rounded: 100 of 16384 shows 0%, 16284 shows 99%. A minimum above the
// maximum tries nothing.
INSTANTIATE_TEST_SUITE_P(Script, BestDivision,
    ::testing::Values(
        BestDivisionCase { "accepted at once", 100, 200, ScriptedDivision::accept, nullptr, TRUE, { 100 },
            { { "SetMemoryDivision(100): SetSystemMemoryDivision - memory division was changed successfully\r\n", 1 },
                { "SetBestMemoryDivision: Storage Pages = 100 / 16384 (0%)\r\n", 1 },
                { "SetBestMemoryDivision: Ram Pages = 16284 / 16384 (99%)\r\n", 1 },
                { "SetBestMemoryDivision: SetMemoryDivision(100) okay\r\n", 1 } } },
        BestDivisionCase { "a reboot needed for every count", 10, 14, [](DWORD) { return DWORD(SYSMEM_MUSTREBOOT); }, nullptr, FALSE,
            { 10, 11, 12, 13, 14 },
            { { "SetSystemMemoryDivision - need reboot to accept memory division changes\r\n", 5 },
                { "SetBestMemoryDivision: Storage Pages = 4096 / 16384 (25%)\r\n", 5 }, { "SetBestMemoryDivision: SetMemoryDivision(14) failed, error", 1 },
                { "okay", 0 } } },
        BestDivisionCase { "a reboot pending", 10, 11, [](DWORD) { return DWORD(SYSMEM_REBOOTPENDING); }, nullptr, FALSE, { 10, 11 },
            { { "SetMemoryDivision(10): SetSystemMemoryDivision - cannot change memory division because the system should be rebooted "
                "after the previous call before\r\n",
                1 } } },
        BestDivisionCase { "failures until a count fits", 10, 20,
            [](DWORD n) { return n < 12 ? failWithNoMemory(n) : ScriptedDivision::accept(n); }, nullptr, TRUE, { 10, 11, 12 },
            { { "SetSystemMemoryDivision - changes failed, error 8\r\n", 2 }, { "SetBestMemoryDivision: SetMemoryDivision(11) failed, error 8\r\n", 1 },
                { "SetBestMemoryDivision: SetMemoryDivision(12) okay\r\n", 1 } } },
        BestDivisionCase { "an answer outside the four codes prints nothing of its own", 10, 10, [](DWORD) { return DWORD(7); }, nullptr, FALSE,
            { 10 }, { { "SetSystemMemoryDivision -", 0 }, { "SetBestMemoryDivision: Storage Pages", 1 } } },
        BestDivisionCase { "the query missing", 10, 12, ScriptedDivision::accept, "GetSystemMemoryDivision", FALSE, { 10, 11, 12 },
            { { "changed successfully", 3 }, { "Storage Pages", 0 }, { "okay", 0 } } },
        BestDivisionCase { "the change missing", 10, 11, ScriptedDivision::accept, "SetSystemMemoryDivision", FALSE, {},
            { { "SetSystemMemoryDivision - changes failed, error 127\r\n", 2 } } },
        BestDivisionCase { "an empty range", 20, 10, ScriptedDivision::accept, nullptr, FALSE, {}, { { "SetMemoryDivision", 0 } } }),
    [](const ::testing::TestParamInfo<BestDivisionCase>& info) { return "Case" + std::to_string(info.index); });

// No script here: the calls reach the simulated platform's own entry points. A store of 0 pages is
// refused with error 87, the invalid parameter code, and 1000 pages leave RAM 16384 - 1000 =
// 15384.
TEST_F(PlatFuncsTest, TheSimulatedDivisionAnswersThroughCoredll)
{
    DWORD store = 0, ram = 0, pageSize = 0;
    ASSERT_TRUE(GetMemoryDivision(&store, &ram, &pageSize));
    EXPECT_EQ(store, 4096u);
    EXPECT_EQ(ram, 12288u);
    EXPECT_EQ(pageSize, 4096u);
    LogCapture log;
    EXPECT_EQ(SetMemoryDivision(0), DWORD(SYSMEM_FAILED));
    EXPECT_TRUE(log.has("SetMemoryDivision(0): SetSystemMemoryDivision - changes failed, error 87\r\n")) << log.text();
    EXPECT_EQ(SetMemoryDivision(1000), DWORD(SYSMEM_CHANGED));
    ASSERT_TRUE(GetMemoryDivision(&store, &ram, &pageSize));
    EXPECT_EQ(store, 1000u);
    EXPECT_EQ(ram, 15384u);
}

// The minimum is 512 KB plus the used bytes and a further 32 KB, the latter two divided by 0.996,
// with the fraction dropped.
TEST(MinimumStorage, GrowsWithWhatTheStoreHolds)
{
    EXPECT_EQ(wince_minimumStorage(0), 0x80000u + 32899u); // 32 KB / 0.996
    // 0x206000 is 2121728 bytes; with 32768 more and divided by 0.996 that is 2163148, and adding
    // 524288 gives 2687436 = 0x2901CC.
    EXPECT_EQ(wince_minimumStorage(0x206000), 0x2901CCu);
    // The result stops at the largest DWORD. Wrapping round would turn the fullest store into one
    // of the smallest minimums.
    EXPECT_EQ(wince_minimumStorage(0xFFFFFFFFu), 0xFFFFFFFFu);
}

// ---- the tuning, once per process and once per device start ---------------------------------

// A device whose memory status leaves the tuning five page counts to try (656 to 660):
// the store holds 2 MB, programs use all but 2707456 bytes of 64 MB.
const char* const TUNING_MEMORY = "total_phys=67108864\navail_phys=2707456\ntotal_virtual=33554432\navail_virtual=25165824\n"
                                  "store_pages=4096\nram_pages=12288\npage_size=4096\nstore_used=2097152\n";

// The tuning leaves a process-wide flag and a named mutex behind, so the tests below run it in a
// fresh process; otherwise the first tuning would make the later ones do nothing.
class OrganiseMemory : public PlatFuncsTest {
protected:
    void SetUp() override
    {
        // The reset comes first, so that the memory section is laid over the baseline and not
        // replaced by it.
        PlatFuncsTest::SetUp();
        TestDevice::process().setDeviceIniSection("memory", TUNING_MEMORY);
    }
};

// The lower bound: 2 MB used plus a margin of 6 pages is 0x206000, whose minimum of 0x2901CC bytes
// holds 656 whole pages. The upper bound: programs use 15723 pages and get one more, and 16384 -
// 15724 = 660. The first count, 656, is accepted, so RAM gets 15728.
TEST_F(OrganiseMemory, GivesTheStoreItsMinimumAndProgramsTheRest)
{
    IN_FRESH_PROCESS({
        ASSERT_FALSE(g_memoryInitDone);
        LogCapture log;
        wince_organiseMemory();
        EXPECT_TRUE(g_memoryInitDone);
        DWORD store = 0, ram = 0, pageSize = 0;
        ASSERT_TRUE(GetMemoryDivision(&store, &ram, &pageSize));
        EXPECT_EQ(store, 656u);
        EXPECT_EQ(ram, 16384u - 656u);
        const char* const lines[] = {
            "wince_organiseMemory(): Dumping memory stats before reorganising memory:\r\n",
            "wince_organiseMemory(): Object store Total: 16777216 (0x1000000)  16.00\r\n",
            "wince_organiseMemory(): Object store Free : 14680064 (0xe00000)  14.00\r\n",
            "wince_organiseMemory(): Object store Used : 2121728 (0x206000) (518 pages)   2.02\r\n",
            "wince_organiseMemory(): Min Storage: 0x2901cc (656 pages)   2.56\r\n",
            "wince_organiseMemory(): dwTotalPhys 0x4000000  64.00\r\n",
            "wince_organiseMemory(): dwAvailPhys 0x295000   2.58\r\n",
            "wince_organiseMemory(): Used Phys   0x3d6b000 (15723 pages)  61.42\r\n",
            "wince_organiseMemory(): dwTotalVirtual 33554432 0x2000000  32.00\r\n",
            "wince_organiseMemory(): dwAvailVirtual 25165824 0x1800000  24.00\r\n",
            "wince_organiseMemory(): Used Virtual   8388608 0x800000 (2048 pages)   8.00\r\n",
            "wince_organiseMemory(): Min RAM: 0x3d6c000 (15724 pages)  61.42\r\n",
            "wince_organiseMemory(): Storage Pages = 4096 / 16384 (25%)\r\n",
            "wince_organiseMemory(): Ram Pages = 12288 / 16384 (75%)\r\n",
            "SetMemoryDivision(656): SetSystemMemoryDivision - memory division was changed successfully\r\n",
            "SetBestMemoryDivision: SetMemoryDivision(656) okay\r\n",
            "wince_organiseMemory(): Took ",
        };
        const std::string text = log.text();
        size_t at = 0;
        for (const char* line : lines) {
            // Searching from the last match onwards checks the order as well as the presence of
            // the lines. After a miss the position stays, so one missing line does not make the
            // later ones fail too.
            const size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << "in order: " << line << "\n" << text;
            if (found != std::string::npos)
                at = found;
        }

        // The named mutex stays: a second tuning in this process (or in any other while
        // this one lives) does nothing.
        LogCapture again;
        wince_organiseMemory();
        EXPECT_EQ(again.text().find("Dumping"), std::string::npos);
        EXPECT_TRUE(again.has("DEBUG, wince_organiseMemory(): Not reorganising memory because someone else has already done it (0xb7)\r\n"))
            << again.text();
    });
}

// 0xb7 is 183, ERROR_ALREADY_EXISTS: having the mutex's name in existence is enough, nobody needs
// to own it. The process that comes second leaves both the division and its own g_memoryInitDone
// as they were.
TEST_F(OrganiseMemory, AnotherProcessHoldingTheMutexKeepsTheDivision)
{
    // Held by this process only; the child must not take it itself.
    HANDLE held = tamrix_test::isFreshProcessChild() ? nullptr : CreateMutexW(nullptr, FALSE, u"wince_organiseMemory");
    // In the child a null handle is intended; in the parent it would mean that the mutex was not
    // created and the test would prove nothing.
    ASSERT_TRUE(tamrix_test::isFreshProcessChild() || held != nullptr);
    IN_FRESH_PROCESS({
        LogCapture log;
        wince_organiseMemory();
        EXPECT_FALSE(g_memoryInitDone);
        EXPECT_TRUE(log.has("Not reorganising memory because someone else has already done it (0xb7)")) << log.text();
        DWORD store = 0, ram = 0, pageSize = 0;
        ASSERT_TRUE(GetMemoryDivision(&store, &ram, &pageSize));
        EXPECT_EQ(store, 4096u);
    });
    // The handle has to stay open until the child is done. Closing the last one removes the name,
    // and the child would then create the mutex itself and tune.
    if (held)
        CloseHandle(held);
}

// The flag is tested before anything else. The empty log shows that not even the mutex was tried,
// since finding it taken would have written a line.
TEST_F(OrganiseMemory, AFinishedInitialisationIsNotTunedAgain)
{
    IN_FRESH_PROCESS({
        g_memoryInitDone = TRUE;
        LogCapture log;
        wince_organiseMemory();
        EXPECT_EQ(log.text(), "");
        DWORD store = 0, ram = 0, pageSize = 0;
        ASSERT_TRUE(GetMemoryDivision(&store, &ram, &pageSize));
        EXPECT_EQ(store, 4096u);
    });
}

// Without the current division there is no total to share out, so no change is attempted. The
// initialisation still counts as done, so the same process does not try again later.
TEST_F(OrganiseMemory, AMissingDivisionQuerySkipsTheTuning)
{
    // The export is restored before the last query, because GetMemoryDivision() needs it to show
    // that the store still has its 4096 pages.
    IN_FRESH_PROCESS({
        wince::kernel::hideCoreExport("GetSystemMemoryDivision");
        LogCapture log;
        wince_organiseMemory();
        EXPECT_TRUE(g_memoryInitDone);
        EXPECT_TRUE(log.has("wince_organiseMemory(): GetMemoryDivision() failed, error 127\r\n")) << log.text();
        EXPECT_FALSE(log.has("SetMemoryDivision"));
        EXPECT_FALSE(log.has("Storage Pages"));
        wince::kernel::restoreCoreExports();
        DWORD store = 0, ram = 0, pageSize = 0;
        ASSERT_TRUE(GetMemoryDivision(&store, &ram, &pageSize));
        EXPECT_EQ(store, 4096u);
    });
}

// Here the entry point exists but returns a failure, so the log carries the call's own error 31
// and not the 127 of a missing export.
TEST_F(OrganiseMemory, AFailingQueryIsReportedWithItsError)
{
    IN_FRESH_PROCESS({
        wince::fault::set("GetSystemMemoryDivision", 0, ERROR_GEN_FAILURE, 1);
        LogCapture log;
        wince_organiseMemory();
        wince::fault::clear();
        EXPECT_TRUE(log.has("wince_organiseMemory(): GetMemoryDivision() failed, error 31\r\n")) << log.text();
        EXPECT_FALSE(log.has("SetMemoryDivision"));
    });
}

// An answer that asks for a reboot does not put the count in force, so all five counts from 656 to
// 660 are tried. Even with no success the tuning runs to its closing line and marks itself done.
TEST_F(OrganiseMemory, ARebootForEveryCountTriesThemAll)
{
    IN_FRESH_PROCESS({
        ScriptedDivision script(4096, 12288, [](DWORD) { return DWORD(SYSMEM_MUSTREBOOT); });
        LogCapture log;
        wince_organiseMemory();
        EXPECT_EQ(script.calls, (std::vector<DWORD> { 656, 657, 658, 659, 660 }));
        EXPECT_EQ(log.count("need reboot to accept memory division changes"), 5u) << log.text();
        EXPECT_FALSE(log.has("okay"));
        EXPECT_TRUE(log.has("wince_organiseMemory(): Took "));
        EXPECT_TRUE(g_memoryInitDone);
    });
}

// The script refuses 656, 657 and 658 and accepts 659. The three failures are logged one by one,
// and 660 is not tried because the search ends at the first count in force.
TEST_F(OrganiseMemory, FailedChangesAreReportedAndTheRestTried)
{
    IN_FRESH_PROCESS({
        ScriptedDivision script(4096, 12288, [](DWORD n) { return n < 659 ? failWithNoMemory(n) : ScriptedDivision::accept(n); });
        LogCapture log;
        wince_organiseMemory();
        EXPECT_EQ(script.calls, (std::vector<DWORD> { 656, 657, 658, 659 }));
        EXPECT_EQ(log.count("SetSystemMemoryDivision - changes failed, error 8\r\n"), 3u) << log.text();
        EXPECT_TRUE(log.has("SetBestMemoryDivision: SetMemoryDivision(659) okay\r\n"));
    });
}

// A failed store query does not stop the tuning. The used size falls back to 0 plus the 6-page
// margin, 24576 bytes, and the line with the store's total is left out because there is no figure
// for it.
TEST_F(OrganiseMemory, WithoutStoreInformationTheStoreCountsAsItsMargin)
{
    // The script accepts the first count, so the front of its call list is the computed minimum
    // itself.
    IN_FRESH_PROCESS({
        ScriptedDivision script(4096, 12288, ScriptedDivision::accept);
        wince::fault::set("GetStoreInformation", 0, ERROR_GEN_FAILURE, 1);
        LogCapture log;
        wince_organiseMemory();
        wince::fault::clear();
        EXPECT_TRUE(log.has("wince_organiseMemory(): GetStoreInformation() failed, error 31\r\n")) << log.text();
        EXPECT_TRUE(log.has("wince_organiseMemory(): Object store Used : 24576 (0x6000) (6 pages)   0.02\r\n")) << log.text();
        EXPECT_FALSE(log.has("Object store Total"));
        // 512 KB + (24 KB + 32 KB) / 0.996: 142 pages.
        ASSERT_FALSE(script.calls.empty());
        EXPECT_EQ(script.calls.front(), 142u);
    });
}

} // namespace
