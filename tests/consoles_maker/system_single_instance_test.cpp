// Sorvane started twice on one device: on a Pocket PC or a Smartphone the second start
// brings the running program's page (or the page it has open in front of it) forward and
// ends with -1 before it opens anything; on another type of device both run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_helpers.h"

namespace {

using sts::Device;
using sts::Json;
using sts::Sorvane;

// The program's visible top-level windows, topmost first, by caption.
std::vector<std::string> visibleCaptions(const Sorvane& app)
{
    std::vector<std::string> captions;
    for (const auto& w : app.windows())
        if (w["visible"].asBool())
            captions.push_back(w["caption"].asString());
    return captions;
}

bool isForeground(const Sorvane& app, const std::string& hwnd)
{
    Json w = app.window(hwnd);
    return !w.isNull() && w["foreground"].asBool();
}

struct Front {
    const char* what;
    std::string platformType;
    bool settingPageOpen; // the page the second start must bring forward instead of the main page
};

void PrintTo(const Front& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneSecondStart : public ::testing::TestWithParam<Front> {};

TEST_P(SorvaneSecondStart, BringsTheRunningProgramForwardAndEndsWithMinusOne)
{
    Device device;
    device.platformType = GetParam().platformType;
    device.timeScale = 20; // a search that finds nothing would take 40 x 250 platform ms
    Sorvane first(device);
    ASSERT_FALSE(first.waitForMainDialog().empty());
    sts::start(first);
    std::string front = first.mainDialog();
    if (GetParam().settingPageOpen) {
        first.click(1006);
        front = first.waitForPage(sts::kSettingPage);
        ASSERT_FALSE(front.empty());
    }
    unsigned long mark = first.journalMark();

    Sorvane second(first, "second.sock");
    EXPECT_EQ(second.waitExit(), 255); // WinMain's -1
    wince::automation::Result exit = second.ctl().exitCode();
    ASSERT_TRUE(exit.ok) << exit.error;
    EXPECT_EQ(exit.lines.at(0)["exit_code"].asInt(), -1);

    first.idle();
    EXPECT_TRUE(isForeground(first, front));
    std::vector<std::string> captions = visibleCaptions(first);
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions[0], first.captionOf(front));
    // The running program carries on as it was: its stack, its listener and its pages.
    EXPECT_TRUE(first.callsSince(mark).empty());
    std::vector<Json> stream = first.must({ "system", "stream", "QDX4:", "state" });
    ASSERT_EQ(stream.size(), 1u);
    EXPECT_EQ(stream[0]["open"].asInt(), 1);
    EXPECT_TRUE(first.boxes().empty());
    if (GetParam().settingPageOpen) {
        first.close(front);
        ASSERT_TRUE(first.waitForWindowGone(sts::kSettingPage));
    }
    EXPECT_EQ(first.closeWithOk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SorvaneSecondStart,
    ::testing::Values(Front { "PocketPcMainPage", "", false }, Front { "PocketPcSettingPage", "", true },
        Front { "SmartphoneMainPage", "Smartphone", false }),
    [](const auto& info) { return std::string(info.param.what); });

class SorvaneBothStart : public ::testing::TestWithParam<const char*> {};

TEST_P(SorvaneBothStart, OnOtherDevicesASecondStartRunsBesideTheFirst)
{
    Device device;
    device.platformType = GetParam();
    device.timeScale = 20;
    Sorvane first(device);
    ASSERT_FALSE(first.waitForMainDialog().empty());
    Sorvane second(first, "second.sock");
    ASSERT_FALSE(second.waitForMainDialog().empty());
    EXPECT_EQ(second.caption(), "Sorvane");
    // Each runs its own listener on its own device.
    for (const Sorvane* app : { &first, &second }) {
        std::vector<Json> stream = app->must({ "system", "stream", "QDX4:", "wait-blocked", "1", "20000" });
        ASSERT_EQ(stream.size(), 1u);
        EXPECT_EQ(stream[0]["open"].asInt(), 1);
    }
    EXPECT_EQ(second.closeWithOk(), 0);
    first.idle();
    EXPECT_EQ(first.caption(), "Sorvane");
    EXPECT_EQ(first.closeWithOk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, SorvaneBothStart, ::testing::Values("CEPC", "Jupiter"),
    [](const auto& info) { return std::string(info.param); });

} // namespace
