// Vantorel's main dialog painted headless on a landscape and on a portrait device, read
// through `wince-ctl screenshot`: checked by what the screen must show (each control
// stands out, states and texts change their own control's pixels only, a message box
// lies over its owner), never against a reference picture that a font update breaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "program_run.h"

namespace {

using display_test::Device;
using display_test::Program;

struct Screen {
    const char* name;
    int width;
    int height;
};

void PrintTo(const Screen& screen, std::ostream* os)
{
    *os << screen.name;
}

class ConsoleScreen : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override
    {
        Device device;
        device.width = GetParam().width;
        device.height = GetParam().height;
        m_app = std::make_unique<Program>(device);
        m_main = m_app->waitForWindow("Sorvane");
        ASSERT_FALSE(m_main.empty()) << "the main dialog never came";
    }

    void click(int id)
    {
        m_app->must({ "click", m_main, std::to_string(id) });
        m_app->idle();
    }
    void sim(const std::vector<std::string>& words)
    {
        std::vector<std::string> args { "peer", "kavren" };
        args.insert(args.end(), words.begin(), words.end());
        m_app->must(args);
        m_app->idle();
    }
    RECT controlRect(int id) { return Program::rectOf(m_app->controls(m_main)[id]); }

    std::unique_ptr<Program> m_app;
    std::string m_main;
};

TEST_P(ConsoleScreen, IsTheDevicesScreen)
{
    pixels::Screenshot shot = m_app->screenshot();
    EXPECT_EQ(shot.width, GetParam().width);
    EXPECT_EQ(shot.height, GetParam().height);
    // The dialog covers the screen, its caption bar on top.
    auto main = m_app->window(m_main);
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(pixels::describe(Program::rectOf(*main)), pixels::describe(RECT { 0, 0, shot.width, shot.height }));
}

TEST_P(ConsoleScreen, EveryVisibleControlStandsOutFromTheBackground)
{
    pixels::Screenshot shot = m_app->screenshot();
    RECT client { 0, 26, shot.width, shot.height };
    uint32_t background = pixels::mostCommon(shot, client);
    int seen = 0;
    for (const auto& [id, control] : m_app->controls(m_main)) {
        RECT visible = pixels::onScreen(shot, Program::rectOf(control));
        if (!control["visible"].asBool() || pixels::isEmpty(visible))
            continue;
        ++seen;
        EXPECT_GT(pixels::countOtherThan(shot, visible, background), 20)
            << "control " << id << " at " << pixels::describe(visible);
    }
    EXPECT_GE(seen, 15);
}

TEST_P(ConsoleScreen, ADisabledButtonLooksOtherThanAnEnabledOne)
{
    // Connect (1006) is disabled until START succeeds; START is disabled from then on.
    RECT connect = controlRect(1006), start = controlRect(1000);
    pixels::Screenshot before = m_app->screenshot();
    click(1000);
    ASSERT_TRUE(m_app->controls(m_main)[1006]["enabled"].asBool());
    pixels::Screenshot after = m_app->screenshot();
    EXPECT_GT(pixels::countChanged(before, after, connect), 50);
    EXPECT_GT(pixels::countChanged(before, after, start), 50);
}

TEST_P(ConsoleScreen, ANewListLineChangesTheListOnly)
{
    click(1000);
    pixels::Screenshot before = m_app->screenshot();
    sim({ "fire", "hf", "15", "wait" }); // the line "[Extend]NetWorkAvailable"
    auto lines = m_app->controls(m_main)[1001]["lines"];
    ASSERT_EQ(lines.size(), 2u);
    pixels::Screenshot after = m_app->screenshot();
    RECT area = pixels::changedArea(before, after);
    RECT list = controlRect(1001);
    EXPECT_FALSE(pixels::isEmpty(area)) << "the new line is not seen";
    EXPECT_TRUE(pixels::inside(area, list)) << pixels::describe(area) << " outside " << pixels::describe(list);
}

TEST_P(ConsoleScreen, ANewCaptionChangesTheCaptionBarOnly)
{
    click(1000);
    pixels::Screenshot before = m_app->screenshot();
    sim({ "fire", "connect", "1", "06:05:04:03:02:01", "7", "wait" }); // "NFC Nearby", nothing else
    auto main = m_app->window(m_main);
    ASSERT_TRUE(main.has_value());
    ASSERT_EQ((*main)["caption"].asString(), "NFC Nearby");
    pixels::Screenshot after = m_app->screenshot();
    RECT area = pixels::changedArea(before, after);
    EXPECT_FALSE(pixels::isEmpty(area));
    EXPECT_TRUE(pixels::inside(area, RECT { 0, 0, after.width, 26 })) << pixels::describe(area);
}

TEST_P(ConsoleScreen, AMessageBoxLiesOverItsOwner)
{
    click(1000);
    click(1037); // the paired phone listed, then chosen
    m_app->must({ "select", m_main, "1001", "0" });
    m_app->idle();
    sim({ "result", "Connect", "1" });
    pixels::Screenshot before = m_app->screenshot();
    click(1006); // "Connect HF Fail"
    auto boxes = m_app->must({ "boxes" });
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes[0]["owner"].asString(), m_main);
    auto box = m_app->window(boxes[0]["box"].asString());
    ASSERT_TRUE(box.has_value());
    RECT boxRect = Program::rectOf(*box);
    auto owner = m_app->window(m_main);
    ASSERT_TRUE(owner.has_value());
    EXPECT_TRUE(pixels::inside(boxRect, Program::rectOf(*owner)));
    EXPECT_EQ(m_app->windows().front()["hwnd"].asString(), boxes[0]["box"].asString()) << "the box is not on top";

    pixels::Screenshot after = m_app->screenshot();
    RECT area = pixels::changedArea(before, after);
    // The box and its shadow, nothing of the owner beside them.
    RECT allowed { boxRect.left, boxRect.top, boxRect.right + 3, boxRect.bottom + 3 };
    EXPECT_TRUE(pixels::inside(area, allowed)) << pixels::describe(area) << " outside " << pixels::describe(allowed);
    // Its caption bar covers the owner's controls and face there.
    RECT captionBar { boxRect.left, boxRect.top, boxRect.right, boxRect.top + 26 };
    int barPixels = (captionBar.right - captionBar.left) * 26;
    EXPECT_GT(pixels::countChanged(before, after, captionBar), barPixels * 9 / 10) << "the owner shows through the box";
    RECT body { boxRect.left, boxRect.top + 26, boxRect.right, boxRect.bottom };
    EXPECT_GT(pixels::countChanged(before, after, body), 100) << "the box's text and button are not seen";

    m_app->must({ "answer", boxes[0]["box"].asString() });
    m_app->idle();
    pixels::Screenshot closed = m_app->screenshot();
    EXPECT_TRUE(pixels::isEmpty(pixels::changedArea(before, closed))) << "the box left a trace";
}

INSTANTIATE_TEST_SUITE_P(Displays, ConsoleScreen,
                         ::testing::Values(Screen { "Landscape", 480, 272 }, Screen { "Portrait", 480, 640 }));

TEST(Screenshot, PathsAreTheClientsAndFailuresAreReported)
{
    Program app { Device {} };
    ASSERT_FALSE(app.waitForWindow("Sorvane").empty());
    namespace fs = std::filesystem;
    // wince-ctl gives the program its own folder's file.
    fs::path folder = app.root().path() / "shots";
    fs::create_directories(folder);
    std::string command = "cd '" + folder.string() + "' && '" + test_program::binDir() + "/wince-ctl' --socket '"
        + app.ctl().socketPath() + "' screenshot main.png > out.json";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto shot = pixels::readPng((folder / "main.png").string());
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->width, 480);
    // A folder that does not exist: an error, no file.
    auto missing = app.ctl().screenshot((folder / "none" / "x.png").string());
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("cannot write"), std::string::npos) << missing.error;
    // The program is given no relative path of its own.
    auto relative = app.ctl().command({ "screenshot", "" });
    EXPECT_FALSE(relative.ok);
}

} // namespace
