// Vantorel's main dialog run for real: its controls, the start and stop of the stack, the
// integration mode, search, Record, Connect/DisConnect, SPP, Siri/EndSiri, Clear, QUIT.
#include <gtest/gtest.h>

#include <set>

#include "vantorel_run.h"

namespace {

using vts::Device;
using vts::Vantorel;

using vts::kPhone;
using vts::start;
const char* const kSpeaker = "0A:0B:0C:0D:0E:0F";

// These 19 ids are the controls the template test finds to be of class BUTTON. List box 1001 is
// left out, so a change in its state never shows in the sets built from this one, and a button
// added to the dialog stays unnoticed by them until its id is listed here.
const std::set<int> kAllButtons = { 1000, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1011, 1030, 1031,
                                    1032, 1033, 1034, 1037, 1046, 1047, 1048 };

// Reads one snapshot of the controls and keeps the ids that are both known buttons and enabled.
// Tests compare the whole set, so a button that is wrongly enabled fails them just as one that is
// wrongly disabled does.
std::set<int> enabledButtons(const Vantorel& app)
{
    std::set<int> on;
    for (const auto& [id, control] : app.controls())
        if (kAllButtons.count(id) && control["enabled"].asBool())
            on.insert(id);
    return on;
}

// Builds an expected set by exception: with seven ids switched off, 12 of the 19 remain. An id
// that is not in kAllButtons erases nothing and raises no error, so a mistyped one shows only as a
// mismatch in the comparison.
std::set<int> allBut(std::initializer_list<int> off)
{
    std::set<int> on = kAllButtons;
    for (int id : off)
        on.erase(id);
    return on;
}

TEST(VantorelMainDialog, OpensWithItsTemplateTextsAndStates)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    EXPECT_EQ(app.caption(), "Sorvane");
    auto controls = app.controls();
    const std::map<int, std::string> texts = {
        { 1000, "START" }, { 1002, "SearchDevice" }, { 1004, "Dail" }, { 1033, "SPP" }, { 1034, "Test" },
        { 1030, "QUIT" }, { 1037, "Record" }, { 1003, "Setting" }, { 1008, "PhoneBook" }, { 1031, "DUN" },
        { 1046, "140" }, { 1047, "173" }, { 1048, "Default" }, { 1006, "Connect" }, { 1007, "DisConnect" },
        { 1005, " A2DP" }, { 1009, "Siri" }, { 1032, "EndSiri" }, { 1011, "Clear" },
    };
    for (const auto& [id, text] : texts) {
        EXPECT_EQ(controls[id]["text"].asString(), text) << id;
        EXPECT_EQ(controls[id]["class"].asString(), "BUTTON") << id;
    }
    // The 19 buttons above and list box 1001 make 20; the total also takes in one control that is
    // not looked up by id in this test.
    EXPECT_EQ(controls.size(), 21u);
    EXPECT_EQ(controls[1001]["class"].asString(), "LISTBOX");
    EXPECT_EQ(controls[1001]["lines"].size(), 0u);
    // The seven disabled here need a started stack, a chosen device or a connection. START itself,
    // 1000, is enabled.
    EXPECT_EQ(enabledButtons(app), allBut({ 1004, 1005, 1006, 1007, 1008, 1031, 1033 }));
    EXPECT_TRUE(controls[1048]["checked"].asBool());
    EXPECT_FALSE(controls[1046]["checked"].asBool());
    EXPECT_FALSE(controls[1047]["checked"].asBool());
    // Mark 0 is the beginning of the journal, so this covers the time the dialog was being created
    // as well.
    EXPECT_TRUE(app.callsSince(0).empty()) << "nothing is called before START";
    EXPECT_EQ(app.quit(), 0);
}

// One display size and the text that control 200 must carry on it. That text is what tells the
// templates apart, since the buttons are the same in each case.
struct Layout {
    const char* what;
    int width, height;
    const char* staticText;
};

// GoogleTest finds this overload by the argument's type and prints the case's name on failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const Layout& c, std::ostream* os)
{
    *os << c.what;
}

class VantorelLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(VantorelLayout, DisplayModeChoosesTheTemplate)
{
    // The size has to be in the Device before the program is constructed from it, because the
    // template is chosen as the dialog opens.
    Device device;
    device.width = GetParam().width;
    device.height = GetParam().height;
    Vantorel app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    EXPECT_EQ(app.text(200), GetParam().staticText);
    // The portrait controls stay where they are, whatever the layout.
    EXPECT_EQ(app.text(1000), "START");
    EXPECT_EQ(app.quit(), 0);
}

// Square pins the boundary: 320 by 320 takes the same template as 480 by 272, so only a width
// smaller than the height, as in 240 by 320, gives the portrait one. The last argument turns each
// case's name into the test's name, which GoogleTest requires to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, VantorelLayout,
    ::testing::Values(Layout { "Landscape", 480, 272, "TODO: Place dialog controls here." },
                      Layout { "Square", 320, 320, "TODO: Place dialog controls here." },
                      Layout { "Portrait", 240, 320, "Copyright (C) 2009 Pellin" }),
    [](const auto& info) { return std::string(info.param.what); });

// One integration choice: the radio button to click before START, and in first the calls that must
// come ahead of KAVREN_Init because of it.
struct Mode {
    const char* what;
    int radio; // 0: leave "Default"
    std::vector<std::string> first;
};

void PrintTo(const Mode& c, std::ostream* os)
{
    *os << c.what;
}

class VantorelStart : public ::testing::TestWithParam<Mode> {};

TEST_P(VantorelStart, IntegrationModeThenInitThenTheCallbacks)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    if (GetParam().radio)
        app.click(GetParam().radio);
    // Taken after the radio click, so a mode call found behind this mark was made by START and not
    // by choosing the radio button.
    unsigned long mark = app.journalMark();
    app.click(1000);
    // The comparison is of the whole sequence, so both order and number count. Mode140 expects
    // five calls, the mode first; Default expects four, with no mode call at all. The callbacks
    // must follow Init, which the failed start below relies on.
    std::vector<std::string> expected = GetParam().first;
    for (const char* call : { "KAVREN_Init()", "KAVREN_RegisterConnectCallback(callback=set)",
                              "KAVREN_RegisterPairCallback(callback=set)",
                              "KAVREN_HFAP_RegisterCallback(reserved=0, callback=set)" })
        expected.push_back(call);
    EXPECT_EQ(app.callsSince(mark), expected);
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });
    // Compared with the freshly opened dialog, START goes off, while Connect (1006) and SPP (1033)
    // come on. The other five wait for more than a started stack.
    EXPECT_EQ(enabledButtons(app), allBut({ 1000, 1004, 1005, 1007, 1008, 1031 }));
    EXPECT_EQ(app.quit(), 0);
}

// The mode values do not follow the order of the button ids: 1046 gives mode 2 and 1047 gives mode
// 1.
INSTANTIATE_TEST_SUITE_P(Cases, VantorelStart,
    ::testing::Values(Mode { "Default", 0, {} }, Mode { "Mode140", 1046, { "KAVREN_SetIntegrateTL(mode=2)" } },
                      Mode { "Mode173", 1047, { "KAVREN_SetIntegrateTL(mode=1)" } }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(VantorelMainDialog, FailedStartLeavesStartUsableAndRegistersNothing)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    // Scripts Init to return 1, which the program must treat as failure. It is set before the mark
    // and the click so that the first START already meets it.
    app.simOk("result Init 1");
    unsigned long mark = app.journalMark();
    app.click(1000);
    // An exact match with one element proves that none of the three callbacks was registered after
    // the failure.
    EXPECT_EQ(app.callsSince(mark), std::vector<std::string> { "KAVREN_Init()" });
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth StartFail" });
    EXPECT_TRUE(app.enabled(1000));
    EXPECT_FALSE(app.enabled(1006));
    EXPECT_FALSE(app.enabled(1033));

    app.simOk("result Init pass");
    app.click(1000);
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" }) << "the list is emptied on success";
    EXPECT_FALSE(app.enabled(1000));
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelMainDialog, RecordListsThePairedDevicesWhereTheLibraryPutThem)
{
    Vantorel app;
    start(app);
    // Names that a sorted list would swap: Record inserts each at its own position.
    app.simOk(std::string("output GetAllShortCuts \"") + kPhone + "|Zed\" \"" + kSpeaker + "|\" \"11:11:11:11:11:11|Abe\"");
    unsigned long mark = app.journalMark();
    app.click(1037);
    std::vector<std::string> calls = app.callsSince(mark);
    ASSERT_EQ(calls.size(), 2u);
    // The list is fetched in two steps: a null buffer with count 0 asks how many devices there
    // are, then a buffer is passed with the 3 that came back.
    EXPECT_EQ(calls[0], "KAVREN_GetAllShortCuts(devices=null, count=*0)");
    EXPECT_EQ(calls[1], "KAVREN_GetAllShortCuts(devices=buffer, count=*3)");
    std::vector<vts::Line> lines = app.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Zed");
    EXPECT_EQ(lines[1].text, "") << "a device without a name is listed all the same";
    EXPECT_EQ(lines[2].text, "Abe");
    // Consecutive elements of one address array.
    EXPECT_NE(lines[0].data, 0);
    // A Bluetooth address takes six bytes, so line n carries the first line's value plus 6n; Abe's
    // is 12 past Zed's. The nameless device keeps its slot, otherwise the third line would point
    // at the wrong address.
    EXPECT_EQ(lines[1].data - lines[0].data, 6);
    EXPECT_EQ(lines[2].data - lines[1].data, 6);

    // The selected line is the device Connect uses.
    app.select(2);
    mark = app.journalMark();
    app.click(1006);
    EXPECT_EQ(app.callsSince(mark), std::vector<std::string> { "KAVREN_Connect(addr=11:11:11:11:11:11, service=1)" });
    EXPECT_EQ(app.quit(), 0);
}

// One way the library may misreport its number of paired devices, with the number of lines Record
// must still produce.
struct Count {
    const char* what;
    std::string switchCommand;
    size_t lines;
};

void PrintTo(const Count& c, std::ostream* os)
{
    *os << c.what;
}

class VantorelRecordCounts : public ::testing::TestWithParam<Count> {};

TEST_P(VantorelRecordCounts, AreBoundedBeforeAnythingIsListed)
{
    Vantorel app;
    start(app);
    app.simOk(GetParam().switchCommand);
    app.click(1037);
    EXPECT_EQ(app.lines().size(), GetParam().lines);
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.quit(), 0);
}

// The simulator has two paired devices by default. A change applies to the second call only: -1
// makes it 2 then 1, so one line is listed, and 3 makes it 2 then 5, so two are. The smaller count
// wins each time. A huge count is capped at 255 lines, and a negative one is taken as none.
INSTANTIATE_TEST_SUITE_P(Cases, VantorelRecordCounts,
    ::testing::Values(Count { "Negative", "switch count GetAllShortCuts -5", 0 },
                      Count { "Zero", "switch count GetAllShortCuts 0", 0 },
                      Count { "Huge", "switch count GetAllShortCuts 2000000000", 255 },
                      Count { "FewerOnTheSecondCall", "switch change GetAllShortCuts -1", 1 },
                      Count { "MoreOnTheSecondCall", "switch change GetAllShortCuts 3", 2 }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(VantorelMainDialog, ConnectUsesTheSelectionOrKeepsTheCurrentDevice)
{
    Vantorel app;
    start(app);
    // No device chosen yet: Connect calls nothing.
    unsigned long mark = app.journalMark();
    // Connect is enabled as soon as the stack runs, so the program itself has to cope with a click
    // when no device has been chosen.
    app.click(1006);
    EXPECT_TRUE(app.callsSince(mark).empty());
    EXPECT_TRUE(app.boxes().empty());

    app.click(1037); // Phone One, Speaker
    app.select(1);
    mark = app.journalMark();
    app.click(1006);
    EXPECT_EQ(app.callsSince(mark), std::vector<std::string> { std::string("KAVREN_Connect(addr=") + kSpeaker + ", service=1)" });

    // A log line carries no address: the device that was current stays so.
    app.simOk("fire hf 15 wait");
    // Lets the program work off the messages the event posted; the list read before that could
    // lack the log line.
    app.idle();
    std::vector<std::string> texts = app.lineTexts();
    auto log = std::find(texts.begin(), texts.end(), "[Extend]NetWorkAvailable");
    ASSERT_NE(log, texts.end());
    // The log line's position is looked up rather than assumed, and its distance from the start is
    // the zero-based index that select takes.
    app.select(static_cast<int>(log - texts.begin()));
    mark = app.journalMark();
    app.click(1006);
    EXPECT_EQ(app.callsSince(mark),
        (std::vector<std::string> { std::string("KAVREN_Connect(addr=") + kSpeaker + ", service=1)" }));
    EXPECT_FALSE(app.enabled(1007)) << "DisConnect waits for hands-free to come up";
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelMainDialog, FailedConnectShowsItsBoxWithTheProgramsName)
{
    Vantorel app;
    start(app);
    app.click(1037);
    app.select(0);
    app.simOk("result Connect 1");
    app.click(1006);
    std::vector<vts::Json> boxes = app.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"].asString(), "Connect HF Fail");
    EXPECT_EQ(boxes[0]["caption"].asString(), "Vantorel");
    // The box belongs to the main dialog, and its caption is the program's name, not the dialog's
    // own caption, Sorvane.
    EXPECT_EQ(boxes[0]["owner"].asString(), app.mainDialog());
    app.answerBox();
    EXPECT_EQ(app.caption(), "Sorvane") << "nothing else changes";
    EXPECT_TRUE(app.enabled(1006));
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelMainDialog, DisConnectAfterHandsFreeCameUp)
{
    Vantorel app;
    start(app);
    // The event alone brings the link up: status 1, the phone's address, service 1. No line has
    // been selected, so the address in the Disconnect call below can only come from this event.
    app.simOk(std::string("fire connect 1 ") + kPhone + " 1 wait");
    app.idle();
    ASSERT_TRUE(app.enabled(1007));
    unsigned long mark = app.journalMark();
    app.click(1007);
    EXPECT_EQ(app.callsSince(mark), std::vector<std::string> { std::string("KAVREN_Disconnect(addr=") + kPhone + ", service=1)" });
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelMainDialog, SppConnectsTheSelectionAndDisconnectsTheLinkedDevice)
{
    Vantorel app;
    start(app);
    app.click(1037);
    app.select(0);
    // The failed attempt comes first to show that it leaves the button in its unconnected state:
    // the next click must try Connect again, not Disconnect.
    app.simOk("result Connect 1");
    app.click(1033);
    auto box = app.answerBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->first, "Connect SPP Fail");
    EXPECT_EQ(box->second, "Vantorel");

    app.simOk("result Connect pass");
    unsigned long mark = app.journalMark();
    app.click(1033);
    // The click connects with service 5, where the Connect button uses 1.
    EXPECT_EQ(app.callsSince(mark), std::vector<std::string> { std::string("KAVREN_Connect(addr=") + kPhone + ", service=5)" });
    app.simOk(std::string("fire connect 1 ") + kPhone + " 5 wait");
    // The same button does both jobs, and the connection event is what switches it over, so the
    // event must be processed before the next click can mean disconnect.
    app.idle();
    EXPECT_EQ(app.text(1033), "SPP(7)");

    // Another line selected: the link's own device is disconnected.
    app.select(1);
    mark = app.journalMark();
    app.click(1033);
    EXPECT_EQ(app.callsSince(mark), std::vector<std::string> { std::string("KAVREN_Disconnect(addr=") + kPhone + ", service=5)" });
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelMainDialog, SiriAndEndSiriStartAndStopVoiceRecognition)
{
    Vantorel app;
    start(app);
    // One mark covers both clicks, so the comparison also checks that the start comes before the
    // stop and that neither click calls anything else.
    unsigned long mark = app.journalMark();
    app.click(1009);
    app.click(1032);
    EXPECT_EQ(app.callsSince(mark), (std::vector<std::string> { "KAVREN_StartVoiceRecog()", "KAVREN_StopVoiceRecog()" }));
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelMainDialog, SearchListsFoundDevicesAheadOfTheWaitLine)
{
    Vantorel app;
    start(app);
    unsigned long mark = app.journalMark();
    app.click(1002);
    EXPECT_EQ(app.callsSince(mark), std::vector<std::string> { "KAVREN_DeviceDiscovery(callback=set)" });
    // The wait line is put in first. Each device found is then inserted at the number found so
    // far, 0 and then 1, which pushes the wait line down and keeps it last.
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "Wait a moment ,Search...." });

    app.simOk(std::string("fire discovery 0 ") + kSpeaker + " wait");
    app.simOk(std::string("fire discovery 0 ") + kPhone + " \"Zulu Phone\" wait");
    app.idle();
    // A device without a name shows its address.
    EXPECT_EQ(app.lineTexts(), (std::vector<std::string> { kSpeaker, "Zulu Phone", "Wait a moment ,Search...." }));
    // Status 1 ends the search, where 0 reports a device: the wait line goes and the box appears.
    app.simOk("fire discovery 1 wait");
    app.idle();
    EXPECT_EQ(app.lineTexts(), (std::vector<std::string> { kSpeaker, "Zulu Phone" }));
    auto box = app.answerBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->first, "Device Discovery Completed");
    EXPECT_EQ(box->second, "Hint");

    // A second search starts the list and the address array over.
    long long firstSlot = app.lines()[0].data;
    app.click(1002);
    app.simOk(std::string("fire discovery 0 ") + kPhone + " \"Again\" wait");
    app.idle();
    std::vector<vts::Line> lines = app.lines();
    // The device just found and the wait line; the two devices of the first search are gone.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Again");
    EXPECT_EQ(lines[0].data, firstSlot);
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelMainDialog, ClearEmptiesTheListAndKeepsTheSearchCount)
{
    Vantorel app;
    start(app);
    app.click(1002);
    app.simOk(std::string("fire discovery 0 ") + kPhone + " \"One\" wait");
    app.idle();
    // Device One took position 0 and raised the count to 1. Clear removes its line and the wait
    // line but leaves that count, and a list box refuses an insertion beyond its end.
    app.click(1011);
    EXPECT_TRUE(app.lineTexts().empty());
    // The next device belongs at position 1, past the end of the empty list: not listed.
    app.simOk(std::string("fire discovery 0 ") + kSpeaker + " \"Two\" wait");
    app.idle();
    EXPECT_TRUE(app.lineTexts().empty());
    EXPECT_EQ(app.quit(), 0);
}

} // namespace
