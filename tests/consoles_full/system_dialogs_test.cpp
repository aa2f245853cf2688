// Every dialog of Vantorel on the sample device's screen: each template's window, opened
// as a person opens it, lies wholly on the screen and closes by a tap in its caption.
#include <gtest/gtest.h>

#include <algorithm>

#include <console_dialogs.h>

#include "vantorel_run.h"

namespace {

using vts::Vantorel;
using VantorelRoute = console_run::DialogRoute<Vantorel>;

std::string vantorelMain(Vantorel& app)
{
    return app.waitForMainDialog();
}

// A page the main dialog opens with `button` once `prepare` has run.
std::function<std::string(Vantorel&)> vantorelPage(int button, int templateId,
    std::function<void(Vantorel&)> prepare = [](Vantorel& app) { app.waitForMainDialog(); })
{
    // Captures by value: the returned function is kept in the route table and runs long after the
    // arguments of this call are gone.
    return [=](Vantorel& app) {
        // Has to come before the click, since it brings up the main dialog and whatever state the
        // button needs.
        prepare(app);
        app.click(button);
        return app.waitForWindow(templateId);
    };
}

// A dialog the hands-free dialog opens with `button`.
std::function<std::string(Vantorel&)> handFreePage(int button, int templateId)
{
    return [=](Vantorel& app) {
        std::string handFree = vts::openHandFree(app);
        // An empty name stands for "did not open"; the test asserts on it before it uses the
        // window.
        if (handFree.empty())
            return std::string();
        app.clickIn(handFree, button);
        return app.waitForWindow(templateId);
    };
}

// The click and the connect event come first, then the library is scripted to answer that the link
// is up, all before the AVRemote button is clicked.
void avRemoteReady(Vantorel& app)
{
    app.waitForMainDialog();
    app.click(1000);
    app.simOk("fire connect 1 0A:0B:0C:0D:0E:0F 2 wait");
    app.simOk("result IsConnected 1");
    app.idle();
}

// Each row gives the template id, a name, the scripted world, the opener and whether it is the
// main dialog. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
const VantorelRoute kVantorelRoutes[] = {
    { 102, "Main", console_run::kScriptedWorld, vantorelMain, true },
    { 103, "MainOnAWideScreen", console_run::kScriptedWorld, vantorelMain, true },
    { 129, "Setting", console_run::kScriptedWorld, vantorelPage(1003, 129) },
    { 133, "AVRemote", console_run::kScriptedWorld, vantorelPage(1005, 133, avRemoteReady) },
    { 134, "DialUp", console_run::kScriptedWorld, vantorelPage(1031, 134, vts::startWithPhone) },
    { 136, "StressTest", console_run::kScriptedWorld, vantorelPage(1034, 136) },
    { 130, "HandFree", console_run::kScriptedWorld, vts::openHandFree },
    { 131, "Dtmf", console_run::kScriptedWorld, handFreePage(1027, 131) },
    { 132, "PhoneBook", console_run::kScriptedWorld, vantorelPage(1008, 132, vts::startWithPhone) },
    { 135, "Calllog", console_run::kScriptedWorld, handFreePage(1032, 135) },
};

TEST(VantorelDialogs, EveryTemplateHasARoute)
{
    Vantorel app(console_run::sampleScreenDevice());
    ASSERT_FALSE(app.waitForMainDialog().empty());
    std::vector<int> templates = console_run::dialogTemplates(app);
    std::vector<int> routed;
    for (const VantorelRoute& route : kVantorelRoutes)
        routed.push_back(route.templateId);
    // Both lists are sorted because only their contents matter. Duplicates count too: a template
    // without a route fails, and so does one routed twice.
    std::sort(templates.begin(), templates.end());
    std::sort(routed.begin(), routed.end());
    EXPECT_EQ(templates, routed);
    EXPECT_EQ(app.quit(), 0);
}

class VantorelDialog : public ::testing::TestWithParam<VantorelRoute> {};

TEST_P(VantorelDialog, LiesWhollyOnTheSampleScreenAndClosesByACaptionTap)
{
    const VantorelRoute& route = GetParam();
    // Each route gets its own program, so no dialog left open by one can disturb another.
    Vantorel app(console_run::sampleScreenDevice(route.world));
    std::string window = route.open(app);
    ASSERT_FALSE(window.empty()) << "the dialog did not open";
    console_run::expectWhollyOnScreen(app, window, console_run::sampleScreen());
    // The flag is passed on because a tap that closes one of the two main templates is a different
    // case from one that closes a dialog opened above it.
    console_run::expectClosedByACaptionTap(app, window, route.mainDialog);
}

// Names each test after its route, so a failure shows which dialog it was.
INSTANTIATE_TEST_SUITE_P(Templates, VantorelDialog, ::testing::ValuesIn(kVantorelRoutes),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
