// Every page of Sorvane on the sample device's screen: each template's window, opened as
// a person opens it, lies wholly on the screen and closes by a tap in its caption, the
// settings page too, whose OK does nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include <console_dialogs.h>

#include "page_helpers.h"

namespace {

using sts::Sorvane;
using SorvaneRoute = console_run::DialogRoute<Sorvane>;

std::string sorvaneMain(Sorvane& app)
{
    return app.waitForMainDialog();
}

// A page the main page opens with `button` once `prepare` has run.
std::function<std::string(Sorvane&)> mainPagePage(int button, int templateId,
    std::function<void(Sorvane&)> prepare = [](Sorvane& app) { app.waitForMainDialog(); })
{
    return [=](Sorvane& app) {
        prepare(app);
        app.click(button);
        return app.waitForPage(templateId);
    };
}

// A page that the page `parent` (opened from the main page with `parentButton` once the
// stack is up) opens with `button`.
std::function<std::string(Sorvane&)> innerPage(int parentButton, int parentTemplate, int button, int templateId)
{
    return [=](Sorvane& app) {
        sts::start(app);
        app.click(parentButton);
        std::string parent = app.waitForPage(parentTemplate);
        if (parent.empty())
            return std::string();
        app.clickIn(parent, button);
        return app.waitForPage(templateId);
    };
}

// Phone One chosen from the paired devices.
void phoneChosen(Sorvane& app)
{
    sts::start(app);
    sts::record(app);
    app.select(0);
}

// The speaker connected and its remote control up.
void speakerConnected(Sorvane& app)
{
    sts::start(app);
    sts::record(app);
    app.select(1);
    app.click(1001);
    app.simOk("result IsConnected 1");
}

// Phone One's serial link up (world mode): the page opens on its port.
std::string serialPage(Sorvane& app)
{
    phoneChosen(app);
    app.click(1041);
    std::string page = app.waitForPage(136);
    app.waitForBoxes(1);
    app.answerBox();
    return page;
}

const std::string kScripted = console_run::kScriptedWorld;

const SorvaneRoute kSorvaneRoutes[] = {
    { 102, "Main", kScripted, sorvaneMain, true },
    { 103, "MainOnAWideScreen", kScripted, sorvaneMain, true },
    { 129, "Setting", kScripted, mainPagePage(1006, 129) },
    { 134, "AVRemote", kScripted, mainPagePage(1039, 134, speakerConnected) },
    { 131, "Phone", kScripted, mainPagePage(1012, 131, sts::start) },
    { 132, "Dtmf", kScripted, innerPage(1012, 131, 1034, 132) },
    { 133, "PhoneBook", kScripted, innerPage(1012, 131, 1019, 133) },
    { 140, "Calllog", kScripted, innerPage(1012, 131, 1071, 140) },
    { 135, "DialUp", kScripted, mainPagePage(1040, 135, phoneChosen) },
    { 136, "SerialPort", console_run::kLiveWorld, serialPage },
    { 137, "FileTransfer", kScripted, mainPagePage(1042, 137, sts::start) },
    { 139, "LocalPath", kScripted, innerPage(1042, 137, 1064, 139) },
    { 141, "RadioTest", kScripted, mainPagePage(1073, 141) },
};

TEST(SorvaneDialogs, EveryTemplateHasARoute)
{
    Sorvane app(console_run::sampleScreenDevice());
    ASSERT_FALSE(app.waitForMainDialog().empty());
    std::vector<int> templates = console_run::dialogTemplates(app);
    std::vector<int> routed;
    for (const SorvaneRoute& route : kSorvaneRoutes)
        routed.push_back(route.templateId);
    std::sort(templates.begin(), templates.end());
    std::sort(routed.begin(), routed.end());
    EXPECT_EQ(templates, routed);
    EXPECT_EQ(app.closeWithOk(), 0);
}

class SorvaneDialog : public ::testing::TestWithParam<SorvaneRoute> {};

TEST_P(SorvaneDialog, LiesWhollyOnTheSampleScreenAndClosesByACaptionTap)
{
    const SorvaneRoute& route = GetParam();
    Sorvane app(console_run::sampleScreenDevice(route.world));
    std::string window = route.open(app);
    ASSERT_FALSE(window.empty()) << "the page did not open";
    console_run::expectWhollyOnScreen(app, window, console_run::sampleScreen());
    console_run::expectClosedByACaptionTap(app, window, route.mainDialog);
}

INSTANTIATE_TEST_SUITE_P(Templates, SorvaneDialog, ::testing::ValuesIn(kSorvaneRoutes),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
