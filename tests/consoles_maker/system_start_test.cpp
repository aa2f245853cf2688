// Sorvane's start: the main page and its controls on every display, a device without the
// library, and a library that lacks a name (the fields after it in load order are never
// called).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "page_helpers.h"

namespace {

using sts::Device;
using sts::Sorvane;

const std::map<int, std::string> kButtons = {
    { 1000, "BlueInit" }, { 1003, "SearchDevice" }, { 1006, "Setting" }, { 1007, "Record" },
    { 1016, "PairDevice" }, { 1017, "UnPairDevice" }, { 1018, "GetServices" }, { 1001, "Connect" },
    { 1011, "DisConnect" }, { 1012, "HandFree" }, { 1039, "A2DP" }, { 1040, "DUN" }, { 1041, "SPP" },
    { 1042, "FTP" }, { 1073, "RFTest" },
};

struct Display {
    const char* what;
    int width, height;
};

void PrintTo(const Display& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneStart : public ::testing::TestWithParam<Display> {};

TEST_P(SorvaneStart, OpensTheMainPageAndCallsNothing)
{
    Device device;
    device.width = GetParam().width;
    device.height = GetParam().height;
    Sorvane app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    EXPECT_EQ(app.caption(), "Sorvane");
    EXPECT_TRUE(app.boxes().empty());
    auto controls = app.controls();
    EXPECT_EQ(controls.size(), kButtons.size() + 1);
    for (const auto& [id, text] : kButtons) {
        EXPECT_EQ(controls[id]["class"].asString(), "BUTTON") << id;
        EXPECT_EQ(controls[id]["text"].asString(), text) << id;
        EXPECT_TRUE(controls[id]["enabled"].asBool()) << id;
    }
    EXPECT_EQ(controls[1005]["class"].asString(), "LISTBOX");
    EXPECT_EQ(controls[1005]["lines"].size(), 0u);
    EXPECT_TRUE(app.callsSince(0).empty()) << "nothing is called before BlueInit";
    EXPECT_EQ(app.closeWithOk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, SorvaneStart,
    ::testing::Values(Display { "Landscape", 480, 272 }, Display { "Square", 320, 320 },
                      Display { "Portrait", 240, 320 }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SorvaneWithoutLibrary, StartsSilentlyAndEveryButtonCallsNothing)
{
    Device device;
    device.library = false;
    Sorvane app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    EXPECT_TRUE(app.boxes().empty()) << "a missing library is not reported";
    for (const auto& line : app.debugLines())
        EXPECT_EQ(line.find("KAVREN"), std::string::npos) << line;

    // An unbound start fails as a failed start does.
    app.click(1000);
    EXPECT_EQ(sts::answerBoxText(app), "KAVREN_Init ERROR");
    EXPECT_TRUE(app.enabled(1000));
    app.click(1003);
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "Wait a moment ,Search...." });
    app.click(1007);
    EXPECT_TRUE(app.lineTexts().empty());
    // Without GetClientPort there is no port to open.
    app.click(1041);
    EXPECT_EQ(sts::answerBoxText(app), "COM ERROR");
    for (int id : { 1016, 1017, 1018, 1001, 1011, 1039, 1040 })
        app.click(id);
    EXPECT_TRUE(app.boxes().empty());
    // The file-transfer and radio test pages open; an unbound call fails as a failed one does.
    app.click(1042);
    std::string ftp = app.waitForPage(137);
    ASSERT_FALSE(ftp.empty());
    app.clickIn(ftp, 1058);
    EXPECT_EQ(sts::answerBoxText(app), "Cancel Error");
    app.close(ftp);
    app.click(1073);
    std::string radio = app.waitForPage(141);
    ASSERT_FALSE(radio.empty());
    app.clickIn(radio, 1074);
    EXPECT_EQ(sts::answerBoxText(app), "SetFreq (2441)ERROR");
    app.close(radio);
    EXPECT_EQ(app.windows().size(), 1u);

    // The phone page opens; its buttons call nothing and show nothing.
    app.click(1012);
    std::string phone = app.waitForPage(131);
    ASSERT_FALSE(phone.empty());
    for (int id : { 1021, 1030, 1031, 1032, 1017, 1018, 1020, 1033, 1061 })
        app.clickIn(phone, id);
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.windows().size(), 2u);
    app.close(phone);
    ASSERT_TRUE(app.waitForWindowGone(131));

    // The settings page opens with empty fields.
    app.click(1006);
    std::string setting = app.waitForPage(sts::kSettingPage);
    ASSERT_FALSE(setting.empty());
    auto fields = app.controlsOf(setting);
    EXPECT_EQ(fields[1009]["text"].asString(), "");
    EXPECT_EQ(fields[1010]["text"].asString(), "");
    app.clickIn(setting, 1014);
    app.clickIn(setting, 1015);
    app.close(setting);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// A library whose copy onto the device was cut short does not load: the program starts
// as it does without one.
TEST(SorvaneWithoutLibrary, ALibraryCutShortStartsAsAMissingOne)
{
    Device device;
    device.libraryCutTo = 262144;
    Sorvane app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    EXPECT_TRUE(app.boxes().empty()) << "a library that does not load is not reported";
    const std::string reason = "wince: LoadLibraryW(KAVREN.dll): \\Windows\\KAVREN.dll: cut short";
    auto lines = app.debugLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(reason, 0) == 0; }));
    app.click(1000);
    EXPECT_EQ(sts::answerBoxText(app), "KAVREN_Init ERROR");
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct Missing {
    const char* what;
    const char* hidden;
    std::vector<std::string> blueInit; // the calls BlueInit makes
};

void PrintTo(const Missing& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneMissingName : public ::testing::TestWithParam<Missing> {};

// The registrations (load steps 28, 29 and 64) are skipped once a name before them is
// missing; KAVREN_Init (step 1) is bound whatever is missing after it.
TEST_P(SorvaneMissingName, FieldsAfterTheMissingNameAreNeverCalled)
{
    Device device;
    device.world = sts::scriptedWorldWith(std::string("hidden = ") + GetParam().hidden);
    Sorvane app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    EXPECT_TRUE(app.boxes().empty());
    unsigned long mark = app.journalMark();
    app.click(1000);
    EXPECT_EQ(app.callsSince(mark), GetParam().blueInit);
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });
    EXPECT_EQ(app.closeWithOk(), 0);
}

const std::vector<std::string> kAllRegistrations = { "KAVREN_Init()", "KAVREN_RegisterConnectCallback(callback=set)",
    "KAVREN_RegisterPairCallback(callback=set)", "KAVREN_RegPassThrCmdCbk(callback=set)" };

INSTANTIATE_TEST_SUITE_P(Cases, SorvaneMissingName,
    ::testing::Values(
        // Step 6: steps 7 to 93 stay unbound.
        Missing { "SetDefaultPinCode", "KAVREN_SetDefaultPinCode", { "KAVREN_Init()" } },
        Missing { "UnPairDevice", "KAVREN_UnPairDevice", { "KAVREN_Init()" } },
        // Step 29: the connection callback (28) is registered, the pairing one is not.
        Missing { "RegisterPairCallback", "KAVREN_RegisterPairCallback",
            { "KAVREN_Init()", "KAVREN_RegisterConnectCallback(callback=set)" } },
        // Step 90 lies after every name BlueInit uses.
        Missing { "AVRCPForcePause", "KAVREN_AVRCPForcePause", kAllRegistrations },
        // A name only the full edition binds is never looked up.
        Missing { "FullEditionOnly", "KAVREN_SetIntegrateTL", kAllRegistrations }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
