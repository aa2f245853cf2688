// The pages Sorvane's main page opens in this edition: the settings page (PIN and name
// round trips) and the AV remote page (its buttons and the disconnections at its close).
#include <gtest/gtest.h>

#include "page_helpers.h"

namespace {

using sts::Device;
using sts::kSpeaker;
using sts::Sorvane;

using Calls = std::vector<std::string>;

std::string openSetting(const Sorvane& app)
{
    app.click(1006);
    return app.waitForPage(sts::kSettingPage);
}

TEST(SorvaneSetting, ShowsThePinAndTheNameTheLibraryHolds)
{
    Sorvane app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.simOk("output GetDefaultPinCode 0000");
    app.simOk("output GetLocalName \"Car Kit\"");
    unsigned long mark = app.journalMark();
    std::string page = openSetting(app);
    ASSERT_FALSE(page.empty());
    Calls calls = app.callsSince(mark);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("KAVREN_GetDefaultPinCode(pin=buffer, capacity=*256)", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("KAVREN_GetLocalName(name=buffer, chars=64)", 0), 0u) << calls[1];
    auto controls = app.controlsOf(page);
    EXPECT_EQ(controls[1009]["text"].asString(), "0000");
    EXPECT_EQ(controls[1010]["text"].asString(), "Car Kit");
    for (const auto& [id, text] : std::map<int, std::string> { { 1014, "Save" }, { 1015, "Save" }, { 1, "OK" } })
        EXPECT_EQ(controls[id]["text"].asString(), text) << id;
    // OK leaves the page open and calls nothing.
    mark = app.journalMark();
    app.clickIn(page, 1);
    EXPECT_EQ(app.waitForPage(sts::kSettingPage), page);
    EXPECT_TRUE(app.callsSince(mark).empty());
    app.close(page);
    EXPECT_EQ(app.windows().size(), 1u);
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct RoundTrip {
    const char* what;
    int edit;
    int save;
    std::string typed;
    std::string call; // the library call, or empty with the refusal box
};

void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneSettingSave : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SorvaneSettingSave, WhatIsSavedShowsUnchangedNextTime)
{
    const RoundTrip& c = GetParam();
    Sorvane app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    std::string page = openSetting(app);
    ASSERT_FALSE(page.empty());
    std::string before = app.controlsOf(page)[c.edit]["text"].asString();
    // Erase what is there, then type.
    app.typeIn(page, c.edit, std::string(before.size(), '\b') + c.typed);
    unsigned long mark = app.journalMark();
    app.clickIn(page, c.save);
    Calls calls = app.callsSince(mark);
    if (c.call.empty()) {
        EXPECT_TRUE(calls.empty());
        std::vector<sts::Json> boxes = app.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]["text"].asString(), "PIN CODE Invalid!");
        EXPECT_EQ(boxes[0]["owner"].asString(), page);
        app.answerBox();
    } else {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.call);
        EXPECT_TRUE(app.boxes().empty()) << "saving shows nothing";
    }
    app.close(page);
    page = openSetting(app);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(app.controlsOf(page)[c.edit]["text"].asString(), c.call.empty() ? before : c.typed);
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SorvaneSettingSave,
    ::testing::Values(
        // The whole buffer's size goes with the PIN, whatever its length.
        RoundTrip { "FourDigitPin", 1009, 1014, "4321", "KAVREN_SetDefaultPinCode(pin=\"4321\", size=260)" },
        RoundTrip { "LongPin", 1009, 1014, "0123456789abcdef", "KAVREN_SetDefaultPinCode(pin=\"0123456789abcdef\", size=260)" },
        // In the ANSI code page (1252) é is one byte the library would read back as broken
        // UTF-8; a character the code page lacks would become "?".
        RoundTrip { "PinOutsideAscii", 1009, 1014, "12\xC3\xA9" "4", "" },
        RoundTrip { "PinOutsideTheCodePage", 1009, 1014, "12\xE4\xB8\xAD", "" },
        RoundTrip { "Name", 1010, 1015, "Dashboard", "KAVREN_SetLocalName(name=\"Dashboard\")" },
        RoundTrip { "NameBeyondAscii", 1010, 1015, "K\xC3\xBC" "che \xE4\xB8\xAD", "KAVREN_SetLocalName(name=\"K\xC3\xBC" "che \xE4\xB8\xAD\")" }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SorvaneSetting, UnterminatedTextsAreReadToTheirBuffersEnd)
{
    Sorvane app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.simOk("switch unterminated GetLocalName on");
    app.simOk("switch unterminated GetDefaultPinCode on");
    std::string page = openSetting(app);
    ASSERT_FALSE(page.empty());
    auto controls = app.controlsOf(page);
    EXPECT_LE(controls[1010]["text"].asString().size(), 64u * 3);
    EXPECT_FALSE(controls[1010]["text"].asString().empty());
    EXPECT_LE(controls[1009]["text"].asString().size(), 256u);
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// The AV remote page for the speaker, opened with the remote control up.
std::string openA2dp(Sorvane& app)
{
    sts::start(app);
    sts::record(app);
    app.select(1);
    app.click(1001);
    app.simOk("result IsConnected 1");
    app.click(1039);
    return app.waitForPage(sts::kA2dpPage);
}

TEST(SorvaneA2dpPage, EachButtonCallsItsEntryPoints)
{
    Sorvane app;
    std::string page = openA2dp(app);
    ASSERT_FALSE(page.empty());
    const std::vector<std::pair<int, Calls>> buttons = {
        { 1040, { "KAVREN_A2DP_SNK_EnablePlay()", "KAVREN_AVRCPForcePlay()" } },
        { 1041, { "KAVREN_AVRCPForcePause()", "KAVREN_A2DP_SNK_DisablePlay()" } },
        { 1042, { "KAVREN_AVRCPStop()" } },
        { 1043, { "KAVREN_AVRCPPlayLast()" } },
        { 1044, { "KAVREN_AVRCPPlayNext()" } },
        { 1045, { "KAVREN_AVRCPVolumeDown()" } },
        { 1046, { "KAVREN_AVRCPVolumeUP()" } },
    };
    auto controls = app.controlsOf(page);
    const std::map<int, std::string> captions = { { 1040, "play" }, { 1041, "Pause" }, { 1042, "Stop" },
        { 1043, "Previous" }, { 1044, "Next" }, { 1045, "Volume Down" }, { 1046, "Volume Up" } };
    for (const auto& [id, caption] : captions)
        EXPECT_EQ(controls[id]["text"].asString(), caption) << id;
    app.simOk("result AVRCPStop 1");
    for (const auto& [id, calls] : buttons) {
        unsigned long mark = app.journalMark();
        app.clickIn(page, id);
        EXPECT_EQ(app.callsSince(mark), calls) << id;
        EXPECT_TRUE(app.boxes().empty()) << "results are not read";
    }
    app.simOk("result Disconnect 0");
    app.close(page);
    EXPECT_EQ(sts::answerBoxText(app), "A2DP DisConnect!");
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct CloseCase {
    const char* what;
    std::string results;
    Calls calls;
    std::string box;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneA2dpClose : public ::testing::TestWithParam<CloseCase> {};

TEST_P(SorvaneA2dpClose, DisconnectsUntilTheFirstFailure)
{
    Sorvane app;
    std::string page = openA2dp(app);
    ASSERT_FALSE(page.empty());
    long long pageThread = -1;
    for (const auto& w : app.windows())
        if (w["hwnd"].asString() == page)
            pageThread = w["thread"].asInt();
    app.simOk("result Disconnect " + GetParam().results);
    unsigned long mark = app.journalMark();
    app.close(page);
    EXPECT_EQ(app.callsSince(mark), GetParam().calls);
    std::vector<sts::Json> boxes = app.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"].asString(), GetParam().box);
    EXPECT_EQ(boxes[0]["caption"].asString(), "Sorvane");
    EXPECT_EQ(boxes[0]["thread"].asInt(), pageThread);
    app.answerBox();
    std::vector<sts::Json> windows = app.windows();
    ASSERT_EQ(windows.size(), 1u) << "the page has gone";
    EXPECT_TRUE(windows[0]["enabled"].asBool()) << "the main page takes input again";
    EXPECT_EQ(app.closeWithOk(), 0);
}

#define AUDIO "KAVREN_Disconnect(addr=0A:0B:0C:0D:0E:0F, service=4362)"
#define TARGET "KAVREN_Disconnect(addr=0A:0B:0C:0D:0E:0F, service=4364)"
INSTANTIATE_TEST_SUITE_P(Cases, SorvaneA2dpClose,
    ::testing::Values(CloseCase { "BothGoDown", "0", { AUDIO, TARGET }, "A2DP DisConnect!" },
        CloseCase { "AudioSourceFails", "1", { AUDIO }, "KAVREN_CLS_AUDIO_SOURCE DisConnect Failed!" },
        CloseCase { "TargetFails", "0 1", { AUDIO, TARGET }, "KAVREN_CLS_AVRCP_TG DisConnect Failed!" }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SorvaneA2dpPage, ALibraryWithoutForcePauseStillPausesTheSink)
{
    Device device;
    device.world = sts::scriptedWorldWith("hidden = KAVREN_AVRCPForcePause");
    Sorvane app(device);
    std::string page = openA2dp(app);
    ASSERT_FALSE(page.empty());
    unsigned long mark = app.journalMark();
    app.clickIn(page, 1040);
    app.clickIn(page, 1041);
    EXPECT_EQ(app.callsSince(mark),
        (Calls { "KAVREN_A2DP_SNK_EnablePlay()", "KAVREN_AVRCPForcePlay()", "KAVREN_A2DP_SNK_DisablePlay()" }));
    app.simOk("result Disconnect 0");
    app.close(page);
    EXPECT_EQ(sts::answerBoxText(app), "A2DP DisConnect!");
    EXPECT_EQ(app.closeWithOk(), 0);
}

} // namespace
