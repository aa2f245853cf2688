// The station list: channels, the search, the clearing after a scan, and its files
// stnlist.ini and the legacy stnlist.dat on the test device.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"
#include "traffic_state.h"

#include <stationlist.h>
#include <storagepaths.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tamrix_test::TestDevice;
using traffic_test::station;
using traffic_test::stationFrequencies;

// The tests share the globals of the station list and the files of the test device, so both are
// put back before each test; the Data folder is then made, as the station files live in it.
class StationListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestDevice::process().resetToBaseline();
        TestDevice::process().makeFolder(traffic_test::DATA_FOLDER);
        traffic_test::resetTrafficState();
    }
    void TearDown() override { traffic_test::resetTrafficState(); }

    static std::string ini() { return TestDevice::process().readFile(traffic_test::STATION_INI); }
    static bool exists(const char16_t* path) { return TestDevice::process().exists(path); }
};

// A little-endian legacy record, byte by byte.
void appendWord(std::string& bytes, unsigned value)
{
    // Low byte first: 1000 is 0x03E8 and becomes E8 03. Bits above the sixteenth are dropped.
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
}

std::string legacyRecord(unsigned frequency, unsigned pi, const char* name, unsigned first = 0)
{
    std::string record;
    // The order is fixed by the format: entries, index, current, frequency, PI, signal, location
    // table, ODA, TMC, remove counter. `first` sets the first three, so first = 1 gives 1, 2, 3,
    // which tells them apart when read back.
    const unsigned fields[10] = { first, first + 1, first + 2, frequency, pi, 30, 4, 5, 6, 1 };
    for (unsigned field : fields)
        appendWord(record, field);
    char padded[20] {};
    // strnlen stops at 20, so a longer name is cut, and a name of exactly 20 characters leaves no
    // terminator, which the parser test at the end needs.
    std::memcpy(padded, name, strnlen(name, sizeof(padded)));
    record.append(padded, sizeof(padded));
    return record;
}

// `count` is written as given and not taken from `records`, so a header can promise more than
// follows. The size is 6 + 40 * records bytes: 86 for two.
std::string legacyFile(unsigned version, unsigned current, unsigned count, const std::vector<std::string>& records)
{
    std::string bytes;
    appendWord(bytes, version);
    appendWord(bytes, current);
    appendWord(bytes, count);
    for (const std::string& record : records)
        bytes += record;
    return bytes;
}

TEST_F(StationListTest, ChannelsAreFrequenciesFrom875Modulo256)
{
    struct Case {
        WORD frequency;
        BYTE channel;
    };
    // The channel is frequency - 875 cut to a byte: 874 gives -1 and so 255, 1131 gives 256 and so
    // 0. The way back covers 875 to 1130, so a frequency outside that range does not survive the
    // round trip.
    for (const Case& c : { Case { 875, 0 }, Case { 980, 105 }, Case { 1080, 205 }, Case { 874, 255 }, Case { 1131, 0 } })
        EXPECT_EQ(frequencyToChannel(c.frequency), c.channel) << c.frequency;
    EXPECT_EQ(channelToFrequency(0), 875);
    EXPECT_EQ(channelToFrequency(105), 980);
    EXPECT_EQ(channelToFrequency(255), 1130);
}

TEST_F(StationListTest, FindStationAnswersTheFirstIndexOr51)
{
    EXPECT_EQ(findStation(900), STATION_NOT_FOUND);
    // With 50 entries the valid indexes end at 49, so 51 cannot be mistaken for one; a caller has
    // to compare before it indexes.
    EXPECT_EQ(STATION_NOT_FOUND, 51);
    traffic_test::setStations({ station(900), station(950), station(950), station(1000) });
    EXPECT_EQ(findStation(900), 0);
    EXPECT_EQ(findStation(950), 1);
    EXPECT_EQ(findStation(1000), 3);
    EXPECT_EQ(findStation(1010), STATION_NOT_FOUND);
    // Entries behind the count are not searched.
    g_stationCount = 2;
    EXPECT_EQ(findStation(1000), STATION_NOT_FOUND);
}

TEST_F(StationListTest, ClearingCountsAMissForEveryStationTheScanPassed)
{
    struct Case {
        WORD from, to;
        std::vector<WORD> counters; // of the stations at 90.0, 95.0 and 100.0 MHz
    };
    // Frequencies are in units of 0.1 MHz. With `from` below `to`, a station strictly between them
    // is counted; otherwise one above `from` or below `to`. So 960 -> 920 hits 1000 and 900 but
    // not 950, and equal bounds hit everything but that one frequency.
    const Case cases[] = {
        { 900, 1000, { 0, 1, 0 } }, // strictly between
        { 1000, 900, { 0, 0, 0 } }, // wrapped past the top: above 1000 or below 900
        { 950, 950, { 1, 0, 1 } }, // the whole band: every other frequency
        { 875, 1080, { 1, 1, 1 } },
        { 960, 920, { 1, 0, 1 } },
    };
    for (const Case& c : cases) {
        traffic_test::setStations({ station(900), station(950), station(1000) });
        clearStationListEntries(c.from, c.to);
        const std::vector<WORD> counters { g_stationList[0].removeCounter, g_stationList[1].removeCounter,
            g_stationList[2].removeCounter };
        EXPECT_EQ(counters, c.counters) << c.from << " -> " << c.to;
        // A first miss neither removes a station nor marks the list as changed, although the
        // counter in memory has moved.
        EXPECT_EQ(g_stationCount, 3);
        EXPECT_EQ(g_stationListChanged, 0);
    }
}

TEST_F(StationListTest, TheFourthMissRemovesAStationAndTheRestMoveDown)
{
    // The arguments are frequency, PI, name and remove counter. 900 also has 3 misses but lies
    // outside 920 to 990, so it stays.
    traffic_test::setStations({ station(900, 1, "A", 3), station(950, 2, "B", 3), station(960, 3, "C", 1),
        station(1000, 4, "D") });
    LogCapture log;
    clearStationListEntries(920, 990);
    // 950 reached 4 and went; 960, moved into its place, was examined there too.
    EXPECT_EQ(stationFrequencies(), (std::vector<WORD> { 900, 960, 1000 }));
    // 1 + 1 = 2: an index that moved on after the removal would step over 960 and leave it at 1.
    EXPECT_EQ(g_stationList[1].removeCounter, 2);
    EXPECT_EQ(std::string(g_stationList[1].name), "C");
    // The slot freed at the end is zeroed, so no second copy of 1000 remains behind the count.
    EXPECT_EQ(g_stationList[3].frequency, 0);
    EXPECT_EQ(g_stationListChanged, 1);
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, clearStationListEntries(920, 990)+")) << log.text();
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** 950 RC=4\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** 950 Removed From Station list\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** 960 RC=2\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, clearStationListEntries()-"));

    // Two removals in a row: the same index is examined again after each.
    traffic_test::setStations({ station(900, 0, "", 3), station(905, 0, "", 3), station(1000) });
    // 900 goes from 3 to 4 and is removed, 905 slides to index 0 and goes the same way; 1000 is
    // out of range.
    clearStationListEntries(880, 950);
    EXPECT_EQ(stationFrequencies(), (std::vector<WORD> { 1000 }));
}

TEST_F(StationListTest, RemovingTheLastOfFiftyOnlyZeroesIt)
{
    std::vector<StationEntry> full;
    for (WORD i = 0; i < STATION_LIST_SIZE; ++i)
        full.push_back(station(static_cast<WORD>(900 + i), i, "S", i == 49 ? 3 : 0));
    traffic_test::setStations(full);
    clearStationListEntries(948, 950); // only 949, the entry at index 49
    EXPECT_EQ(g_stationCount, 49);
    EXPECT_EQ(g_stationList[48].frequency, 948);
    const StationEntry zero {};
    // Nothing follows index 49 that could be moved down over it, so the removal has to clear the
    // slot itself; memcmp checks the whole entry, not just its frequency.
    EXPECT_EQ(std::memcmp(&g_stationList[49], &zero, sizeof(zero)), 0);
}

TEST_F(StationListTest, SavingWritesTheSectionsInOrder)
{
    StationEntry first = station(900, 0xD012, "ALPHA", 2);
    first.entries = 1;
    first.index = 2;
    first.current = 3;
    first.signal = 40;
    first.locationTable = 7;
    first.oda = 8;
    first.tmc = 9;
    traffic_test::setStations({ first, station(1043, 0xC201, "BRAVO FM") }, 1043);
    LogCapture log;
    EXPECT_EQ(saveStationsToFile(), 2);
    // The text is compared as a whole, so section order, key order, CRLF and the blank line before
    // a station section all count. The PI is written in decimal: 0xD012 is 53266.
    EXPECT_EQ(ini(),
        "[Stations]\r\nVersion=3\r\nStation=1043\r\nList index=2\r\n"
        "\r\n[Station0]\r\nEntries=1\r\nIndex=2\r\nCurrent=3\r\nFrequency=900\r\nPI=53266\r\nSignal=40\r\n"
        "Location Table=7\r\nODA=8\r\nTMC=9\r\nRemove Counter=2\r\nName=ALPHA\r\n"
        "\r\n[Station1]\r\nEntries=0\r\nIndex=0\r\nCurrent=0\r\nFrequency=1043\r\nPI=49665\r\nSignal=0\r\n"
        "Location Table=0\r\nODA=0\r\nTMC=0\r\nRemove Counter=0\r\nName=BRAVO FM\r\n");
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, saveStationsToFile()+"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** Save Station File CS=1043, SC=2\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, 0:900 ALPHA\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, 1:1043 BRAVO FM\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, saveStationsToFile(): return 2\r\n"));
}

TEST_F(StationListTest, AStationListSurvivesASaveAndALoad)
{
    std::vector<StationEntry> stations;
    for (WORD i = 0; i < 12; ++i) {
        StationEntry entry = station(static_cast<WORD>(880 + 15 * i), static_cast<WORD>(0xD000 + i), "NAME", i % 3);
        entry.entries = i;
        entry.tmc = static_cast<WORD>(i & 1);
        entry.signal = static_cast<WORD>(20 + i);
        std::snprintf(entry.name, sizeof(entry.name), "STATION %d", i);
        stations.push_back(entry);
    }
    // A name that fills its 20 bytes is written no further.
    std::memset(stations[3].name, 'X', sizeof(stations[3].name));
    traffic_test::setStations(stations, 925);
    ASSERT_EQ(saveStationsToFile(), 12);

    // The list in memory is wiped first, so what the checks find can have come from the file
    // alone.
    traffic_test::resetTrafficState();
    LogCapture log;
    EXPECT_EQ(loadStationsFromFile(), 12);
    EXPECT_EQ(g_currentStation, 925);
    EXPECT_EQ(g_stationListChanged, 1);
    stations[3].name[19] = 0; // 19 characters come back
    // memcmp also covers the bytes behind the name's terminator, so those must match too and not
    // just the visible text.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(std::memcmp(&g_stationList[i], &stations[i], sizeof(StationEntry)), 0) << "station " << i;
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, loadStationsFromFile()+"));
    // Traced before the file's values are taken, hence the zeros of the reset state.
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** Load Station File CS=0,SC=0\r\n")) << log.text();
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ,880\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, loadStationsFromFile(): return 12\r\n"));
}

TEST_F(StationListTest, LoadingReadsOnlyVersionThreeAndBoundsTheCount)
{
    struct Case {
        const char* name;
        std::string text;
        int count;
        WORD current;
        const char* trace;
    };
    // Sixty sections with frequencies 880 to 939; the load stops after index 49, which holds 880 +
    // 49 = 929.
    std::string sixty = "[Stations]\r\nVersion=3\r\nStation=900\r\nList index=60\r\n";
    for (int i = 0; i < 60; ++i)
        sixty += "[Station" + std::to_string(i) + "]\r\nFrequency=" + std::to_string(880 + i) + "\r\n";
    // A version other than 3, or none, loads nothing and leaves the current station at its preset
    // 777. The count is cut to 16 bits and then limited to 50, so -1 becomes 65535 and gives 50.
    // Hexadecimal is accepted: 0x3A2 is 930, 0x3E8 is 1000.
    const Case cases[] = {
        { "version 2", "[Stations]\r\nVersion=2\r\nStation=900\r\nList index=1\r\n[Station0]\r\nFrequency=900\r\n", 0, 777,
            "** Station list version updated" },
        { "no version", "[Stations]\r\nStation=900\r\nList index=1\r\n", 0, 777, nullptr },
        { "no Station key keeps the current station", "[Stations]\r\nVersion=3\r\nList index=1\r\n[Station0]\r\nFrequency=950\r\n",
            1, 777, ",950" },
        { "List index above 50", sixty, 50, 900, ",929" },
        { "List index of -1 cut to 16 bits", "[Stations]\r\nVersion=3\r\nList index=-1\r\n", 50, 777, nullptr },
        { "hexadecimal values", "[Stations]\r\nVersion=0x3\r\nStation=0x3A2\r\nList index=1\r\n[Station0]\r\nFrequency=0x3E8\r\n",
            1, 930, ",1000" },
    };
    for (const Case& c : cases) {
        traffic_test::resetTrafficState();
        g_currentStation = 777;
        TestDevice::process().writeFile(traffic_test::STATION_INI, c.text);
        LogCapture log;
        EXPECT_EQ(loadStationsFromFile(), c.count) << c.name;
        EXPECT_EQ(g_currentStation, c.current) << c.name;
        if (c.trace) {
            EXPECT_TRUE(log.has(std::string("TRAFFIC-TRACE, ") + c.trace + "\r\n")) << c.name << "\n" << log.text();
        }
        EXPECT_EQ(ini(), c.text) << c.name << ": an existing stnlist.ini is only read";
    }
}

TEST_F(StationListTest, AMissingKeyLeavesItsFieldAndAMissingNameIsEmpty)
{
    traffic_test::setStations({ station(900, 0x1234, "OLD", 2) });
    // Just the count goes back to 0; the old entry stays in the array, so a field whose key is
    // missing shows its previous value. The name is the exception: a missing key empties it.
    g_stationCount = 0;
    TestDevice::process().writeFile(traffic_test::STATION_INI,
        "[Stations]\r\nVersion=3\r\nList index=1\r\n[Station0]\r\nFrequency=910\r\n");
    EXPECT_EQ(loadStationsFromFile(), 1);
    EXPECT_EQ(g_stationList[0].frequency, 910);
    EXPECT_EQ(g_stationList[0].pi, 0x1234);
    EXPECT_EQ(g_stationList[0].removeCounter, 2);
    EXPECT_EQ(std::string(g_stationList[0].name), "");
}

TEST_F(StationListTest, WithoutFilesAnEmptyListIsWritten)
{
    // The new file takes the current station from memory, so 990 must appear in it although no
    // station is listed.
    g_currentStation = 990;
    EXPECT_EQ(loadStationsFromFile(), 0);
    EXPECT_EQ(ini(), "[Stations]\r\nVersion=3\r\nStation=990\r\nList index=0\r\n");
}

TEST_F(StationListTest, ALegacyFileOfVersionTwoIsLoadedConvertedAndDeleted)
{
    const std::string bytes = legacyFile(2, 1000, 2, { legacyRecord(900, 0xD012, "ALPHA", 1), legacyRecord(1000, 0xC201, "BRAVO") });
    ASSERT_EQ(bytes.size(), 86u);
    TestDevice::process().writeFile(traffic_test::STATION_DAT, bytes);
    LogCapture log;
    EXPECT_EQ(loadStationsFromFile(), 2);
    EXPECT_EQ(g_currentStation, 1000);
    EXPECT_EQ(stationFrequencies(), (std::vector<WORD> { 900, 1000 }));
    EXPECT_EQ(g_stationList[0].entries, 1);
    EXPECT_EQ(g_stationList[0].current, 3);
    EXPECT_EQ(g_stationList[0].pi, 0xD012);
    EXPECT_EQ(g_stationList[0].signal, 30);
    EXPECT_EQ(g_stationList[0].locationTable, 4);
    EXPECT_EQ(g_stationList[0].tmc, 6);
    EXPECT_EQ(g_stationList[0].removeCounter, 1);
    EXPECT_EQ(std::string(g_stationList[1].name), "BRAVO");
    EXPECT_EQ(g_stationListChanged, 1);
    EXPECT_FALSE(exists(traffic_test::STATION_DAT));
    EXPECT_EQ(ini().rfind("[Stations]\r\nVersion=3\r\nStation=1000\r\nList index=2\r\n", 0), 0u) << ini();
    EXPECT_NE(ini().find("[Station1]\r\nEntries=0\r\nIndex=1\r\nCurrent=2\r\nFrequency=1000\r\nPI=49665\r\nSignal=30\r\n"
                         "Location Table=4\r\nODA=5\r\nTMC=6\r\nRemove Counter=1\r\nName=BRAVO\r\n"),
        std::string::npos)
        << ini();
    // Unlike the load from stnlist.ini, this trace comes after the header is taken, so it shows
    // the file's 1000 and 2.
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** Load Station File CS=1000,SC=2\r\n")) << log.text();
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ,900\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ,1000\r\n"));

    // Converted once: the next load reads stnlist.ini.
    traffic_test::resetTrafficState();
    // stnlist.dat is gone and the list in memory is wiped, so the two stations can come from the
    // converted file alone.
    EXPECT_EQ(loadStationsFromFile(), 2);
    EXPECT_EQ(std::string(g_stationList[0].name), "ALPHA");
}

TEST_F(StationListTest, LegacyFilesThatCannotBeLoadedAreReplacedByAnEmptyList)
{
    std::vector<std::string> sixty;
    for (unsigned i = 0; i < 60; ++i)
        sixty.push_back(legacyRecord(880 + i, i, "X"));
    struct Case {
        const char* name;
        std::string bytes;
        int count;
        const char* line;
    };
    // Three records need 6 + 3 * 40 = 126 bytes but 86 are there, and the two whole records are
    // not loaded either: it is all or nothing. The cut header needs the explicit length 3, since a
    // plain string would end at its zero byte. A count of 60 is limited to 50, ending at 929, but
    // with 46 bytes it still fails.
    const Case cases[] = {
        { "another version", legacyFile(1, 1000, 1, { legacyRecord(900, 1, "A") }), 0, "** Station list version updated" },
        { "records shorter than the count", legacyFile(2, 1000, 3, { legacyRecord(900, 1, "A"), legacyRecord(950, 2, "B") }), 0,
            "is truncated (86 bytes), nothing loaded" },
        { "header cut short", std::string("\x02\x00\xE8", 3), 0, "is truncated (3 bytes), nothing loaded" },
        { "empty", std::string(), 0, "is truncated (0 bytes), nothing loaded" },
        { "count above 50", legacyFile(2, 1000, 60, sixty), 50, ",929" },
        { "count above 50 with fewer records", legacyFile(2, 1000, 60, { legacyRecord(900, 1, "A") }), 0, "is truncated" },
    };
    for (const Case& c : cases) {
        traffic_test::resetTrafficState();
        // A round that loaded nothing leaves an empty stnlist.ini; it must go so that this round
        // has the legacy file alone to read.
        TestDevice::process().remove(traffic_test::STATION_INI);
        TestDevice::process().writeFile(traffic_test::STATION_DAT, c.bytes);
        g_currentStation = 777;
        LogCapture log;
        EXPECT_EQ(loadStationsFromFile(), c.count) << c.name;
        EXPECT_TRUE(log.has(c.line)) << c.name << "\n" << log.text();
        // The legacy file is deleted even when nothing could be read from it, so a damaged one is
        // not tried again at the next load.
        EXPECT_FALSE(exists(traffic_test::STATION_DAT)) << c.name;
        if (c.count == 0) {
            EXPECT_EQ(g_currentStation, 777) << c.name;
            EXPECT_EQ(ini(), "[Stations]\r\nVersion=3\r\nStation=777\r\nList index=0\r\n") << c.name;
        }
    }
}

TEST_F(StationListTest, TheLegacyFileStaysWhenStnlistIniCannotBeWritten)
{
    TestDevice::process().writeFile(traffic_test::STATION_DAT, legacyFile(2, 1000, 1, { legacyRecord(900, 1, "A") }));
    // A folder where stnlist.ini should go: neither read nor written.
    TestDevice::process().makeFolder(traffic_test::STATION_INI);
    // The station is loaded, but the converted list cannot be written. Deleting stnlist.dat now
    // would lose the stations for the next start, so it goes only once stnlist.ini has been saved.
    EXPECT_EQ(loadStationsFromFile(), 1);
    EXPECT_TRUE(exists(traffic_test::STATION_DAT));
    EXPECT_EQ(loadStationsFromFile(), 1) << "read again from the legacy file";
}

TEST_F(StationListTest, TrafficDeleteStationListDeletesTheFileAndLoadsNothing)
{
    traffic_test::setStations({ station(900), station(950) }, 950);
    ASSERT_EQ(saveStationsToFile(), 2);
    struct Case {
        const char* value;
        bool deletes;
    };
    // The value is compared without regard to case, and "yes" does not count as true.
    for (const Case& c : { Case { "TRUE", true }, Case { "true", true }, Case { "yes", false }, Case { "FALSE", false } }) {
        traffic_test::setStations({ station(1000) }, 1000);
        TestDevice::process().writeFile(u"\\My Flash Disk\\debug.ini",
            std::string("[Quenta_CE]\r\nTrafficDeleteStationList=") + c.value + "\r\n");
        const int loaded = loadStationsFromFile();
        if (c.deletes) {
            EXPECT_EQ(loaded, 0) << c.value;
            EXPECT_FALSE(exists(traffic_test::STATION_INI)) << c.value;
            EXPECT_EQ(stationFrequencies(), (std::vector<WORD> { 1000 })) << c.value << ": the list in memory stays";
            EXPECT_EQ(g_currentStation, 1000);
            // The deleted file is written again for the next round; in the other branch it is
            // still there.
            traffic_test::setStations({ station(900), station(950) }, 950);
            saveStationsToFile();
        } else {
            EXPECT_EQ(loaded, 2) << c.value;
            EXPECT_EQ(stationFrequencies(), (std::vector<WORD> { 900, 950 })) << c.value;
        }
    }
}

TEST_F(StationListTest, PathsThatLeaveTheProgramFolderAreRefused)
{
    struct Case {
        const char16_t* path;
        BOOL safe;
    };
    // A part of the path is refused when it is exactly ".."; "Apps.." and "..." are ordinary
    // names. A colon is refused too, be it from a drive in the middle of the path or from a device
    // name such as "COM1:".
    const Case cases[] = {
        { u"\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE\\Data\\stnlist.ini", TRUE },
        { u"\\My Flash Disk\\Apps..\\Data\\stnlist.ini", TRUE },
        { u"\\My Flash Disk\\...\\Data\\stnlist.ini", TRUE },
        { u"\\My Flash Disk\\..\\Windows\\Data\\stnlist.ini", FALSE },
        { u"\\My Flash Disk\\x\\..", FALSE },
        { u"..\\stnlist.ini", FALSE },
        { u"\\My Flash DiskC:\\Data\\stnlist.ini", FALSE },
        { u"\\My Flash Disk\\COM1:\\Data\\stnlist.ini", FALSE },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isStationFilePathSafe(c.path), c.safe) << tamrix_test::narrow(c.path);
    EXPECT_FALSE(isStationFilePathSafe(nullptr));
}

TEST_F(StationListTest, ANavigationFolderThatClimbsOutOfTheVolumeIsNeverWrittenOrDeleted)
{
    // The test body runs again in the child process. The parent creates StoragePaths now, before
    // paths.xml changes, and so keeps its normal paths; the child skips this and meets the changed
    // file at its first getInstance().
    if (!tamrix_test::isFreshProcessChild())
        StoragePaths::getInstance(); // this process keeps the paths it has
    TestDevice::process().writeFile(u"\\My Flash Disk\\paths.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<paths><filegroup><name>quenta</name><basepath>\\..\\Windows</basepath></filegroup></paths>\n");
    TestDevice::process().makeFolder(u"\\Windows\\Data");
    TestDevice::process().writeFile(u"\\Windows\\Data\\stnlist.ini", "keep");
    TestDevice::process().writeFile(u"\\Windows\\Data\\stnlist.dat", "keep");
    // With this key a load would delete stnlist.ini, so the refusal is tested for deleting as well
    // as for writing.
    TestDevice::process().writeFile(u"\\My Flash Disk\\debug.ini", "[Quenta_CE]\r\nTrafficDeleteStationList=TRUE\r\n");
    IN_FRESH_PROCESS({
        LogCapture log;
        EXPECT_EQ(std::u16string(StoragePaths::getInstance()->getAppPath()), u"\\My Flash Disk\\..\\Windows");
        EXPECT_EQ(loadStationsFromFile(), 0);
        EXPECT_EQ(saveStationsToFile(), 0);
        EXPECT_TRUE(log.has("ERROR, stationFilePath(): refused station file path \\My Flash Disk\\..\\Windows\\Data\\stnlist.ini"))
            << log.text();
    });
    // Read back from the place the refused path leads to: "\My Flash Disk\..\Windows" comes out at
    // "\Windows".
    EXPECT_EQ(TestDevice::process().readFile(u"\\Windows\\Data\\stnlist.ini"), "keep");
    EXPECT_EQ(TestDevice::process().readFile(u"\\Windows\\Data\\stnlist.dat"), "keep");
}

TEST_F(StationListTest, TheLegacyParserNeverReadsPastItsBytes)
{
    LegacyStationFile parsed {};
    // Twenty characters fill the name field without a terminator; the parser keeps 19 and ends
    // them with a zero.
    const std::string whole = legacyFile(2, 950, 1, { legacyRecord(950, 7, "12345678901234567890") });
    EXPECT_EQ(parseLegacyStationFile(reinterpret_cast<const BYTE*>(whole.data()), static_cast<DWORD>(whole.size()), &parsed),
        LEGACY_STATIONS_LOADED);
    EXPECT_EQ(parsed.currentStation, 950);
    EXPECT_EQ(parsed.count, 1);
    EXPECT_EQ(std::string(parsed.stations[0].name), "1234567890123456789") << "a full name is terminated";
    for (size_t size = 0; size < whole.size(); ++size) {
        // A heap copy of exactly `size` bytes, so that a read beyond it is caught.
        std::vector<BYTE> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        // Sizes 0 to 45 cut first into the 6-byte header, then into the one record, and no part of
        // a record is accepted. At size 0 the vector's data() may be null.
        EXPECT_EQ(parseLegacyStationFile(cut.data(), static_cast<DWORD>(size), &parsed), LEGACY_STATIONS_MALFORMED) << size;
    }
}

} // namespace
