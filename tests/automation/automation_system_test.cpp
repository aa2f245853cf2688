// System test: the sample dialog program runs headless on a temporary device root and
// is driven and read through wince-ctl, as a person's script would.
#include "sample_program.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using sample_run::control;
using sample_run::CtlResult;
using sample_run::SampleProgram;
using wince::automation::Json;

// Each test's programs run on a copy of the sample device of its own.
class AutomationSystem : public ::testing::Test {
protected:
    test_root::DeviceRoot m_root = test_root::DeviceRoot::sample("wince-automation");
};

TEST_F(AutomationSystem, ADialogProgramIsDrivenAndReadThroughTheChannel)
{
    SampleProgram program(m_root);
    Json window = program.waitForWindow("Sample");
    ASSERT_TRUE(window.isObject()) << "the sample dialog did not appear";
    EXPECT_EQ(window["class"].asString(), "Dialog");
    EXPECT_EQ(window["template"].asInt(), 100);
    EXPECT_TRUE(window["enabled"].asBool());
    EXPECT_TRUE(window["foreground"].asBool());
    EXPECT_TRUE(window["owner"].isNull());
    EXPECT_EQ(window["caption_button"].asString(), "ok");
    const std::string dialog = window["hwnd"].asString();

    // The controls as they are now.
    CtlResult controls = program.ctl({ "controls", "Sample" });
    ASSERT_EQ(controls.status, 0) << controls.output;
    ASSERT_EQ(controls.lines.size(), 13u);
    EXPECT_EQ(controls.lines[0]["class"].asString(), "BUTTON");
    EXPECT_EQ(controls.lines[0]["text"].asString(), "Hello");
    EXPECT_TRUE(control(controls, 1003)->operator[]("checked").asBool());
    EXPECT_FALSE(control(controls, 1004)->operator[]("checked").asBool());
    EXPECT_TRUE(control(controls, 1000)->operator[]("checked").isNull());
    EXPECT_EQ((*control(controls, 1007))["columns"].size(), 2u);
    EXPECT_EQ((*control(controls, 1008))["range"][1].asInt(), 100);

    // Typing and clicking as a user: the sorted list takes its lines in order.
    for (const char* name : { "Zed", "Abe" }) {
        EXPECT_EQ(program.ctl({ "type", dialog, "1001", name }).status, 0);
        EXPECT_EQ(program.ctl({ "click", "Sample", "1006" }).status, 0);
        EXPECT_EQ(program.ctl({ "idle" }).status, 0);
        // The edit keeps its text: empty it with backspaces the way a user would.
        EXPECT_EQ(program.ctl({ "type", dialog, "1001", "\b\b\b" }).status, 0);
    }
    EXPECT_EQ(program.ctl({ "select", "Sample", "1002", "1" }).status, 0);
    EXPECT_EQ(program.ctl({ "click", "Sample", "1004" }).status, 0);
    EXPECT_EQ(program.ctl({ "idle" }).status, 0);
    controls = program.ctl({ "controls", "Sample" });
    const Json& names = (*control(controls, 1002))["lines"];
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]["text"].asString(), "Abe");
    EXPECT_EQ(names[0]["data"].asInt(), 2);
    EXPECT_EQ(names[1]["text"].asString(), "Zed");
    EXPECT_EQ(names[1]["data"].asInt(), 1);
    EXPECT_TRUE(names[1]["selected"].asBool());
    EXPECT_EQ((*control(controls, 1010))["text"].asString(), "selected Zed");
    EXPECT_EQ((*control(controls, 1001))["text"].asString(), "");
    EXPECT_TRUE((*control(controls, 1004))["checked"].asBool());
    EXPECT_FALSE((*control(controls, 1003))["checked"].asBool());
    const Json& rows = (*control(controls, 1007))["rows"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["cells"][0].asString(), "Abe");
    EXPECT_EQ(rows[0]["cells"][1].asString(), "2");
    EXPECT_EQ(rows[0]["data"].asInt(), 20);
    EXPECT_EQ((*control(controls, 1008))["position"].asInt(), 50);

    // A message box of the dialog: it disables its owner until it is answered.
    EXPECT_EQ(program.ctl({ "click", "Sample", "1000" }).status, 0);
    EXPECT_EQ(program.ctl({ "idle" }).status, 0);
    CtlResult boxes = program.ctl({ "boxes" });
    ASSERT_EQ(boxes.lines.size(), 1u);
    EXPECT_EQ(boxes.lines[0]["text"].asString(), "Hello there");
    EXPECT_EQ(boxes.lines[0]["caption"].asString(), "automation_sample"); // the program's name
    EXPECT_EQ(boxes.lines[0]["owner"].asString(), dialog);
    // A box closes by the close box in its caption; the dialog under it by its OK button.
    std::map<std::string, std::string> captionButtons;
    for (const Json& top : program.ctl({ "windows" }).lines)
        captionButtons[top["hwnd"].asString()] = top["caption_button"].asString();
    EXPECT_EQ(captionButtons, (std::map<std::string, std::string> { { boxes.lines[0]["box"].asString(), "close" },
                                  { dialog, "ok" } }));
    CtlResult refused = program.ctl({ "click", "Sample", "1006" });
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.lines.back()["error"].asString(), "the window is disabled");
    EXPECT_EQ(program.ctl({ "answer", boxes.lines[0]["box"].asString() }).status, 0);
    EXPECT_EQ(program.ctl({ "idle" }).status, 0);
    EXPECT_TRUE(program.ctl({ "boxes" }).lines.empty());

    // A box on a worker thread runs its own loop there.
    EXPECT_EQ(program.ctl({ "click", "Sample", "1009" }).status, 0);
    EXPECT_EQ(program.ctl({ "idle" }).status, 0);
    boxes = program.ctl({ "boxes" });
    ASSERT_EQ(boxes.lines.size(), 1u);
    EXPECT_EQ(boxes.lines[0]["caption"].asString(), "Worker");
    EXPECT_NE(boxes.lines[0]["thread"].asInt(), window["thread"].asInt());
    EXPECT_EQ(program.ctl({ "answer", "Worker", "Yes" }).status, 0);
    EXPECT_EQ(program.ctl({ "idle" }).status, 0);
    EXPECT_EQ((*control(program.ctl({ "controls", "Sample" }), 1010))["text"].asString(), "answer 6");

    // The debug channel, a peer the program registered, and a missing system service.
    CtlResult debug = program.ctl({ "debug" });
    bool started = false;
    for (const auto& line : debug.lines)
        started |= line["line"].asString() == "[Sample]started";
    EXPECT_TRUE(started) << debug.output;
    CtlResult peer = program.ctl({ "peer", "sample", "a", "b c\td" });
    ASSERT_EQ(peer.status, 0) << peer.output;
    EXPECT_EQ(peer.lines[0]["args"][1].asString(), "b c\td");
    EXPECT_EQ(program.ctl({ "peer", "nobody" }).status, 1);
    // The program's resources: a neutral language and no version block.
    CtlResult resources = program.ctl({ "resources" });
    ASSERT_EQ(resources.status, 0) << resources.output;
    ASSERT_EQ(resources.lines.size(), 1u);
    EXPECT_EQ(resources.lines[0]["language"].asInt(), 0);
    ASSERT_EQ(resources.lines[0]["dialogs"].size(), 1u);
    EXPECT_EQ(resources.lines[0]["dialogs"][0].asInt(), window["template"].asInt());
    EXPECT_EQ(resources.lines[0]["icons"].size(), 1u);
    EXPECT_TRUE(resources.lines[0]["hi_res_aware"].asBool());
    EXPECT_TRUE(resources.lines[0]["version"].isNull());
    CtlResult power = program.ctl({ "system", "power", "0x00200000" });
    ASSERT_EQ(power.status, 0) << power.output;
    EXPECT_EQ(power.lines[0]["flags"].asString(), "0x00200000");
    EXPECT_EQ(program.ctl({ "exit-code" }).status, 1); // still running

    // Closing the dialog ends the program with the dialog's result (IDCANCEL).
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    CtlResult ended = program.ctl({ "wait-exit", "20000" });
    ASSERT_EQ(ended.status, 0) << ended.output;
    EXPECT_EQ(ended.lines[0]["exit_code"].asInt(), 2);
    EXPECT_EQ(program.reap(), 2);
    CtlResult code = program.ctl({ "exit-code" });
    ASSERT_EQ(code.status, 0);
    EXPECT_EQ(code.lines[0]["exit_code"].asInt(), 2);
}

// wince-ctl's text for `type` is keyed as a person would: "\\b" (a backslash and a b, as a
// shell passes them) is the backspace key, "\\\\" a backslash.
TEST_F(AutomationSystem, TypeTakesBackslashBAsTheBackspaceKey)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        { "abc\\b\\bd", "ad" },          // each erases the character before the caret
        { "\\bx", "x" },                 // nothing to erase
        { "a\\\\b", "a\\b" },           // an escaped backslash is typed
        { "C:\\dir\\new", "C:\\dir\\new" }, // any other backslash as it is
        { "end\\", "end\\" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(program.ctl({ "type", "Sample", "1001", c.typed }).status, 0);
        ASSERT_EQ(program.ctl({ "idle" }).status, 0);
        const std::string shown = (*control(program.ctl({ "controls", "Sample" }), 1001))["text"].asString();
        EXPECT_EQ(shown, c.shown);
        // Emptied with real backspaces for the next case.
        ASSERT_EQ(program.ctl({ "type", "Sample", "1001", std::string(shown.size(), '\b') }).status, 0);
    }
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

TEST_F(AutomationSystem, TheCaptionOkButtonEndsWithIdOk)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    EXPECT_EQ(program.ctl({ "click", "Sample", "1" }).status, 0);
    wince::automation::Client client(program.socket());
    wince::automation::Result ended = client.waitExit(20000);
    ASSERT_TRUE(ended.ok) << ended.error;
    EXPECT_EQ(ended.lines[0]["exit_code"].asInt(), 1);
    EXPECT_EQ(program.reap(), 1);
}

// A box is listed, and can be answered, only once its buttons exist: a script that
// answers the moment a box shows never finds one half built.
TEST_F(AutomationSystem, ABoxIsListedOnlyOnceItCanBeAnswered)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    wince::automation::Client client(program.socket());
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(client.click("Sample", 1000).ok);
        std::vector<Json> open;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (open.empty() && std::chrono::steady_clock::now() < end)
            open = client.boxes().lines;
        ASSERT_EQ(open.size(), 1u);
        wince::automation::Result answered = client.answer(open[0]["box"].asString());
        ASSERT_TRUE(answered.ok) << answered.error;
        ASSERT_TRUE(client.idle(20000).ok);
    }
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

TEST_F(AutomationSystem, RefusalsAreReportedAsErrors)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        { { "controls", "Nothing" }, "no window with the caption 'Nothing'" },
        { { "click", "Sample", "4242" }, "the window has no control 4242" },
        { { "select", "Sample", "1002", "0" }, "the list has no line 0" },
        { { "select", "Sample", "1000", "0" }, "control 1000 is not a list" },
        { { "answer", "Nobody" }, "no open message box Nobody" },
        { { "system", "mount", "Nowhere" }, "cannot mount Nowhere" },
        { { "system", "reboot" }, "no system service is registered as 'reboot'" },
        { { "system", "audio", "loud" }, "usage: system audio [clear]" },
        { { "frobnicate" }, "unknown command or missing arguments: frobnicate" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        CtlResult result = program.ctl(c.args);
        EXPECT_EQ(result.status, 1);
        ASSERT_FALSE(result.lines.empty());
        EXPECT_EQ(result.lines.back()["error"].asString(), c.error);
    }
    EXPECT_EQ(program.ctl({ "click", "Sample", "1011" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

TEST_F(AutomationSystem, IdleWaitsWhileAWindowsThreadIsBusy)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    EXPECT_EQ(program.ctl({ "click", "Sample", "1012" }).status, 0);
    CtlResult busy = program.ctl({ "idle", "300" });
    EXPECT_EQ(busy.status, 1);
    EXPECT_EQ(busy.lines.back()["error"].asString(), "the program did not become idle in 300 ms");
    EXPECT_EQ(program.ctl({ "idle", "20000" }).status, 0);
    EXPECT_EQ((*control(program.ctl({ "controls", "Sample" }), 1010))["text"].asString(), "rested");
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

TEST_F(AutomationSystem, ASecondStartBringsTheFirstForwardAndEnds)
{
    SampleProgram first(m_root, "first.sock");
    ASSERT_TRUE(first.waitForWindow("Sample").isObject());
    SampleProgram second(m_root, "second.sock");
    EXPECT_EQ(second.reap(), 255); // WinMain's -1
    Json window = first.waitForWindow("Sample");
    EXPECT_TRUE(window["foreground"].asBool());
    CtlResult closed = first.ctl({ "close", "Sample" });
    EXPECT_EQ(closed.status, 0) << closed.output;
    EXPECT_EQ(first.reap(), 2);
}

} // namespace
