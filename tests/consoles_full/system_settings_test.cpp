// Vantorel's local settings dialog run for real: the PIN, name, version and address the
// library reports, the address debug line, bounded reads of unterminated buffers, and
// "Save" with PINs that survive the round trip through the library and PINs that do not.
#include <gtest/gtest.h>

#include <algorithm>

#include "vantorel_run.h"

namespace {

using vts::Vantorel;

const int kSettingTemplate = 129;
const int kPin = 1004, kName = 1005, kSave = 1006, kModule = 1007, kAddr = 1044;

// Settings is usable before START: the dialog opens on whatever the library answers.
std::string openSettings(Vantorel& app)
{
    if (app.mainDialog().empty() && app.waitForMainDialog().empty())
        return {};
    app.click(1003);
    return app.waitForWindow(kSettingTemplate);
}

TEST(VantorelSettings, ShowsWhatTheLibraryReportsAndLogsTheAddress)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.simOk("output GetDefaultPinCode \"12\xc3\xa4" "34\"");
    app.simOk("output GetLocalName \"Navigator Ü\"");
    app.simOk("output GetSofewareVersion \"KAVREN 3.1.7\"");
    app.simOk("output GetLocalBTAddr 66:55:44:33:22:11");
    unsigned long mark = app.journalMark();
    std::string settings = openSettings(app);
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ(app.window(settings)["caption"].asString(), "Setting");
    EXPECT_EQ(app.callsSince(mark),
              (std::vector<std::string> { "KAVREN_GetDefaultPinCode(pin=buffer, capacity=*260)",
                                          "KAVREN_GetLocalName(name=buffer, chars=64)",
                                          "KAVREN_GetSofewareVersion(version=buffer)",
                                          "KAVREN_GetLocalBTAddr(addr=buffer)" }));
    auto controls = app.controlsOf(settings);
    EXPECT_EQ(controls[kPin]["text"].asString(), "12\xc3\xa4" "34") << "the PIN is read as UTF-8";
    EXPECT_EQ(controls[kName]["text"].asString(), "Navigator Ü");
    EXPECT_EQ(controls[kModule]["text"].asString(), "KAVREN 3.1.7");
    // Bytes 0 to 5 are 0x11 ... 0x66: byte 5 first.
    EXPECT_EQ(controls[kAddr]["text"].asString(), "66:55:44:33:22:11");
    EXPECT_EQ(controls[kSave]["text"].asString(), "Save");
    for (int id : { kPin, kName, kModule, kAddr })
        EXPECT_EQ(controls[id]["class"].asString(), "EDIT") << id;
    std::vector<std::string> labels;
    for (const auto& control : app.must({ "controls", settings }))
        if (control["class"].asString() == "STATIC") {
            labels.push_back(control["text"].asString());
            EXPECT_EQ(control["id"].asInt(), -1) << labels.back();
        }
    EXPECT_EQ(labels, (std::vector<std::string> { "PinCode", "DeviceName", "ModuleType", "BTAddr" }));
    auto lines = app.debugLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[Pellin]addr--66:55:44:33:22:11"), 1);
    app.close(settings);
    EXPECT_TRUE(app.waitForWindowGone(kSettingTemplate));
    EXPECT_EQ(app.quit(), 0);
}

// Buffers the library fills to their end without a terminator are read to their end only.
TEST(VantorelSettings, UnterminatedBuffersAreReadOnlyToTheirSize)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.simOk("output GetDefaultPinCode 4321");
    app.simOk("output GetLocalName Nav");
    app.simOk("output GetSofewareVersion V1");
    for (const char* entry : { "GetDefaultPinCode", "GetLocalName", "GetSofewareVersion" })
        app.simOk(std::string("switch unterminated ") + entry + " on");
    std::string settings = openSettings(app);
    ASSERT_FALSE(settings.empty());
    // The PIN's 260 bytes give at most 254 characters and the terminator.
    EXPECT_EQ(app.textOf(settings, kPin), "4321" + std::string(250, '*'));
    EXPECT_EQ(app.textOf(settings, kName), "Nav" + std::string(61, '*'));
    EXPECT_EQ(app.textOf(settings, kModule), "V1" + std::string(38, '*'));
    app.close(settings);
    EXPECT_EQ(app.quit(), 0);
}

struct Save {
    const char* what;
    std::string pin;         // typed into the emptied PIN edit (UTF-8)
    std::string saved;       // the journal's SetDefaultPinCode argument, when saved
    bool refused;
};

void PrintTo(const Save& c, std::ostream* os)
{
    *os << c.what;
}

class VantorelSettingsSave : public ::testing::TestWithParam<Save> {};

// The PIN goes to the library in the ANSI code page (1252 on this device) and comes back
// read as UTF-8: a PIN that would not come back the same is refused with a box, and then
// nothing reaches the library.
TEST_P(VantorelSettingsSave, PinThatSurvivesTheRoundTripIsSavedElseRefused)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.simOk("output GetDefaultPinCode 0000");
    app.simOk("output GetLocalName Old");
    std::string settings = openSettings(app);
    ASSERT_FALSE(settings.empty());
    app.typeIn(settings, kPin, "\b\b\b\b" + GetParam().pin);
    app.typeIn(settings, kName, "\b\b\bNew Name");
    ASSERT_EQ(app.textOf(settings, kPin), GetParam().pin);
    unsigned long mark = app.journalMark();
    app.clickIn(settings, kSave);
    if (GetParam().refused) {
        EXPECT_TRUE(app.callsSince(mark).empty());
        auto open = app.boxes();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0]["text"].asString(), "PinCode Invalid");
        EXPECT_EQ(open[0]["caption"].asString(), "Vantorel");
        EXPECT_EQ(open[0]["owner"].asString(), settings);
        app.answerBox();
        EXPECT_EQ(app.textOf(settings, kPin), GetParam().pin) << "the edit keeps what was typed";
    } else {
        EXPECT_EQ(app.callsSince(mark),
                  (std::vector<std::string> { "KAVREN_SetDefaultPinCode(pin=\"" + GetParam().saved + "\", size=260)",
                                              "KAVREN_SetLocalName(name=\"New Name\")" }));
        EXPECT_TRUE(app.boxes().empty());
    }
    EXPECT_FALSE(app.window(settings).isNull()) << "the dialog stays open";
    app.close(settings);
    // What was saved is what the dialog shows when it opens again (the library keeps its
    // PIN when handed an empty one).
    if (!GetParam().refused && !GetParam().pin.empty()) {
        app.simOk("output GetDefaultPinCode clear");
        app.simOk("output GetLocalName clear");
        settings = openSettings(app);
        ASSERT_FALSE(settings.empty());
        EXPECT_EQ(app.textOf(settings, kPin), GetParam().pin);
        EXPECT_EQ(app.textOf(settings, kName), "New Name");
        app.close(settings);
    }
    EXPECT_EQ(app.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, VantorelSettingsSave,
    ::testing::Values(Save { "Digits", "4711", "4711", false },
                      Save { "AsciiLettersAndSigns", "Ab-9 #x", "Ab-9 #x", false },
                      // Still a 260-byte zeroed buffer and 260.
                      Save { "Empty", "", "", false },
                      // In code page 1252 but read back as UTF-8 it would change.
                      Save { "LatinAccent", "12\xc3\xa9" "4", "", true },
                      Save { "EuroSign", "\xe2\x82\xac" "1", "", true },
                      // Not in code page 1252 at all.
                      Save { "Chinese", "\xe5\xaf\x86\xe7\xa0\x81", "", true },
                      // 260 bytes leave no room for the terminator.
                      Save { "TooLong", std::string(260, '7'), "", true }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
