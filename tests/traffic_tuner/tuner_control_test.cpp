// The tuner control: command buffers of both families byte for byte, reply matching,
// detection and the list load, scan, tune, level and data-collection replies, parrot
// mode, the reset, and the traces.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"
#include "traffic_state.h"

#include <stationlist.h>
#include <tunercontrol.h>

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tamrix_test::TestDevice;
using traffic_test::hexBytes;
using traffic_test::station;

using Frame = std::array<BYTE, 8>;

// Byte 2 carries the reply's command and bytes 3 to 6 its values. A scan report 'f' has the
// channel in b3 and found or passed in b4; a level report 'l' has the level in b5 and the channel
// in b6. Channels count from 87.5 MHz in steps of 0.1 MHz, so 105 is 875 + 105 = 980.
Frame gnsReply(BYTE command, BYTE b3 = 0, BYTE b4 = 0, BYTE b5 = 0, BYTE b6 = 0)
{
    return Frame { 0, 0, command, b3, b4, b5, b6, 0 };
}

void gns(const Frame& frame)
{
    onReplyGNS(frame.data());
}

// A Sorrel reply starts with its code in byte 0, without the FE, checksum and FF that frame a
// command. The length goes along because these replies vary in size and missing bytes are read as
// zero.
void sorrel(const std::vector<BYTE>& frame)
{
    onReplySorrel(frame.data(), static_cast<int>(frame.size()));
}

// The command buffer as the owner transmits it: GNS the five bytes, Sorrel bytes 1 to n.
std::string command()
{
    // The first byte tells the families apart: 0xFF opens a GNS command, while a Sorrel buffer has
    // its length there, 5 to 7 in these tests. A cleared buffer has length 0 and gives an empty
    // text.
    if (g_tunerCommand[0] == 0xFF)
        return traffic_test::hexText(g_tunerCommand, 5);
    return traffic_test::hexText(g_tunerCommand + 1, g_tunerCommand[0]);
}

class TunerControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestDevice::process().resetToBaseline();
        // Tests that save a station list write its files into this folder, so it has to exist
        // beforehand.
        TestDevice::process().makeFolder(traffic_test::DATA_FOLDER);
        traffic_test::resetTrafficState();
        // The standard answers have the feature on, so it is switched off here; tests that need it
        // turn it on themselves.
        traffic_test::setParrotFeature(false);
    }
    void TearDown() override { traffic_test::resetTrafficState(); }

    // A module detected and its list loaded, in this state.
    static void running(TunerState state, TunerActivity activity)
    {
        // A reset leaves the load pending, and then the first reply would load the list and change
        // the state under test. Both flags are set so that replies go straight to the handler for
        // the given activity.
        g_tunerDetected = 1;
        g_stationListLoadPending = 0;
        g_tunerState = state;
        g_tunerActivity = activity;
    }
    // Stands in for the transmitter: the request is taken and a reply is now awaited. Sending a
    // command clears the awaiting bytes, so without this step the next reply could not match it.
    static void sent()
    {
        g_tunerSendRequest = 0;
        g_tunerAwaitingReply[0] = 1;
    }
};

// The frame is FF, the command, two arguments and the command once more. For the scan from channel
// 0x20 that is FF 59 20 00 59, traced as 875 + 32 = 907.
TEST_F(TunerControlTest, GnsCommandsAreFiveBytes)
{
    struct Case {
        BYTE command, a, b;
        const char* bytes;
        const char* trace;
    };
    const Case cases[] = {
        { 'V', 0, 0, "FF 56 00 00 56", "** Version" },
        { 's', 105, 0xF7, "FF 73 69 F7 73", "** Set ->980" },
        { 'l', 0, 0, "FF 6C 00 00 6C", "** Lreq" },
        { 'Y', 0x20, 0, "FF 59 20 00 59", "** Scan->907" },
    };
    for (const Case& c : cases) {
        // Set beforehand so that the zero sum below shows the send itself dropping the wait for an
        // earlier reply.
        g_tunerAwaitingReply[0] = g_tunerAwaitingReply[1] = 1;
        // Byte 20 lies far behind the five bytes written, so only clearing more than the frame
        // makes it zero.
        g_tunerCommand[20] = 0x55;
        LogCapture log;
        sendCommandGNS(c.command, c.a, c.b);
        EXPECT_EQ(command(), c.bytes);
        EXPECT_EQ(g_tunerCommand[20], 0) << "the buffer is cleared first";
        EXPECT_EQ(g_tunerSendRequest, 1);
        EXPECT_EQ(g_tunerExpectedReply, c.command);
        EXPECT_EQ(g_tunerAwaitingReply[0] + g_tunerAwaitingReply[1], 0);
        EXPECT_TRUE(log.has(std::string("TRAFFIC-TRACE, ") + c.trace + "\r\n")) << log.text();
    }
}

// The checksum adds the code and the arguments and is sent as two hexadecimal characters. Code 4
// with channel 0x69 gives 0x6D, sent as '6' and 'D', bytes 36 44. Byte 0 of the buffer counts
// everything from FE to FF, so that command has length 6.
TEST_F(TunerControlTest, SorrelCommandsCarryTheirChecksumInHexadecimal)
{
    struct Case {
        bool parrot;
        BYTE code, argument;
        BYTE length; // byte 0
        const char* bytes;
        const char* trace;
    };
    // An argument reaches the frame only for codes that take one: version is called with 9 here
    // and still goes out as FE 02 30 32 FF.
    const Case cases[] = {
        { false, 3, 0x20, 7, "FE 03 20 00 32 33 FF", "** Scan->907" },
        { false, 1, 0, 5, "FE 01 30 31 FF", "** Reset" },
        { false, 2, 9, 5, "FE 02 30 32 FF", "** Version" },
        { false, 4, 105, 6, "FE 04 69 36 44 FF", "** Set ->980" },
        { false, 5, 0, 5, "FE 05 30 35 FF", "** Lreq" },
        { false, 12, 0, 5, "FE 0C 30 43 FF", nullptr }, // without the feature the argument is left out
        { true, 12, 1, 6, "FE 0C 01 30 44 FF", nullptr },
        { true, 4, 0xCD, 6, "FE 04 CD 44 31 FF", "** Set ->1080" },
    };
    for (const Case& c : cases) {
        traffic_test::setParrotFeature(c.parrot);
        LogCapture log;
        sendCommandSorrel(c.code, c.argument);
        EXPECT_EQ(g_tunerCommand[0], c.length) << command();
        EXPECT_EQ(command(), c.bytes);
        EXPECT_EQ(g_tunerSendRequest, 1);
        EXPECT_EQ(g_tunerExpectedReply, c.code);
        if (c.trace) {
            EXPECT_TRUE(log.has(std::string("TRAFFIC-TRACE, ") + c.trace + "\r\n")) << log.text();
        }
    }
}

TEST_F(TunerControlTest, RepliesMatchTheAwaitedCommand)
{
    struct Case {
        BYTE expected;
        BYTE reply;
        bool matches;
    };
    // A scan 'Y' is answered by 'f' as well as by 'Y', but 'f' is no command of its own and does
    // not match even itself. An expected reply of 0 means nothing was sent, so a zero byte must
    // not match it.
    const Case gnsCases[] = {
        { 'Y', 'f', true }, { 'Y', 'Y', true }, { 's', 's', true }, { 's', 'f', false }, { 'l', 'l', true },
        { 'V', 'V', true }, { 'V', 'l', false }, { 'f', 'f', false }, { 0, 0, false },
    };
    for (const Case& c : gnsCases) {
        g_tunerExpectedReply = c.expected;
        g_tunerAwaitingReply[0] = g_tunerAwaitingReply[1] = 1;
        const Frame reply = gnsReply(c.reply);
        EXPECT_EQ(matchReplyGNS(reply.data()), c.matches ? TRUE : FALSE) << c.expected << " " << c.reply;
        // A match clears both bytes; a reply to something else leaves both set, so the wait goes
        // on.
        EXPECT_EQ(g_tunerAwaitingReply[0] + g_tunerAwaitingReply[1], c.matches ? 0 : 2);
        // Nothing matches while no reply is awaited.
        g_tunerAwaitingReply[0] = 0;
        EXPECT_FALSE(matchReplyGNS(reply.data()));
    }
    // Sorrel compares the code in byte 0 alone: this level reply matches 5 and is refused when 4
    // is awaited.
    const BYTE reply[] = { 5, 105, 30, 1 };
    g_tunerExpectedReply = 5;
    g_tunerAwaitingReply[0] = 1;
    EXPECT_TRUE(matchReplySorrel(reply));
    EXPECT_EQ(g_tunerAwaitingReply[0], 0);
    g_tunerExpectedReply = 4;
    g_tunerAwaitingReply[0] = 1;
    EXPECT_FALSE(matchReplySorrel(reply));
}

// Detection and loading hang on one version reply. With no files on the device the load finds no
// current station, so the tuner goes to the initial listing without a command. A later version
// reply starts that listing again from 1080 but must not read the files a second time.
TEST_F(TunerControlTest, TheFirstVersionReplyLoadsTheListOnce)
{
    LogCapture log;
    // Counts as present although nothing is detected, because a pending load is enough.
    EXPECT_TRUE(isTunerPresent()) << "the list is still to be loaded";
    gns(gnsReply('V'));
    EXPECT_EQ(g_tunerDetected, 1);
    EXPECT_EQ(g_stationListLoadPending, 0);
    EXPECT_EQ(g_tunerState, tunerListInit);
    EXPECT_EQ(g_tunerActivity, tIdle);
    EXPECT_EQ(g_tunerSendRequest, 0) << "no stored station: no command";
    EXPECT_EQ(g_scanStart, 0) << "the first detection leaves the sweep start";
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, Tamrix Tuner Detected\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** Tuner State Change 0 (tunerNoHardware) 0 (tIdle) -> 2 (tunerListInit) 0 (tIdle)\r\n"))
        << log.text();
    EXPECT_EQ(log.count("loadStationsFromFile()+"), 1u);

    // Moved away from the listing so that the next reply visibly brings it back.
    g_tunerState = tunerIdle;
    gns(gnsReply('V'));
    EXPECT_EQ(g_tunerState, tunerListInit);
    EXPECT_EQ(g_scanStart, 1080);
    EXPECT_EQ(log.count("loadStationsFromFile()+"), 1u) << "loaded once";
}

TEST_F(TunerControlTest, AStoredCurrentStationIsTunedAfterLoading)
{
    // Saved and then wiped from memory: the reset touches only globals, so the two stations
    // counted below can have come only from the files.
    traffic_test::setStations({ station(900), station(980) }, 980);
    saveStationsToFile();
    traffic_test::resetTrafficState();

    gns(gnsReply('V'));
    EXPECT_EQ(g_stationCount, 2);
    EXPECT_EQ(g_tunerState, tunerIdle);
    EXPECT_EQ(g_tunerActivity, tTuning);
    // Station 980 is channel 105, 0x69. A stored current station is tuned at once, with the tuner
    // idle rather than in the initial listing.
    EXPECT_EQ(command(), "FF 73 69 F7 73");

    // The Sorrel family tunes with code 4.
    traffic_test::resetTrafficState();
    sorrel(hexBytes("02 10 02 03"));
    EXPECT_EQ(g_tunerActivity, tTuning);
    EXPECT_EQ(command(), "FE 04 69 36 44 FF");
}

TEST_F(TunerControlTest, AnyReplyAfterDetectionLoadsTheList)
{
    g_tunerDetected = 1; // detected earlier, list not loaded yet
    traffic_test::setStations({ station(950) }, 950);
    saveStationsToFile();
    // Empties the list in memory, so that the one station counted afterwards must come from the
    // files.
    traffic_test::setStations({});
    // Byte 2 is 0, so this frame answers no command; it still has to trigger the pending load.
    const Frame rds { 0xD3, 0x12, 0x00, 0x00, 0, 0, 'A', 'B' };
    gns(rds);
    EXPECT_EQ(g_stationCount, 1);
    EXPECT_EQ(g_stationListLoadPending, 0);
    EXPECT_EQ(g_tunerActivity, tTuning);
}

// A sweep is counted when the reports rise from 98.0 MHz or below to above it. The fourth one
// without a station ends the scan: the stations strictly inside the band get one miss each, the
// sweep start goes back to 1080 and the tuner turns idle while still in the initial listing.
TEST_F(TunerControlTest, FourSweepsOver98MHzInTheInitialListingMissEveryStation)
{
    running(tunerListInit, tScanning);
    traffic_test::setStations({ station(875), station(900), station(1000), station(1080) });
    LogCapture log;
    for (int sweep = 1; sweep <= 4; ++sweep) {
        // Stepping back from 981 to 980 must not count, or the first two sweeps would already give
        // 3 instead of 2.
        gns(gnsReply('f', 105, 0)); // 98.0 MHz
        gns(gnsReply('f', 106, 0)); // 98.1 MHz: over the mark
        EXPECT_EQ(g_scanPrevious, 981);
        if (sweep < 4) {
            EXPECT_EQ(g_scanWrapCount, sweep);
            EXPECT_EQ(g_tunerActivity, tScanning);
        }
    }
    EXPECT_EQ(g_scanWrapCount, 0);
    EXPECT_EQ(g_scanStart, 1080);
    EXPECT_EQ(g_tunerState, tunerListInit);
    EXPECT_EQ(g_tunerActivity, tIdle);
    const std::vector<WORD> counters { g_stationList[0].removeCounter, g_stationList[1].removeCounter,
        g_stationList[2].removeCounter, g_stationList[3].removeCounter };
    EXPECT_EQ(counters, (std::vector<WORD> { 0, 1, 1, 0 })) << "strictly between 87.5 and 108.0 MHz";
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, scanCommandReplyGNS(0x")) << log.text();
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, scanCommandReplyGNS()-"));

    // Reports that do not cross the mark count nothing.
    running(tunerListInit, tScanning);
    g_scanWrapCount = 0;
    // As frequencies these are 975, 979, 985, 1025, 1080, 875 and 925. The fall from 1080 to 875
    // passes the mark downwards and adds nothing.
    for (BYTE channel : { 100, 104, 110, 150, 205, 0, 50 })
        gns(gnsReply('f', channel, 0));
    EXPECT_EQ(g_scanWrapCount, 1) << "only 104 -> 110 crossed it";
}

// Four empty sweeps during an update send the tuner back to the station it came from: 950 is
// channel 75, 0x4B, in the command of either family. With no current station there is nowhere to
// return to, so the scan simply goes on and no command waits.
TEST_F(TunerControlTest, AnUpdateWithoutReceptionGoesBackToTheCurrentStation)
{
    struct Case {
        bool sorrel;
        WORD current;
        const char* bytes; // the command then waiting
    };
    for (const Case& c : { Case { false, 950, "FF 73 4B F5 73" }, Case { true, 950, "FE 04 4B 34 46 FF" },
             Case { false, 0, "" } }) {
        traffic_test::resetTrafficState();
        running(tunerListUpdate, tScanning);
        // Set without a list entry: returning needs only the frequency.
        g_currentStation = c.current;
        LogCapture log;
        for (int sweep = 0; sweep < 4; ++sweep) {
            if (c.sorrel) {
                sorrel(hexBytes("03 69 00 00"));
                sorrel(hexBytes("03 6A 00 00"));
            } else {
                gns(gnsReply('f', 105, 0));
                gns(gnsReply('f', 106, 0));
            }
        }
        EXPECT_EQ(g_scanWrapCount, 0);
        EXPECT_EQ(g_tunerState, tunerListUpdate);
        EXPECT_EQ(g_tunerActivity, c.current ? tTuning : tScanning);
        // The buffer keeps its bytes after a command was taken, so it counts only while a send is
        // requested.
        EXPECT_EQ(g_tunerSendRequest ? command() : std::string(), c.bytes);
        EXPECT_EQ(log.has("** No Reception in Update Station List"), c.sorrel);
    }
}

// What a found station leads to depends on the state and on whether it is already listed. While
// listing, a known station completes the list. While updating, it is marked known and its level is
// asked for at once, whereas a new one is collected without a command yet.
TEST_F(TunerControlTest, AStationFoundIsCollectedOrEndsTheListing)
{
    struct Case {
        const char* name;
        TunerState state;
        bool inList;
        TunerState endState;
        TunerActivity endActivity;
        bool known;
        const char* command;
    };
    const Case cases[] = {
        { "new station while listing", tunerListInit, false, tunerListInit, tCollectingData, false, "" },
        { "known station while listing", tunerListInit, true, tunerListComplete, tIdle, false, "" },
        { "new station while updating", tunerListUpdate, false, tunerListUpdate, tCollectingData, false, "" },
        { "known station while updating", tunerListUpdate, true, tunerListUpdate, tCollectingData, true, "FF 6C 00 00 6C" },
    };
    for (const Case& c : cases) {
        traffic_test::resetTrafficState();
        running(c.state, tScanning);
        // Station 950 starts with one miss and is the only one between the sweep start 940 and the
        // found 980, so an update raises it to 2 while the initial listing leaves it at 1.
        traffic_test::setStations({ station(900), station(950, 0, "", 1), station(1000) });
        if (c.inList)
            traffic_test::setStations({ station(900), station(950, 0, "", 1), station(1000), station(980) });
        g_scanStart = 940;
        // This count and the collected bits below are leftovers of an earlier candidate, which a
        // new find must clear.
        g_scanWrapCount = 2;
        g_scanCandidate.collected = 0x19;
        gns(gnsReply('f', 105, 1));
        EXPECT_EQ(g_scanFound, 980) << c.name;
        EXPECT_EQ(g_scanWrapCount, 0) << c.name;
        EXPECT_EQ(g_scanCandidate.collected, 0) << c.name << ": the candidate starts anew";
        EXPECT_EQ(g_scanCandidate.known, c.known ? 1 : 0) << c.name;
        EXPECT_EQ(g_tunerState, c.endState) << c.name;
        EXPECT_EQ(g_tunerActivity, c.endActivity) << c.name;
        EXPECT_EQ(g_tunerSendRequest ? command() : std::string(), c.command) << c.name;
        // While updating, the stations between the sweep's start and the station count a miss.
        EXPECT_EQ(g_stationList[1].removeCounter, c.state == tunerListUpdate ? 2 : 1) << c.name;
    }
}

// An error during the initial listing drops everything: the list is emptied, the tuner counts as
// undetected and the load is pending again, so a later version reply starts over. During an update
// the list stays, and the tuner returns to the current station or, without one, turns idle.
TEST_F(TunerControlTest, ASorrelScanErrorRestartsTheListingOrReturnsToTheStation)
{
    struct Case {
        TunerState state;
        WORD current;
        TunerState endState;
        TunerActivity endActivity;
        const char* command;
    };
    const Case cases[] = {
        { tunerListInit, 950, tunerNoHardware, tIdle, "" },
        { tunerListUpdate, 950, tunerListUpdate, tTuning, "FE 04 4B 34 46 FF" },
        { tunerListUpdate, 0, tunerIdle, tIdle, "" },
    };
    for (const Case& c : cases) {
        // Both error kinds, 2 and 4 in the last byte, must end the same way.
        for (const char* reply : { "03 20 00 02", "03 20 00 04" }) {
            traffic_test::resetTrafficState();
            running(c.state, tScanning);
            traffic_test::setStations({ station(950) }, c.current);
            LogCapture log;
            sorrel(hexBytes(reply));
            EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** ERROR IN SCAN COMMAND\r\n"));
            EXPECT_EQ(g_tunerState, c.endState);
            EXPECT_EQ(g_tunerActivity, c.endActivity);
            EXPECT_EQ(g_tunerSendRequest ? command() : std::string(), c.command);
            if (c.state == tunerListInit) {
                EXPECT_EQ(g_stationCount, 0);
                EXPECT_EQ(g_stationListLoadPending, 1);
                EXPECT_EQ(g_tunerDetected, 0);
            }
        }
    }
}

// While a set command is awaited, only its own reply ends the tuning. That reply's channel becomes
// the current station and a level request follows, so the new station's signal gets known.
TEST_F(TunerControlTest, ASetReplyEndsTheTuning)
{
    running(tunerIdle, tTuning);
    sendCommandGNS('s', 105, 0);
    sent();
    LogCapture log;
    gns(gnsReply('l', 0, 0, 40, 105)); // another reply: the set command goes again
    EXPECT_EQ(g_tunerSendRequest, 1);
    EXPECT_EQ(g_tunerActivity, tTuning);
    // The second argument is still the 00 sent above, where tuning to 980 from the stored list
    // gives F7: the waiting command is repeated, not built anew.
    EXPECT_EQ(command(), "FF 73 69 00 73");
    sent();
    gns(gnsReply('s', 105));
    EXPECT_EQ(g_currentStation, 980);
    EXPECT_EQ(command(), "FF 6C 00 00 6C") << "then the level is asked";
    EXPECT_EQ(g_tunerState, tunerIdle);
    EXPECT_EQ(g_tunerActivity, tIdle);
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, tuneCommandReplyGNS(0x")) << log.text();
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, tuneCommandReplyGNS()-\r\n"));

    // Without a set command awaited, any reply ends the tuning.
    running(tunerListUpdate, tTuning);
    g_tunerExpectedReply = 'l';
    gns(gnsReply('l'));
    EXPECT_EQ(g_tunerState, tunerIdle);
    EXPECT_EQ(g_tunerActivity, tIdle);

    running(tunerIdle, tTuning);
    // Channel 106 is 0x6A, so the reply below makes 875 + 106 = 981 the current station.
    sendCommandSorrel(4, 106);
    sent();
    sorrel(hexBytes("04 6A"));
    EXPECT_EQ(g_currentStation, 981);
    EXPECT_EQ(command(), "FE 05 30 35 FF");
    EXPECT_EQ(g_tunerActivity, tIdle);
}

// A level is taken over only if the report names the current station's channel and the value
// differs from the stored one. It then goes into the list entry and into g_signalChange, with the
// flag raised for whoever reads it.
TEST_F(TunerControlTest, LevelReportsOfTheCurrentStationAreKept)
{
    StationEntry current = station(980, 0xD012);
    current.signal = 30;
    running(tunerIdle, tIdle);
    traffic_test::setStations({ station(900), current }, 980);

    gns(gnsReply('l', 0, 0, 30, 105)); // the same level: nothing
    EXPECT_EQ(g_signalChanged, 0);
    gns(gnsReply('l', 0, 0, 45, 106)); // another channel: nothing
    EXPECT_EQ(g_signalChanged, 0);
    gns(gnsReply('l', 0, 0, 45, 105));
    EXPECT_EQ(g_signalChanged, 1);
    // The reply carries only level and channel; the PI comes from the station's list entry.
    EXPECT_EQ(g_signalChange.pi, 0xD012);
    EXPECT_EQ(g_signalChange.frequency, 980);
    EXPECT_EQ(g_signalChange.signal, 45);
    EXPECT_EQ(g_stationList[1].signal, 45);

    // Sorrel: only a valid report (byte 3 is 1) counts.
    g_signalChanged = 0;
    sorrel(hexBytes("05 69 32 00"));
    EXPECT_EQ(g_stationList[1].signal, 45);
    // The level is hexadecimal here: 0x32 is 50.
    sorrel(hexBytes("05 69 32 01"));
    EXPECT_EQ(g_stationList[1].signal, 50);
    EXPECT_EQ(g_signalChanged, 1);
}

// The candidate is the station in g_scanFound, 990, which is channel 115 or 0x73. Its level adds
// one bit to those already collected. With PI and name present the next sweep then starts from
// this station with the count of empty sweeps at zero.
TEST_F(TunerControlTest, TheCandidatesLevelEndsItsDataCollection)
{
    running(tunerListInit, tCollectingData);
    g_scanFound = 990;
    g_scanWrapCount = 2;
    g_scanCandidate.collected = CANDIDATE_PI | CANDIDATE_NAME;
    LogCapture log;
    gns(gnsReply('l', 0, 0, 37, 115));
    EXPECT_EQ(g_scanCandidate.signal, 37);
    EXPECT_EQ(g_scanCandidate.collected, CANDIDATE_PI | CANDIDATE_NAME | CANDIDATE_LEVEL);
    EXPECT_EQ(g_scanStart, 990);
    EXPECT_EQ(g_scanWrapCount, 0);
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, dataCollectCommandReplyGNS(0x")) << log.text();

    // Sorrel: an invalid level is asked again.
    g_scanCandidate.collected = CANDIDATE_PI;
    sorrel(hexBytes("05 73 20 00"));
    EXPECT_EQ(g_scanCandidate.collected, CANDIDATE_PI);
    // An unusable level adds no bit, so the collection would stall if the level were not requested
    // again.
    EXPECT_EQ(command(), "FE 05 30 35 FF");
    sorrel(hexBytes("05 73 21 01"));
    EXPECT_EQ(g_scanCandidate.signal, 0x21);
    EXPECT_EQ(g_scanCandidate.collected, CANDIDATE_PI | CANDIDATE_LEVEL);
}

// With the feature on, detection and loading come apart: the version reply detects the tuner and
// sends the switch-off, and the list is loaded only once a parrot reply reports 0. A reply of 1
// means the mode is still on, so the switch-off is sent again.
TEST_F(TunerControlTest, ParrotModeIsSwitchedOffBeforeTheListing)
{
    traffic_test::setParrotFeature(true);
    LogCapture log;
    sorrel(hexBytes("02 20 01 05")); // firmware 0x20 starts in parrot mode
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, TMC Tuner Detected V32.1.5\r\n")) << log.text();
    EXPECT_EQ(g_tunerDetected, 1);
    // Code 12 with argument 0. The checksum is the same 0C as without an argument, so the extra 00
    // is what tells this frame from the short one.
    EXPECT_EQ(command(), "FE 0C 00 30 43 FF");
    EXPECT_EQ(g_stationListLoadPending, 1) << "no list before parrot mode is off";

    sent();
    sorrel(hexBytes("0C 01"));
    EXPECT_TRUE(log.has("INFO, One-to-one Parrot Mode 1\r\n")) << log.text();
    EXPECT_EQ(command(), "FE 0C 00 30 43 FF");
    EXPECT_EQ(g_stationListLoadPending, 1);

    sent();
    g_tunerSendRequest = 0;
    sorrel(hexBytes("0C 00"));
    EXPECT_EQ(g_stationListLoadPending, 0) << "loaded now";
    EXPECT_EQ(g_tunerState, tunerListInit);
    EXPECT_EQ(g_tunerSendRequest, 0);

    // Another version (15) is traced but detects nothing; once loaded, version replies
    // start the listing again.
    traffic_test::resetTrafficState();
    sorrel(hexBytes("0F 10 02 03"));
    EXPECT_TRUE(log.has("TMC Tuner Detected V16.2.3"));
    EXPECT_EQ(g_tunerDetected, 0);
    running(tunerIdle, tIdle);
    sorrel(hexBytes("0F 10 02 03"));
    EXPECT_EQ(g_tunerState, tunerListInit);
    EXPECT_EQ(g_scanStart, 1080);

    // Without the feature a parrot reply is only a reply, and code 2 alone detects.
    traffic_test::setParrotFeature(false);
    // Makes the load pending again, so that the same firmware reply as at the start can show the
    // list loading at once.
    traffic_test::resetTrafficState();
    sorrel(hexBytes("02 20 01 05"));
    EXPECT_EQ(g_tunerDetected, 1);
    EXPECT_EQ(g_stationListLoadPending, 0);
    EXPECT_EQ(g_tunerState, tunerListInit);
}

// Each value is set to something the reset must change, so a forgotten one shows up. The sweep
// start does not become 0 but 1080, and of the two awaiting bytes only the first is cleared.
TEST_F(TunerControlTest, TheResetClearsListAndTuner)
{
    running(tunerListUpdate, tCollectingData);
    traffic_test::setStations({ station(900), station(950) }, 950);
    g_scanCandidate.collected = 9;
    g_scanFound = 950;
    g_scanWrapCount = 3;
    g_signalChanged = 1;
    g_tunerSendRequest = 1;
    g_tunerAwaitingReply[0] = g_tunerAwaitingReply[1] = 1;
    resetStationList();
    EXPECT_EQ(g_stationCount, 0);
    EXPECT_EQ(g_stationList[0].frequency, 0);
    EXPECT_EQ(g_currentStation, 0);
    EXPECT_EQ(g_scanCandidate.collected, 0);
    EXPECT_EQ(g_scanStart, 1080);
    EXPECT_EQ(g_scanFound, 0);
    EXPECT_EQ(g_scanWrapCount, 0);
    EXPECT_EQ(g_tunerState, tunerNoHardware);
    EXPECT_EQ(g_tunerActivity, tIdle);
    EXPECT_EQ(g_tunerAwaitingReply[0], 0);
    EXPECT_EQ(g_tunerAwaitingReply[1], 1) << "the transmitter's byte is its own";
    EXPECT_EQ(g_signalChanged, 0);
    EXPECT_EQ(g_tunerDetected, 0);
    EXPECT_EQ(g_tunerSendRequest, 0);
    // A pending load alone makes the tuner count as present, so it is taken away to let the
    // cleared detection decide.
    g_stationListLoadPending = 0;
    EXPECT_FALSE(isTunerPresent());
}

TEST_F(TunerControlTest, StateChangesAreTracedWithTheirNames)
{
    LogCapture log;
    setTunerState(tunerListUpdate, tScanning);
    setTunerState(tunerListUpdate, tScanning); // no change: no line
    // The numbers are still printed, with empty brackets for the names, so neither 9 nor -1 may be
    // used to index a table.
    setTunerState(9, -1); // a number outside the tables shows no name
    EXPECT_EQ(log.count("** Tuner State Change"), 2u);
    EXPECT_TRUE(log.has("** Tuner State Change 0 (tunerNoHardware) 0 (tIdle) -> 5 (tunerListUpdate) 1 (tScanning)\r\n"));
    EXPECT_TRUE(log.has("** Tuner State Change 5 (tunerListUpdate) 1 (tScanning) -> 9 () -1 ()\r\n")) << log.text();
}

// The length given to onReplySorrel limits what is read. A set reply without its channel therefore
// means channel 0, which is 875, and a scan reply without its last byte is a channel passed, not a
// station or an error.
TEST_F(TunerControlTest, ShortFramesReadAsZeroBeyondTheirEnd)
{
    running(tunerIdle, tTuning);
    sendCommandSorrel(4, 106);
    sent();
    const BYTE setReply[] = { 4 }; // no channel byte
    onReplySorrel(setReply, 1);
    EXPECT_EQ(g_currentStation, 875);
    running(tunerListInit, tScanning);
    const BYTE scanReply[] = { 3, 10 }; // no kind byte: a channel passed
    onReplySorrel(scanReply, 2);
    // Channel 10 is 875 + 10.
    EXPECT_EQ(g_scanPrevious, 885);
}

} // namespace
