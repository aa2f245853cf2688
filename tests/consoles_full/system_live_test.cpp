// Vantorel against the simulator's live world: what a person sees using the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "vantorel_run.h"
#include "wait_until.h"

namespace {

using vts::Device;
using vts::Vantorel;

TEST(VantorelLive, StartSearchConnectDisconnectAndSerialPort)
{
    Device device;
    device.world = vts::kLiveWorld;
    Vantorel app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.click(1000);
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });

    // Search: the world's devices in the order found, then the completion box.
    app.click(1002);
    ASSERT_EQ(app.waitForBoxes(1).size(), 1u);
    app.idle();
    EXPECT_EQ(app.lineTexts(), (std::vector<std::string> { "Phone One", "Speaker", "11:11:11:11:11:11" }));
    auto box = app.answerBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->first, "Device Discovery Completed");

    // Hands-free to the phone: caption and buttons follow the connection event.
    app.select(0);
    app.click(1006);
    ASSERT_TRUE(waitUntil([&] { return app.caption() == "Connect  with Phone One And service is HF"; }, 20000))
        << app.caption();
    app.idle();
    EXPECT_TRUE(app.enabled(1004));
    EXPECT_TRUE(app.enabled(1007));
    EXPECT_TRUE(app.enabled(1008));
    EXPECT_TRUE(app.enabled(1031));
    EXPECT_FALSE(app.enabled(1006));
    // The phone's indicators arrive as log lines.
    ASSERT_TRUE(waitUntil([&] {
        auto texts = app.lineTexts();
        return std::find(texts.begin(), texts.end(), "Sngl(4)") != texts.end()
            && std::find(texts.begin(), texts.end(), "Battch(2)") != texts.end();
    }, 20000)) << "no signal and battery lines";

    app.click(1007);
    ASSERT_TRUE(waitUntil([&] { return app.caption() == "Disconnect  with Phone One And service is HF"; }, 20000))
        << app.caption();
    app.idle();
    EXPECT_TRUE(app.enabled(1006));
    EXPECT_FALSE(app.enabled(1007));

    // The serial port of the nameless device.
    app.click(1002);
    ASSERT_EQ(app.waitForBoxes(1).size(), 1u);
    app.answerBox();
    app.select(2);
    app.click(1033);
    ASSERT_TRUE(waitUntil([&] { return app.text(1033) == "SPP(7)"; }, 20000)) << app.text(1033);
    EXPECT_EQ(app.caption(), "Connect  with  And service is SPP(7)");
    app.click(1033);
    ASSERT_TRUE(waitUntil([&] { return app.text(1033) == "SPP"; }, 20000)) << app.text(1033);
    EXPECT_EQ(app.caption(), "Disconnect  with  And service is SPP");

    // Record: the paired devices.
    app.click(1037);
    EXPECT_EQ(app.lineTexts(), (std::vector<std::string> { "Phone One", "Speaker" }));
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelLive, ClosingWithTheCaptionOkWhileConnectedEndsCleanly)
{
    Device device;
    device.world = vts::kLiveWorld;
    Vantorel app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.click(1000);
    app.click(1037);
    app.select(0);
    app.click(1006);
    ASSERT_TRUE(waitUntil([&] { return app.caption() == "Connect  with Phone One And service is HF"; }, 20000));
    // Stopping the stack at close ends the link; its event must not reach the closed dialog.
    EXPECT_EQ(app.closeWithOk(), 0);
}

} // namespace
