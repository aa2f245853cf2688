// The simulated media players, started and read through the automation channel of a probe
// that stands in for a console: what they record of the commands, clicks and registered
// broadcasts the program posts, and the geometry they answer.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "probe_run.h"
#include "wait_until.h"

namespace {

using xproc::describe;
using xproc::Json;
using xproc::Probe;
using xproc::Result;

constexpr int kCommand = 0x0111;

void expectRect(const Json& rect, std::array<int, 4> edges)
{
    ASSERT_EQ(rect.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(rect[i].asInt(), edges[i]) << "edge " << i;
}
constexpr int kButtonDown = 0x0201;
constexpr int kButtonUp = 0x0202;

class MediaPeer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_probe.waitForWindow("Probe").isObject()); }
    void TearDown() override
    {
        m_probe.ctl({ "close", "Probe" });
        EXPECT_EQ(m_probe.reap(), 2);
    }

    Result media(const std::vector<std::string>& args) const { return m_probe.peer("media", args); }
    Result probe(const std::vector<std::string>& args) const { return m_probe.peer("probe", args); }
    std::vector<Json> messages(const std::string& title) const
    {
        m_probe.ctl({ "idle" });
        Result result = media({ "messages", title });
        EXPECT_TRUE(result.ok) << describe(result);
        return result.lines;
    }
    void post(const std::string& title, int message, long long wParam, long long lParam) const
    {
        Result posted = probe({ "post", title, std::to_string(message), std::to_string(wParam), std::to_string(lParam) });
        ASSERT_TRUE(posted.ok) << describe(posted);
        ASSERT_TRUE(posted.lines.at(0)["posted"].asBool()) << describe(posted);
    }

    // A screen of 480 x 272, which a player without a geometry covers.
    static test_root::DeviceRoot playerRoot()
    {
        test_root::DeviceRoot root = xproc::probeRoot("wince-mp");
        root.setDeviceIniSection("display", "width=480\nheight=272\n");
        return root;
    }

    test_root::DeviceRoot m_root = playerRoot();
    Probe m_probe { m_root, "media" };
};

TEST_F(MediaPeer, PlayersRecordCommandsAndClicksPostedToThem)
{
    Result started = media({ "start", "Media Player", "0", "0", "320", "200" });
    ASSERT_TRUE(started.ok) << describe(started);
    EXPECT_EQ(started.lines.at(0)["title"].asString(), "Media Player");
    EXPECT_TRUE(started.lines.at(0)["running"].asBool());
    ASSERT_TRUE(media({ "start", "TCPMP" }).ok);

    // The geometry the program reads: a window without caption or border.
    Result rect = probe({ "rect", "Media Player" });
    ASSERT_TRUE(rect.ok) << describe(rect);
    expectRect(rect.lines.at(0)["window"], { 0, 0, 320, 200 });
    expectRect(rect.lines.at(0)["client"], { 0, 0, 320, 200 });
    // Without a geometry a player covers the screen.
    Result full = probe({ "rect", "TCPMP" });
    EXPECT_EQ(full.lines.at(0)["client"][2].asInt(), 480);
    EXPECT_EQ(full.lines.at(0)["client"][3].asInt(), 272);

    post("Media Player", kCommand, 40021, 0);
    post("Media Player", kButtonDown, 0, (188 << 16) | 181);
    post("Media Player", kButtonUp, 0, (188 << 16) | 181);
    post("TCPMP", kCommand, 370, 0);

    std::vector<Json> player = messages("Media Player");
    ASSERT_EQ(player.size(), 3u);
    EXPECT_EQ(player[0]["name"].asString(), "WM_COMMAND");
    EXPECT_EQ(player[0]["message"].asInt(), kCommand);
    EXPECT_EQ(player[0]["id"].asInt(), 40021);
    EXPECT_EQ(player[0]["code"].asInt(), 0);
    EXPECT_EQ(player[0]["lParam"].asInt(), 0);
    EXPECT_TRUE(player[0]["posted"].asBool());
    EXPECT_FALSE(player[0]["registered"].asBool());
    struct Click {
        const char* name;
        int message;
    };
    const Click clicks[] = { { "WM_LBUTTONDOWN", kButtonDown }, { "WM_LBUTTONUP", kButtonUp } };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(clicks[i].name);
        EXPECT_EQ(player[i + 1]["name"].asString(), clicks[i].name);
        EXPECT_EQ(player[i + 1]["message"].asInt(), clicks[i].message);
        EXPECT_EQ(player[i + 1]["x"].asInt(), 181);
        EXPECT_EQ(player[i + 1]["y"].asInt(), 188);
        EXPECT_EQ(player[i + 1]["wParam"].asInt(), 0);
        EXPECT_EQ(player[i + 1]["lParam"].asInt(), (188 << 16) | 181);
        EXPECT_TRUE(player[i + 1]["posted"].asBool());
    }
    std::vector<Json> tcpmp = messages("TCPMP");
    ASSERT_EQ(tcpmp.size(), 1u);
    EXPECT_EQ(tcpmp[0]["id"].asInt(), 370);

    // Reading keeps the record; clear empties it.
    EXPECT_EQ(messages("Media Player").size(), 3u);
    ASSERT_TRUE(media({ "clear", "Media Player" }).ok);
    EXPECT_TRUE(messages("Media Player").empty());
    EXPECT_EQ(messages("TCPMP").size(), 1u);
}

TEST_F(MediaPeer, EveryTopLevelWindowSeesARegisteredBroadcast)
{
    // A window with any other title plays a program that is no known player.
    for (const char* title : { "Media Player", "TCPMP", "Listener" })
        ASSERT_TRUE(media({ "start", title }).ok);
    const char* names[] = { "WM_ZURINMSG_AVRCPPLAY", "WM_ZURINMSG_AVRCPPAUSE", "WM_ZURINMSG_AVRCPNEXT",
                            "WM_ZURINMSG_AVRCPPRE" };
    std::vector<long long> numbers;
    for (const char* name : names) {
        Result broadcast = probe({ "broadcast", name });
        ASSERT_TRUE(broadcast.ok) << describe(broadcast);
        EXPECT_TRUE(broadcast.lines.at(0)["posted"].asBool());
        numbers.push_back(broadcast.lines.at(0)["message"].asInt());
        EXPECT_GE(numbers.back(), 0xC000);
    }
    for (const char* title : { "Media Player", "TCPMP", "Listener" }) {
        SCOPED_TRACE(title);
        std::vector<Json> got = messages(title);
        ASSERT_EQ(got.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i]["name"].asString(), names[i]);
            EXPECT_TRUE(got[i]["registered"].asBool());
            EXPECT_EQ(got[i]["message"].asInt(), numbers[i]);
            EXPECT_EQ(got[i]["wParam"].asInt(), 0);
            EXPECT_EQ(got[i]["lParam"].asInt(), 0);
            EXPECT_TRUE(got[i]["posted"].asBool());
        }
    }
}

TEST_F(MediaPeer, AGeometryCanBeSetWhileThePlayerRuns)
{
    ASSERT_TRUE(media({ "start", "Media Player" }).ok);
    Result moved = media({ "geometry", "Media Player", "10", "20", "330", "220" });
    ASSERT_TRUE(moved.ok) << describe(moved);
    Result rect = probe({ "rect", "Media Player" });
    expectRect(rect.lines.at(0)["window"], { 10, 20, 330, 220 });
    expectRect(rect.lines.at(0)["client"], { 0, 0, 320, 200 });
    expectRect(moved.lines.at(0)["window"], { 10, 20, 330, 220 });
    expectRect(moved.lines.at(0)["client"], { 0, 0, 320, 200 });
    EXPECT_TRUE(messages("Media Player").empty()); // its own move is not what it received
}

TEST_F(MediaPeer, AStoppedPlayerIsGoneButItsRecordStays)
{
    ASSERT_TRUE(media({ "start", "TCPMP" }).ok);
    post("TCPMP", kCommand, 582, 0);
    ASSERT_TRUE(media({ "stop", "TCPMP" }).ok);
    Result posted = probe({ "post", "TCPMP", std::to_string(kCommand), "378", "0" });
    EXPECT_FALSE(posted.lines.at(0)["found"].asBool());
    Result list = media({ "list" });
    ASSERT_EQ(list.lines.size(), 1u);
    EXPECT_FALSE(list.lines[0]["running"].asBool());
    EXPECT_TRUE(list.lines[0]["window"].isNull());
    std::vector<Json> got = messages("TCPMP");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["id"].asInt(), 582);
    // Started again, it begins a new record.
    ASSERT_TRUE(media({ "start", "TCPMP" }).ok);
    EXPECT_TRUE(messages("TCPMP").empty());
}

TEST_F(MediaPeer, APlayerClosedByAnotherProgramEndsLikeAProgram)
{
    ASSERT_TRUE(media({ "start", "Media Player" }).ok);
    post("Media Player", 0x0010, 0, 0); // WM_CLOSE
    const bool ended = waitUntil([&] {
        Result list = media({ "list" });
        return list.lines.size() == 1u && !list.lines[0]["running"].asBool();
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(media({ "list" }).lines.size(), 1u);
    std::vector<Json> got = messages("Media Player");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0]["name"].asString(), "WM_CLOSE");
    EXPECT_FALSE(probe({ "rect", "Media Player" }).ok);
}

TEST_F(MediaPeer, RefusalsAreReportedAsErrors)
{
    ASSERT_TRUE(media({ "start", "TCPMP" }).ok);
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        { { "start", "TCPMP" }, "a player titled 'TCPMP' runs already" },
        { { "messages", "Nobody" }, "no player titled 'Nobody'" },
        { { "geometry", "TCPMP", "10", "10", "5", "20" }, "a geometry is LEFT TOP RIGHT BOTTOM, numbers from -32768 to 32767 with RIGHT >= LEFT and BOTTOM >= TOP" },
        { { "geometry", "TCPMP" }, "usage: peer media start TITLE [LEFT TOP RIGHT BOTTOM] | geometry TITLE LEFT TOP RIGHT BOTTOM | messages TITLE | clear TITLE | stop TITLE | list" },
        { { "start", "" }, "usage: peer media start TITLE [LEFT TOP RIGHT BOTTOM] | geometry TITLE LEFT TOP RIGHT BOTTOM | messages TITLE | clear TITLE | stop TITLE | list" },
        { { "rewind", "TCPMP" }, "usage: peer media start TITLE [LEFT TOP RIGHT BOTTOM] | geometry TITLE LEFT TOP RIGHT BOTTOM | messages TITLE | clear TITLE | stop TITLE | list" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        Result result = media(c.args);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
    }
    // A peer name picks a library file only when it is a plain name.
    for (const char* name : { "nobody", "../lib/libmedia", "media/.." }) {
        Result result = m_probe.peer(name, { "list" });
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, std::string("no peer is registered as '") + name + "'");
    }
}

} // namespace
