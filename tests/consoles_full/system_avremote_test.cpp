// Vantorel's AV remote-control dialog run for real: how " A2DP" opens it (a link that is
// up, or a connect request, else "Connect AVRCP Fail"), each button's entry point, Quit.
#include <gtest/gtest.h>

#include "vantorel_run.h"

namespace {

using vts::Vantorel;

const char* const kSpeaker = "0A:0B:0C:0D:0E:0F";
const int kA2DPTemplate = 133;

// The program with the stack started and the speaker's audio link up, so that " A2DP" is
// enabled and the speaker is the current device.
void connectSpeaker(Vantorel& app)
{
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.click(1000);
    app.simOk(std::string("fire connect 1 ") + kSpeaker + " 2 wait");
    app.idle();
    ASSERT_TRUE(app.enabled(1005));
}

struct Opening {
    const char* what;
    std::vector<std::string> script; // simulator commands before the click
    std::vector<std::string> calls;  // after the speaker's address
    bool opens;
};

void PrintTo(const Opening& c, std::ostream* os)
{
    *os << c.what;
}

class VantorelAVOpening : public ::testing::TestWithParam<Opening> {};

TEST_P(VantorelAVOpening, RemoteControlLinkOrConnectRequestElseABox)
{
    Vantorel app;
    connectSpeaker(app);
    for (const auto& command : GetParam().script)
        app.simOk(command);
    unsigned long mark = app.journalMark();
    app.click(1005);
    std::vector<std::string> expected;
    for (const auto& call : GetParam().calls)
        expected.push_back("KAVREN_" + call.substr(0, call.find('(')) + "(addr=" + kSpeaker + ", " + call.substr(call.find('(') + 1));
    EXPECT_EQ(app.callsSince(mark), expected);
    if (GetParam().opens) {
        std::string av = app.waitForWindow(kA2DPTemplate);
        ASSERT_FALSE(av.empty());
        EXPECT_TRUE(app.boxes().empty());
        EXPECT_FALSE(app.window(app.mainDialog())["enabled"].asBool()) << "the dialog is modal";
        app.clickIn(av, 1040);
        EXPECT_TRUE(app.waitForWindowGone(kA2DPTemplate));
    } else {
        auto open = app.boxes();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0]["text"].asString(), "Connect AVRCP Fail");
        EXPECT_EQ(open[0]["caption"].asString(), "Vantorel");
        EXPECT_EQ(open[0]["owner"].asString(), app.mainDialog());
        app.answerBox();
        for (const auto& w : app.windows())
            EXPECT_NE(w["template"].asInt(), kA2DPTemplate);
    }
    EXPECT_EQ(app.quit(), 0);
}

// 0x110E is 4366 (remote control), 0x110C is 4364 (remote-control target).
INSTANTIATE_TEST_SUITE_P(Cases, VantorelAVOpening,
    ::testing::Values(
        Opening { "RemoteControlUp", { "result IsConnected 1" }, { "IsConnected(service=4366)" }, true },
        Opening { "TargetUp", { "result IsConnected 0 1" },
                  { "IsConnected(service=4366)", "IsConnected(service=4364)" }, true },
        Opening { "OnlyTheLowByteCounts", { "result IsConnected 512 0", "result Connect 0" },
                  { "IsConnected(service=4366)", "IsConnected(service=4364)", "Connect(service=4364)" }, true },
        Opening { "ConnectRequested", { "result IsConnected 0", "result Connect 0" },
                  { "IsConnected(service=4366)", "IsConnected(service=4364)", "Connect(service=4364)" }, true },
        Opening { "ConnectFails", { "result IsConnected 0", "result Connect 1" },
                  { "IsConnected(service=4366)", "IsConnected(service=4364)", "Connect(service=4364)" }, false },
        Opening { "AlreadyConnectedIsAFailureToo", { "result IsConnected 0", "result Connect 5" },
                  { "IsConnected(service=4366)", "IsConnected(service=4364)", "Connect(service=4364)" }, false }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(VantorelAVRemote, AnAudioLinkWithoutAnAddressLeavesNoDeviceToConnect)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.click(1000);
    app.simOk("fire connect 1 null 2 wait");
    app.idle();
    ASSERT_TRUE(app.enabled(1005));
    unsigned long mark = app.journalMark();
    app.click(1005);
    EXPECT_EQ(app.callsSince(mark), std::vector<std::string> {}) << "all zeros is no device";
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.windowCount(kA2DPTemplate), 0u);
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelAVRemote, EachButtonCallsItsEntryPointOncePerPress)
{
    Vantorel app;
    connectSpeaker(app);
    app.simOk("result IsConnected 1");
    app.click(1005);
    std::string av = app.waitForWindow(kA2DPTemplate);
    ASSERT_FALSE(av.empty());
    EXPECT_EQ(app.window(av)["caption"].asString(), "ACRCP_TG");

    const struct {
        int id;
        const char* caption;
        const char* entry;
    } buttons[] = {
        { 1033, "Play", "KAVREN_AVRCPPlay()" },         { 1034, "Pause", "KAVREN_AVRCPPause()" },
        { 1035, "Stop", "KAVREN_AVRCPStop()" },         { 1036, "Next", "KAVREN_AVRCPPlayNext()" },
        { 1037, "Previous", "KAVREN_AVRCPPlayLast()" }, { 1038, "Volume-", "KAVREN_AVRCPVolumeDown()" },
        { 1039, "Volume+", "KAVREN_AVRCPVolumeUP()" },
    };
    auto controls = app.controlsOf(av);
    EXPECT_EQ(controls.size(), 8u);
    EXPECT_EQ(controls[1040]["text"].asString(), "Quit");
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.caption);
        EXPECT_EQ(controls[button.id]["text"].asString(), button.caption);
        unsigned long mark = app.journalMark();
        app.clickIn(av, button.id);
        app.clickIn(av, button.id);
        EXPECT_EQ(app.callsSince(mark), (std::vector<std::string> { button.entry, button.entry }));
    }
    // Failures are not reported, and the dialog never looks at the link.
    app.simOk("result AVRCPPlay 1");
    unsigned long mark = app.journalMark();
    app.clickIn(av, 1033);
    EXPECT_EQ(app.callsSince(mark), std::vector<std::string> { "KAVREN_AVRCPPlay()" });
    EXPECT_TRUE(app.boxes().empty());

    mark = app.journalMark();
    app.clickIn(av, 1040);
    EXPECT_TRUE(app.waitForWindowGone(kA2DPTemplate));
    EXPECT_TRUE(app.callsSince(mark).empty());
    EXPECT_TRUE(app.window(app.mainDialog())["enabled"].asBool());
    EXPECT_EQ(app.quit(), 0);
}

} // namespace
