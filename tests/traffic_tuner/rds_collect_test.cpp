// RDS station data collection: group sequences of both families against the PI, the
// programme service name and the TMC hint they leave in the scan candidate.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"
#include "traffic_state.h"

#include <serial_peers/traffic_tuner.h>
#include <tunercontrol.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using serial_peers::RdsGroup;
using serial_peers::TrafficTunerPeer;
using tamrix_test::TestDevice;

// The groups written out by hand below start with the bytes 0xD3, 0x12, which are this value, high
// byte first; a change here needs the same change there, or their PI checks fail.
constexpr WORD PI = 0xD312;

// Builds a group carrying characters 2 * index and 2 * index + 1 of the eight-character name, so
// segment(1, "DI") fills places 2 and 3. `two` must hold at least two characters, since both are
// read without a length check.
RdsGroup segment(int index, const char* two, bool versionB = false)
{
    return TrafficTunerPeer::nameGroup(PI, index, two[0], two[1], versionB);
}

RdsGroup other(BYTE kind) // a group of another type with name-like bytes
{
    // The pair "ZZ" stands where a name group has its characters, and the low bits of 0x01 would
    // make it segment 1. A collector that ignored the group type would let it into the name.
    return RdsGroup { 0xD3, 0x12, kind, 0x01, 0, 0, 'Z', 'Z' };
}

// What the candidate must hold after the last group. While `complete` is false the name is
// expected empty, as a part-filled name does not reach the candidate.
struct Expected {
    std::string name;
    bool complete;
    WORD tmcHint;
};

struct Case {
    const char* what;
    std::vector<RdsGroup> groups;
    Expected gns;
    Expected sorrel;
};

// Both collectors work on the global g_scanCandidate and the tuner globals, so these are reset
// before and after a test to keep the tests independent of their order.
class RdsCollectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestDevice::process().resetToBaseline();
        traffic_test::resetTrafficState();
        traffic_test::setParrotFeature(false);
        g_tunerDetected = 1;
        g_stationListLoadPending = 0;
    }
    void TearDown() override { traffic_test::resetTrafficState(); }

    // A new candidate, then every group through the family's collector.
    static void collect(const std::vector<RdsGroup>& groups, bool sorrel)
    {
        // Without a new candidate the name and flags of the previous sequence would still be
        // there, and a case could pass on them.
        g_scanCandidate = ScanCandidate {};
        for (const RdsGroup& group : groups) {
            if (sorrel)
                collectDataSorrel(group.data(), 8);
            else
                collectDataGNS(group.data(), 8);
        }
    }
};

// Repeats each group directly behind itself: {a, b} becomes {a, a, b, b}, not {a, b, a, b}. Sorrel
// accepts a segment on its second equal reception, so one pass of four segments completes its name
// only when doubled.
std::vector<RdsGroup> twice(const std::vector<RdsGroup>& groups)
{
    std::vector<RdsGroup> doubled;
    for (const RdsGroup& group : groups) {
        doubled.push_back(group);
        doubled.push_back(group);
    }
    return doubled;
}

TEST_F(RdsCollectTest, GroupSequencesGiveNamePiAndTmcHint)
{
    const std::vector<RdsGroup> radio = { segment(0, "RA"), segment(1, "DI"), segment(2, "O "), segment(3, "1 ") };
    // GNS keeps the first pair received for a segment, while Sorrel wants the same pair twice
    // running for that segment: GH, GX, GH, GX, GH never gives it two equal ones. Trailing blanks
    // are cut, but the first character stays, so eight blanks leave " ". Sorrel cuts before it
    // cleans: "AB*\x01" plus four blanks is cut to four characters, then '*' and 0x01 turn into
    // blanks that stay, giving "AB  ".
    const Case cases[] = {
        { "segments in order, once", radio, { "RADIO 1", true, 0 }, { "", false, 0 } },
        { "each segment twice", twice(radio), { "RADIO 1", true, 0 }, { "RADIO 1", true, 0 } },
        { "the whole name twice", { radio[0], radio[1], radio[2], radio[3], radio[0], radio[1], radio[2], radio[3] },
            { "RADIO 1", true, 0 }, { "RADIO 1", true, 0 } },
        { "segments 2, 0, 3, 1", { segment(2, "CD"), segment(0, "AB"), segment(3, "EF"), segment(1, "GH") },
            { "ABGHCDEF", true, 0 }, { "", false, 0 } },
        { "group 0B carries the name too", { segment(0, "AB", true), segment(1, "CD", true), segment(2, "EF"), segment(3, "GH") },
            { "ABCDEFGH", true, 0 }, { "", false, 0 } },
        { "a segment again with other characters", { segment(0, "AB"), segment(0, "XY"), segment(1, "CD"), segment(2, "EF"),
                                                         segment(3, "GH") },
            { "ABCDEFGH", true, 0 }, { "", false, 0 } },
        { "five letters and three blanks", twice({ segment(0, "HE"), segment(1, "LL"), segment(2, "O "), segment(3, "  ") }),
            { "HELLO", true, 0 }, { "HELLO", true, 0 } },
        { "eight blanks", twice({ segment(0, "  "), segment(1, "  "), segment(2, "  "), segment(3, "  ") }), { " ", true, 0 },
            { " ", true, 0 } },
        { "unprintables, cleaned by Sorrel only", twice({ segment(0, "AB"), segment(1, "*\x01"), segment(2, "  "), segment(3, "  ") }),
            { "AB*\x01", true, 0 }, { "AB  ", true, 0 } },
        { "bytes from 0x80 count as control characters", twice({ segment(0, "\xC4X"), segment(1, "}~"), segment(2, " Z"), segment(3, "  ") }),
            { "\xC4X}~ Z", true, 0 }, { " X}  Z", true, 0 } },
        { "a segment that alternates never completes",
            { segment(0, "AB"), segment(1, "CD"), segment(2, "EF"), segment(3, "GH"), segment(0, "AB"), segment(1, "CD"),
                segment(2, "EF"), segment(3, "GX"), segment(3, "GH"), segment(3, "GX"), segment(3, "GH") },
            { "ABCDEFGH", true, 0 }, { "", false, 0 } },
        { "group 8A", { other(0x80) }, { "", false, 1 }, { "", false, 1 } },
        { "group 3A with the TMC identifier", { TrafficTunerPeer::tmcApplicationGroup(PI) }, { "", false, 1 }, { "", false, 1 } },
        { "group 3A of another application", { RdsGroup { 0xD3, 0x12, 0x30, 0x10, 0, 0, 0xCD, 0x47 } }, { "", false, 0 },
            { "", false, 0 } },
        { "other groups leave the name", { other(0x20), other(0x40), segment(0, "AB") }, { "", false, 0 }, { "", false, 0 } },
    };
    for (const Case& c : cases) {
        for (bool sorrel : { false, true }) {
            const Expected& want = sorrel ? c.sorrel : c.gns;
            collect(c.groups, sorrel);
            const char* family = sorrel ? "Sorrel: " : "GNS: ";
            // The PI is expected in every case, also from groups that carry no name, such as 8A
            // and 3A.
            EXPECT_EQ(g_scanCandidate.pi, PI) << family << c.what;
            EXPECT_EQ((g_scanCandidate.collected & CANDIDATE_NAME) != 0, want.complete) << family << c.what;
            EXPECT_EQ(std::string(g_scanCandidate.name), want.name) << family << c.what;
            EXPECT_EQ(g_scanCandidate.tmcHint, want.tmcHint) << family << c.what;
            EXPECT_EQ(g_scanCandidate.collecting, 1) << family << c.what;
        }
    }
}

TEST_F(RdsCollectTest, PiAndNameAskForTheLevelOnce)
{
    for (bool sorrel : { false, true }) {
        traffic_test::resetTrafficState();
        LogCapture log;
        collect(twice({ segment(0, "AB"), segment(1, "CD"), segment(2, "EF") }), sorrel);
        EXPECT_EQ(g_tunerSendRequest, 0) << "no name yet";
        const RdsGroup last = segment(3, "GH");
        // The request flag is cleared by hand before each group, so a 1 afterwards comes from that
        // group. GNS completes the name on the first reception and gives 1, 0, 0; Sorrel needs the
        // second and gives 0, 1, 0.
        for (int i = 0; i < 3; ++i) {
            g_tunerSendRequest = 0;
            if (sorrel)
                collectDataSorrel(last.data(), 8);
            else
                collectDataGNS(last.data(), 8);
            // The level is asked when PI and name are there; while its reply is awaited,
            // not again.
            EXPECT_EQ(g_tunerSendRequest, i == (sorrel ? 1 : 0) ? 1 : 0) << sorrel << " " << i;
        }
        EXPECT_EQ(g_tunerExpectedReply, sorrel ? 5 : 'l');
        // Asking for the level marks nothing as collected, so PI and name stand alone here.
        EXPECT_EQ(g_scanCandidate.collected, CANDIDATE_PI | CANDIDATE_NAME);
    }
}

TEST_F(RdsCollectTest, AKnownStationKeepsItsDataButGetsTheTmcHint)
{
    for (bool sorrel : { false, true }) {
        g_scanCandidate = ScanCandidate {};
        g_scanCandidate.known = 1;
        g_scanCandidate.pi = 0x1111;
        std::snprintf(g_scanCandidate.name, sizeof(g_scanCandidate.name), "KEPT");
        // The loop is written out because collect() would start with a new candidate and lose
        // `known`. Four doubled segments are enough for either family to complete a name, so the
        // checks show that `known` holds the new data off.
        for (const RdsGroup& group : twice({ segment(0, "AB"), segment(1, "CD"), segment(2, "EF"), segment(3, "GH"),
                 TrafficTunerPeer::tmcGroup(PI) })) {
            if (sorrel)
                collectDataSorrel(group.data(), 8);
            else
                collectDataGNS(group.data(), 8);
        }
        EXPECT_EQ(g_scanCandidate.pi, 0x1111);
        EXPECT_EQ(std::string(g_scanCandidate.name), "KEPT");
        EXPECT_EQ(g_scanCandidate.collected, 0);
        EXPECT_EQ(g_scanCandidate.tmcHint, 1);
        EXPECT_EQ(g_tunerSendRequest, 0);
    }
}

TEST_F(RdsCollectTest, TheCollectorsTraceWhatTheyTake)
{
    LogCapture log;
    collect({ segment(0, "AB") }, false);
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, collectDataGNS(0x")) << log.text();
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** <<D3120000E0014142\r\n")) << log.text();
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, collectDataGNS-\r\n"));

    collect(twice({ segment(0, "AB"), segment(1, "*\x01"), segment(2, "  "), segment(3, "  ") }), true);
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, collectDataSorrel(0x"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** Init nameStore\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** msg<<D3120000E0014142\r\n")) << log.text();
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** nameStore's index = 1\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** Name Data Collection<<4142000000000000000000000000000000000000\r\n"));
    // i is the index of the last character that is not a blank, 3 here. The terminator lands
    // behind it at index 4 and the blanks after that stay in the store, hence 41422A01, 00,
    // 202020; cleaning then turns 2A and 01 into 20.
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, collectDataSorrel()->original nameStore = AB*\x01,i = 3\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** original nameStore<<41422A0100202020\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, collectDataSorrel()->optimize nameStore = AB  \r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** optimize nameStore<<4142202000202020\r\n"));
}

} // namespace
