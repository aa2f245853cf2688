// Sorvane's dial-up page run for real: countries then providers with their ids, Dial with
// the provider's five strings, OneKeyToDial, CustomDun with the first preset, HangUp,
// the Dial button's states and the boxes; a page without a device or a selection.
#include <gtest/gtest.h>

#include <map>

#include "phone_pages.h"

namespace {

using sts::kPhone;
using sts::Sorvane;

using Calls = std::vector<std::string>;
using Lines = std::vector<std::string>;

// Ids of the controls on the dial-up page. kDunList holds the countries first and then the
// providers of the chosen country, so the meaning of its selected line depends on which button
// last filled it.
constexpr int kGetCountry = 1045;
constexpr int kDunList = 1046;
constexpr int kGetProvider = 1047;
constexpr int kDial = 1048;
constexpr int kDunHangUp = 1020;
constexpr int kOneKey = 1072;
constexpr int kCustom = 1079;

// The selected phone's address in the form the journal prints it, shared by the expected texts of
// the connect and disconnect calls.
const std::string kAddr = std::string("addr=") + kPhone;

// The stack started, Record's lines, Phone One taken and the dial-up page open for it.
std::string openDun(Sorvane& app)
{
    sts::start(app);
    sts::record(app);
    // The line has to be selected before the click, because the page takes its device from the
    // selection. If the page does not open, the result is empty, which is why callers assert on it
    // first.
    app.select(0);
    app.click(1040);
    return app.waitForPage(sts::kDunPage);
}

// Pairs each line's text with the number stored beside it, so one comparison checks both the sort
// order and that each id moved with its text.
std::vector<std::pair<std::string, long long>> linesWithIds(const Sorvane& app, const std::string& dun)
{
    std::vector<std::pair<std::string, long long>> out;
    for (const auto& line : app.linesOf(dun, kDunList))
        out.emplace_back(line.text, line.data);
    return out;
}

// Fills the simulated dial-up database and has to run before a button reads it. Entries are
// "id|name": "44|" is a country without a name, and the two providers are given out of
// alphabetical order so that sorting shows.
void withDatabase(const Sorvane& app)
{
    app.simOk("output DUNGetCountry \"86|China\" \"1|United States\" \"44|\" \"49|Germany\"");
    app.simOk("output DUNGetProvider \"8602|China Unicom\" \"8601|China Mobile\"");
    // Five fields in the order number, user, password, reserved, init command; the fourth is
    // empty.
    app.simOk("output DUNGetParams \"*99***1#|card|secret||AT+CGDCONT=1\"");
}

// Builds the journal line expected for a connect. The password shows only as "buffer", so its
// value is not compared here. initCommand is inserted as it stands, so the caller supplies the
// surrounding quotes and any escapes.
std::string dunConnect(const std::string& dialNumber, const std::string& userName, const std::string& initCommand)
{
    return "KAVREN_DUNConnect(" + kAddr + ", dialNumber=\"" + dialNumber + "\", userName=\"" + userName
        + "\", password=buffer, reserved=\"\", initCommand=" + initCommand + ")";
}

TEST(SorvaneDialUp, TheTemplateAndOnlyWithASelectedLine)
{
    Sorvane app;
    sts::start(app);
    sts::record(app);
    // DUN takes a device from the selected line; without one it opens nothing.
    app.click(1040);
    // The single window is the main page, so the click opened nothing.
    EXPECT_EQ(app.windows().size(), 1u);
    app.select(0);
    app.click(1040);
    std::string dun = app.waitForPage(sts::kDunPage);
    ASSERT_FALSE(dun.empty());
    EXPECT_EQ(app.captionOf(dun), "DUN");
    auto controls = app.controlsOf(dun);
    const std::map<int, std::string> captions = { { 1045, "GetCountry" }, { 1047, "GetProvider" }, { 1048, "Dial" },
        { 1020, "HangUp" }, { 1072, "OneKeyToDial(1)" }, { 1079, "CustomDun" } };
    for (const auto& [id, caption] : captions) {
        EXPECT_EQ(controls[id]["text"].asString(), caption) << id;
        EXPECT_TRUE(controls[id]["enabled"].asBool()) << id;
    }
    // The list starts empty; it is filled only when GetCountry is clicked.
    EXPECT_EQ(controls[kDunList]["lines"].size(), 0u);
    app.close(dun);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// Follows the ids from the database through the sorted list and back into the next library call.
TEST(SorvaneDialUp, CountriesThenProvidersSortedWithTheirIds)
{
    Sorvane app;
    std::string dun = openDun(app);
    ASSERT_FALSE(dun.empty());
    withDatabase(app);
    unsigned long mark = app.journalMark();
    app.clickIn(dun, kGetCountry);
    // The library is asked twice: first with no buffer to learn the count, then with a buffer for
    // that many entries. The second call says 4 although three lines appear, because the nameless
    // entry is counted by the library and dropped only when the list is filled.
    EXPECT_EQ(app.callsSince(mark),
        (Calls { "KAVREN_DUNGetCountry(items=null, count=*0)", "KAVREN_DUNGetCountry(items=buffer, count=*4)" }));
    // The nameless country is left out; the list sorts.
    EXPECT_EQ(linesWithIds(app, dun),
        (std::vector<std::pair<std::string, long long>> { { "China", 86 }, { "Germany", 49 }, { "United States", 1 } }));
    EXPECT_TRUE(app.enabledIn(dun, kGetCountry));

    app.selectIn(dun, kDunList, 1);
    mark = app.journalMark();
    app.clickIn(dun, kGetProvider);
    EXPECT_EQ(app.callsSince(mark),
        (Calls { "KAVREN_DUNGetProvider(country=49, items=null, count=*0)",
            "KAVREN_DUNGetProvider(country=49, items=buffer, count=*2)" }));
    // The providers replace the countries in the same list; none of the three earlier lines
    // remains.
    EXPECT_EQ(linesWithIds(app, dun),
        (std::vector<std::pair<std::string, long long>> { { "China Mobile", 8601 }, { "China Unicom", 8602 } }));
    EXPECT_TRUE(app.boxes().empty());
    app.close(dun);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// One way the library's count can go wrong. The setup is a simulator command, run after the usual
// two countries are set so that it can override them.
struct CountCase {
    const char* what;
    std::string setup;
    Lines lines;
};

// The number of lines is bounded by both calls. With two countries announced and one fewer on the
// second call, only China is listed; with more reported on the second call, the list still stops
// at the two announced first. A negative count gives an empty list.
TEST(SorvaneDialUp, WhatTheLibraryCountsBoundsTheCountries)
{
    const CountCase cases[] = {
        // The line "reading file...." goes with the empty list.
        { "NoCountries", "output DUNGetCountry", {} },
        { "NegativeCount", "switch count DUNGetCountry -3", {} },
        { "FewerOnTheSecondCall", "switch change DUNGetCountry -1", { "China" } },
        { "MoreOnTheSecondCall", "switch change DUNGetCountry 5", { "China", "Germany" } },
    };
    Sorvane app;
    std::string dun = openDun(app);
    ASSERT_FALSE(dun.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one open page, so the previous case's switch is cleared and the two
        // countries are set again; otherwise the empty output of the first case would carry over
        // into the later ones.
        app.simOk("switch clear");
        app.simOk("output DUNGetCountry \"86|China\" \"49|Germany\"");
        app.simOk(c.setup);
        app.clickIn(dun, kGetCountry);
        // The exact comparison also shows that a new read replaces the old lines: the last case
        // expects two lines, not two added to the one before.
        EXPECT_EQ(app.lineTextsOf(dun, kDunList), c.lines);
        EXPECT_TRUE(app.enabledIn(dun, kGetCountry));
    }
    app.close(dun);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// Checks two different states: a list with no lines, then a filled list in which nothing is
// selected. In both, the buttons must return without calling the library.
TEST(SorvaneDialUp, GetProviderAndDialNeedASelectedLine)
{
    Sorvane app;
    std::string dun = openDun(app);
    ASSERT_FALSE(dun.empty());
    withDatabase(app);
    unsigned long mark = app.journalMark();
    app.clickIn(dun, kGetProvider);
    app.clickIn(dun, kDial);
    EXPECT_TRUE(app.callsSince(mark).empty());
    app.clickIn(dun, kGetCountry);
    ASSERT_EQ(app.lineTextsOf(dun, kDunList).size(), 3u);
    // A fresh mark is needed because GetCountry has just made calls of its own, which would
    // otherwise be counted against the two buttons.
    mark = app.journalMark();
    app.clickIn(dun, kGetProvider);
    app.clickIn(dun, kDial);
    EXPECT_TRUE(app.callsSince(mark).empty()) << "no line is selected";
    EXPECT_TRUE(app.enabledIn(dun, kDial));
    EXPECT_EQ(app.lineTextsOf(dun, kDunList).size(), 3u);
    EXPECT_TRUE(app.boxes().empty());
    app.close(dun);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// The result is what DUNConnect is made to return, 0 being success; dialEnabled is the state of
// the Dial button after the box has been answered.
struct DunDialCase {
    const char* what;
    int result;
    std::string box;
    bool dialEnabled;
};

// Each case gets its own program, so the button state left by a successful dial cannot reach the
// failing one.
TEST(SorvaneDialUp, DialHandsTheProvidersFiveStringsOn)
{
    const DunDialCase cases[] = {
        { "Connected", 0, "INTERNET OK", false },
        { "Failed", 1, "INTERNET error!", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sorvane app;
        std::string dun = openDun(app);
        ASSERT_FALSE(dun.empty());
        withDatabase(app);
        app.clickIn(dun, kGetCountry);
        app.selectIn(dun, kDunList, 0);
        app.clickIn(dun, kGetProvider);
        app.selectIn(dun, kDunList, 0);
        app.simOk("result DUNConnect " + std::to_string(c.result));
        unsigned long mark = app.journalMark();
        app.clickIn(dun, kDial);
        // Dial first fetches the provider's strings into buffers and then connects with them, so
        // "card" and the init command in the second call must have come through the first.
        EXPECT_EQ(app.callsSince(mark),
            (Calls { "KAVREN_DUNGetParams(provider=8601, dialNumber=buffer, userName=buffer, password=buffer, "
                     "reserved=buffer, initCommand=buffer)",
                dunConnect("*99***1#", "card", "\"AT+CGDCONT=1\"") }));
        sts::Box box = sts::answerOnlyBox(app);
        EXPECT_EQ(box.text, c.box);
        EXPECT_EQ(box.caption, "Sorvane");
        EXPECT_EQ(box.owner, dun);
        EXPECT_EQ(app.enabledIn(dun, kDial), c.dialEnabled);
        app.close(dun);
        EXPECT_EQ(app.closeWithOk(), 0);
    }
}

// The steps run on one page and their order matters: each starts from the button state the
// previous one left. The Dial steps come only where the button is enabled, at the start or after a
// failed OneKeyToDial or CustomDun.
TEST(SorvaneDialUp, TheDialButtonsStatesThroughDialHangUpOneKeyAndCustomDun)
{
    Sorvane app;
    std::string dun = openDun(app);
    ASSERT_FALSE(dun.empty());
    withDatabase(app);
    app.clickIn(dun, kGetCountry);
    app.selectIn(dun, kDunList, 0);
    app.clickIn(dun, kGetProvider);
    app.selectIn(dun, kDunList, 0);
    // An empty calls list means that the calls are not compared in that step, not that none are
    // expected.
    struct Step {
        const char* what;
        std::string result; // a simulator command
        int button;
        Calls calls;
        std::string box;
        bool dialEnabled;
    };
    // Hanging up and OneKeyToDial both address service 3 of the selected phone, the number the
    // connection events report as Internet.
    const std::string disconnect = "KAVREN_Disconnect(" + kAddr + ", service=3)";
    const std::string oneKey = "KAVREN_ConnectEx(" + kAddr + ", service=3, flags=0)";
    // A failed hang-up must leave Dial disabled, since the connection is still up; only a
    // successful one enables it again. A failed OneKeyToDial or CustomDun enables it too, even
    // after an earlier dial succeeded.
    const Step steps[] = {
        { "DialSucceeds", "result DUNConnect 0", kDial, {}, "INTERNET OK", false },
        { "HangUpFails", "result Disconnect 1", kDunHangUp, { disconnect }, "Dun Dis ERROR", false },
        { "OneKeySucceedsLeavesItDisabled", "result ConnectEx 0", kOneKey, { oneKey }, "INTERNET OK", false },
        { "OneKeyFailsEnablesIt", "result ConnectEx 1", kOneKey, { oneKey }, "INTERNET error!", true },
        { "DialAgain", "result DUNConnect 0", kDial, {}, "INTERNET OK", false },
        { "CustomDunSucceedsLeavesItDisabled", "result DUNConnect 0", kCustom, {}, "INTERNET OK", false },
        { "CustomDunFailsEnablesIt", "result DUNConnect 1", kCustom, {}, "INTERNET error!", true },
        { "DialOnceMore", "result DUNConnect 0", kDial, {}, "INTERNET OK", false },
        { "HangUpSucceedsEnablesIt", "result Disconnect 0", kDunHangUp, { disconnect }, "KAVREN_INTERNET Dis OK", true },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        app.simOk(step.result);
        unsigned long mark = app.journalMark();
        app.clickIn(dun, step.button);
        if (!step.calls.empty()) {
            EXPECT_EQ(app.callsSince(mark), step.calls);
        }
        sts::Box box = sts::answerOnlyBox(app);
        EXPECT_EQ(box.text, step.box);
        EXPECT_EQ(box.owner, dun);
        EXPECT_EQ(app.enabledIn(dun, kDial), step.dialEnabled);
    }
    app.close(dun);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// Registry entries are key, value name and data, with the data carrying its own quotes and escapes
// as registry text.
struct PresetCase {
    const char* what;
    std::vector<std::array<std::string, 3>> registry;
};

// The expected connect call is the same in all three cases: neither a set login or access point
// nor values with embedded quotes change the number, the empty user name or the init command.
TEST(SorvaneDialUp, CustomDunDialsTheFirstPresetWhateverTheLoginSetting)
{
    const char* key = "HKEY_LOCAL_MACHINE\\Software\\Sorvane\\Dun";
    const PresetCase cases[] = {
        { "DefaultSettings", {} },
        { "LoginSet", { { key, "PresetLogin", "\"QXZW\"" }, { key, "PresetAccessPoint", "\"apn.example\"" } } },
        { "MalformedSettings", { { key, "PresetLogin", "\"a\\\"b\"" }, { key, "PresetAccessPoint", "\"x\\\",\\\"\"" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The registry values go into the device before the program is created on it, so they are
        // in place from its start.
        sts::Device device;
        device.registryValues = c.registry;
        Sorvane app(device);
        std::string dun = openDun(app);
        ASSERT_FALSE(dun.empty());
        unsigned long mark = app.journalMark();
        app.clickIn(dun, kCustom);
        EXPECT_EQ(app.callsSince(mark),
            Calls { dunConnect("*99***1#", "", "\"+CGDCONT=1,\\\"IP\\\",\\\"CMNET\\\"\"") });
        // No result was set for DUNConnect in this test, and the simulator then reports success.
        EXPECT_EQ(sts::answerOnlyBox(app).text, "INTERNET OK");
        // The login is never shown or written anywhere the program reports to.
        std::string everything = sts::debugText(app);
        // Gathers the debug output, the whole journal and the text of the controls in all open
        // windows, the main page included, into one string to search.
        for (const auto& call : app.journal())
            everything += call.text + "\n";
        for (const auto& w : app.windows())
            for (const auto& [id, control] : app.controlsOf(w["hwnd"].asString()))
                everything += control["text"].asString() + "\n";
        EXPECT_EQ(everything.find("QXZW"), std::string::npos);
        EXPECT_EQ(everything.find("MOLT"), std::string::npos);
        app.close(dun);
        EXPECT_EQ(app.closeWithOk(), 0);
    }
}

TEST(SorvaneDialUp, WithoutADeviceNothingDialsOrHangsUp)
{
    Sorvane app;
    sts::start(app);
    // The line "BlueTooth Start" names no device: the page opens without one.
    app.select(0);
    app.click(1040);
    std::string dun = app.waitForPage(sts::kDunPage);
    ASSERT_FALSE(dun.empty());
    withDatabase(app);
    app.clickIn(dun, kGetCountry);
    ASSERT_EQ(app.lineTextsOf(dun, kDunList).size(), 3u) << "the database needs no device";
    // A country is selected on purpose: Dial now has its line, so the missing device is what keeps
    // it from calling the library.
    app.selectIn(dun, kDunList, 0);
    unsigned long mark = app.journalMark();
    for (int button : { kDial, kDunHangUp, kOneKey, kCustom })
        app.clickIn(dun, button);
    EXPECT_TRUE(app.callsSince(mark).empty());
    EXPECT_TRUE(app.boxes().empty());
    // Dial is disabled only after a connection succeeds, so a click that does nothing leaves it
    // enabled.
    EXPECT_TRUE(app.enabledIn(dun, kDial));
    app.close(dun);
    EXPECT_EQ(app.closeWithOk(), 0);
}

} // namespace
