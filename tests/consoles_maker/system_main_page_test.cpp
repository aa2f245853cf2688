// Sorvane's main page run for real: every button against the simulator's journal, in
// devices mode and in services mode, with the boxes and list lines it shows.
#include <gtest/gtest.h>

#include "page_helpers.h"

namespace {

using sts::Device;
using sts::kNameless;
using sts::kPhone;
using sts::kSpeaker;
using sts::Sorvane;

using Calls = std::vector<std::string>;

// The result must match a journal line character for character. The service goes through
// std::to_string, so it is compared in decimal even where a test passes hex.
std::string disconnect(const char* addr, int service)
{
    return std::string("KAVREN_Disconnect(addr=") + addr + ", service=" + std::to_string(service) + ")";
}

// Builds the journal's text for one connection. Services are in decimal: connect(kPhone, 0x111F)
// gives "service=4383", and a negative class keeps its sign, as in "service=-28672".
std::string connect(const char* addr, int service)
{
    return std::string("KAVREN_Connect(addr=") + addr + ", service=" + std::to_string(service) + ")";
}

TEST(SorvaneBlueInit, StartsTheStackRegistersTheCallbacksAndStaysDisabled)
{
    Sorvane app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    // The mark is taken after the page is up and before the click, so the comparison below holds
    // the calls of this click and none from the program's own start.
    unsigned long mark = app.journalMark();
    app.click(1000);
    // The whole sequence is compared, so an extra call or a callback registered before KAVREN_Init
    // fails the test as much as a missing one.
    EXPECT_EQ(app.callsSince(mark),
        (Calls { "KAVREN_Init()", "KAVREN_RegisterConnectCallback(callback=set)",
            "KAVREN_RegisterPairCallback(callback=set)", "KAVREN_RegPassThrCmdCbk(callback=set)" }));
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });
    EXPECT_FALSE(app.enabled(1000));
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneBlueInit, AFailedStartShowsItsBoxAndCanBeTriedAgain)
{
    Sorvane app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    // Fills the list before the stack is started, so that the check further down can tell a list
    // left alone from one that was empty anyway.
    app.click(1007);
    // Only the first Init gets the failing result 1. The second click at the end of the test
    // relies on the next call succeeding.
    app.simOk("result Init 1 pass");
    unsigned long mark = app.journalMark();
    app.click(1000);
    std::vector<sts::Json> boxes = app.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"].asString(), "KAVREN_Init ERROR");
    EXPECT_EQ(boxes[0]["caption"].asString(), "Sorvane");
    EXPECT_EQ(boxes[0]["owner"].asString(), app.mainDialog());
    app.answerBox();
    // A failed start stops at KAVREN_Init: none of the three callbacks is registered, and the
    // button stays enabled, which is what makes the second try possible.
    EXPECT_EQ(app.callsSince(mark), Calls { "KAVREN_Init()" });
    EXPECT_TRUE(app.enabled(1000));
    EXPECT_EQ(app.lineTexts(), (std::vector<std::string> { "Phone One", "Speaker" })) << "the list is kept";
    // The second try replaces the two recorded devices with the start line and disables the
    // button, the same end state as a start that succeeds at once.
    app.click(1000);
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });
    EXPECT_FALSE(app.enabled(1000));
    EXPECT_EQ(app.closeWithOk(), 0);
}

// Builds the command for one found device. The name is quoted because it may hold a space; with a
// null name the argument is left out altogether, and the page then lists the device by its
// address.
std::string discovery(const char* addr, const char* name)
{
    return std::string("fire discovery 0 ") + addr + (name ? std::string(" \"") + name + "\"" : std::string());
}

TEST(SorvaneSearch, ListsFoundDevicesAheadOfTheWaitLineThenSaysSearchOver)
{
    Sorvane app;
    sts::start(app);
    unsigned long mark = app.journalMark();
    app.click(1003);
    EXPECT_EQ(app.callsSince(mark), Calls { "KAVREN_DeviceDiscovery(callback=set)" });
    // The wait line is there before any device is found. Found devices must then go in above it in
    // the order they came, so it stays last until the search ends.
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "Wait a moment ,Search...." });
    app.simOk(discovery(kPhone, "Phone One"));
    app.simOk(discovery(kNameless, nullptr));
    app.simOk(discovery(kSpeaker, "Speaker") + " wait");
    app.idle();
    std::vector<console_run::Line> lines = app.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(app.lineTexts(), (std::vector<std::string> { "Phone One", "11:11:11:11:11:11", "Speaker",
                                   "Wait a moment ,Search...." }));
    // The item data tells the two kinds of line apart: nonzero for a device, 0 for the wait line.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(lines[i].data, 0) << "a device line carries its device";
    EXPECT_EQ(lines[3].data, 0) << "the wait line carries none";
    EXPECT_TRUE(app.boxes().empty());
    app.simOk("fire discovery 1 wait");
    app.idle();
    EXPECT_EQ(sts::answerBoxText(app), "Search Over");
    // The end of the search removes the wait line only; the three device lines keep their order,
    // so index 1 is still the nameless device selected next.
    EXPECT_EQ(app.lineTexts(), (std::vector<std::string> { "Phone One", "11:11:11:11:11:11", "Speaker" }));
    // A found line is a device: the second one becomes the current device.
    app.select(1);
    mark = app.journalMark();
    app.click(1001);
    EXPECT_EQ(app.callsSince(mark), Calls { connect(kNameless, 1) });
    EXPECT_EQ(app.closeWithOk(), 0);
}

// Fires two devices more than the page lists. The first 255, numbered 0 to 254, get lines; numbers
// 255 and 256 must be dropped without disturbing the lines already there or the end of the search.
TEST(SorvaneSearch, DevicesPastTheTableAreNotListed)
{
    Sorvane app;
    sts::start(app);
    app.click(1003);
    // An address is 17 characters, six hex pairs and five colons, plus the terminating null.
    char addr[18];
    for (int i = 0; i < 257; ++i) {
        // The number is spread over the last two bytes to keep each address distinct: 254 ends in
        // 00:FE, 255 in 00:FF and 256 in 01:00.
        std::snprintf(addr, sizeof(addr), "00:00:00:00:%02X:%02X", i / 256, i % 256);
        app.simOk(std::string("fire discovery 0 ") + addr);
    }
    app.simOk("fire discovery 1 wait");
    app.idle();
    EXPECT_EQ(sts::answerBoxText(app), "Search Over");
    std::vector<std::string> texts = app.lineTexts();
    ASSERT_EQ(texts.size(), 255u) << "255 devices and no wait line";
    EXPECT_EQ(texts.front(), "00:00:00:00:00:00");
    EXPECT_EQ(texts.back(), "00:00:00:00:00:FE");
    // The last listed line, counted from 0, must still lead to its own device, so the connection
    // has to go to the address ending in 00:FE.
    app.select(254);
    unsigned long mark = app.journalMark();
    app.click(1001);
    EXPECT_EQ(app.callsSince(mark), Calls { connect("00:00:00:00:00:FE", 1) });
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct RecordCase {
    const char* what;
    // An empty string sends no command, which leaves the simulator's own paired devices in place.
    std::string setup; // simulator commands, separated by ';'
    std::vector<std::string> lines;
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.what;
}

// Sends the commands in the order written, which matters where a later one builds on an earlier
// one. The split knows nothing of quotes, so a command must not hold a ';' itself. "result
// IsConnected 0;result Connect 0" is cut at index 20 and the second command starts at 21.
void runAll(const Sorvane& app, const std::string& commands)
{
    size_t start = 0;
    while (start < commands.size()) {
        size_t end = commands.find(';', start);
        // The last command has no ';' after it. Taking the end of the string instead sends it
        // whole, and start then passes the size, which ends the loop.
        if (end == std::string::npos)
            end = commands.size();
        app.simOk(commands.substr(start, end - start));
        start = end + 1;
    }
}

class SorvaneRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SorvaneRecord, ListsThePairedDevicesInOneCall)
{
    Sorvane app;
    sts::start(app);
    runAll(app, GetParam().setup);
    unsigned long mark = app.journalMark();
    app.click(1007);
    Calls calls = app.callsSince(mark);
    ASSERT_EQ(calls.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test: the call must
    // offer room for 260 records, while whatever the journal writes after the closing parenthesis
    // is left open.
    EXPECT_EQ(calls[0].rfind("KAVREN_GetAllShortCuts(devices=buffer, count=*260)", 0), 0u) << calls[0];
    EXPECT_EQ(app.lineTexts(), GetParam().lines);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// Pads the list with empty strings up to total: two names and a total of 260 give 2 named lines
// and 258 empty ones. The vector is taken by value, so the caller's is untouched. A total below
// the number of names would cut names off.
std::vector<std::string> withEmpty(std::vector<std::string> named, size_t total)
{
    named.resize(total);
    return named;
}

// The count the library hands back is bounded on both sides: 0 and -5 give no line, and 100000
// gives 260, the size of the buffer. Records with an empty name still take a line, so line numbers
// and record numbers stay the same.
INSTANTIATE_TEST_SUITE_P(Cases, SorvaneRecord,
    ::testing::Values(RecordCase { "TheWorldsPairedDevices", "", { "Phone One", "Speaker" } },
        RecordCase { "EmptyNamesStillGetALine",
            "output GetAllShortCuts \"01:01:01:01:01:01|\" \"02:02:02:02:02:02|Second\" \"03:03:03:03:03:03|\"",
            { "", "Second", "" } },
        RecordCase { "NoPairedDevice", "switch count GetAllShortCuts 0", {} },
        RecordCase { "NegativeCount", "switch count GetAllShortCuts -5", {} },
        // The library reports more than the 260 records it could write: 260 lines.
        RecordCase { "CountBeyondTheBuffer", "switch count GetAllShortCuts 100000",
            withEmpty({ "Phone One", "Speaker" }, 260) }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SorvaneRecord, ARecordedLineIsTheDeviceOfItsRecord)
{
    Sorvane app;
    sts::start(app);
    sts::record(app);
    app.select(1);
    unsigned long mark = app.journalMark();
    app.click(1001);
    EXPECT_EQ(app.callsSince(mark), Calls { connect(kSpeaker, 1) });
    // A search replaces the recorded lines; the current device is a value and stays.
    app.click(1003);
    EXPECT_EQ(sts::currentDevice(app), kSpeaker);
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct PairCase {
    const char* what;
    int button;
    // What the library call is scripted to return. The same value means different things to the
    // two buttons: 1 shows no box when pairing but "Unpaired Fail！" when unpairing.
    int result;
    // Empty where no box text is expected after the click.
    std::string box;
    std::string device; // the current device afterwards
};

void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.what;
}

class SorvanePairing : public ::testing::TestWithParam<PairCase> {};

TEST_P(SorvanePairing, PairAndUnpairTheSelectedDevice)
{
    const PairCase& c = GetParam();
    // The button decides the library function. The name is used both to script its result and to
    // build the expected journal line, so the two cannot drift apart.
    const char* name = c.button == 1016 ? "PairDevice" : "UnPairDevice";
    Sorvane app;
    sts::start(app);
    sts::record(app);
    // Without a selection nothing is asked.
    unsigned long mark = app.journalMark();
    app.click(c.button);
    EXPECT_TRUE(app.callsSince(mark).empty());
    app.simOk(std::string("result ") + name + " " + std::to_string(c.result));
    app.select(0);
    // Marked again after the selection, so the comparison covers the second click alone.
    mark = app.journalMark();
    app.click(c.button);
    EXPECT_EQ(app.callsSince(mark), Calls { std::string("KAVREN_") + name + "(addr=" + kPhone + ")" });
    EXPECT_EQ(sts::answerBoxText(app), c.box);
    EXPECT_EQ(app.lineTexts(), (std::vector<std::string> { "Phone One", "Speaker" })) << "the list stays";
    // Pairing makes the selected line the current device whatever the result. Unpairing clears it
    // only on success; after a failure the device stays current.
    EXPECT_EQ(sts::currentDevice(app), c.device);
    EXPECT_EQ(app.closeWithOk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SorvanePairing,
    ::testing::Values(PairCase { "AlreadyPaired", 1016, 13, "It has been paired！", kPhone },
        PairCase { "PairRequested", 1016, 0, "", kPhone },
        PairCase { "PairFailsLater", 1016, 1, "", kPhone },
        PairCase { "UnpairFails", 1017, 1, "Unpaired Fail！", kPhone },
        PairCase { "UnpairSucceeds", 1017, 0, "Unpaired Ok！", "none" }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SorvanePairing, AfterAnUnpairingDisConnectAndA2DPDoNothing)
{
    Sorvane app;
    sts::start(app);
    sts::record(app);
    app.select(0);
    // No result is scripted here, so the simulator's own answer must be a success. The box text
    // confirms it before the test goes on, since a failed unpairing would leave the device
    // current.
    app.click(1017);
    EXPECT_EQ(sts::answerBoxText(app), "Unpaired Ok！");
    unsigned long mark = app.journalMark();
    app.click(1011);
    app.click(1039);
    EXPECT_TRUE(app.callsSince(mark).empty());
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.closeWithOk(), 0);
}

// The phone's services as the library reports them.
void services(Sorvane& app)
{
    // Leaves the page in services mode with the phone as current device and three service lines,
    // in the scripted order. Tests that select a line afterwards rely on this: 0 is the serial
    // port, 1 the audio gateway, 2 the negative class.
    sts::record(app);
    app.select(0);
    app.simOk("output GetRemoteServices \"0x1101|Serial Port\" \"0x111F|Hands-Free Audio Gateway\" \"-28672|Odd\"");
    unsigned long mark = app.journalMark();
    app.click(1018);
    // The services are fetched in two calls: the first passes no buffer and a count of 0 to learn
    // how many there are, the second passes a buffer for the 3 reported.
    EXPECT_EQ(app.callsSince(mark),
        (Calls { std::string("KAVREN_GetRemoteServices(addr=") + kPhone + ", services=null, count=*0)",
            std::string("KAVREN_GetRemoteServices(addr=") + kPhone + ", services=buffer, count=*3)" }));
}

TEST(SorvaneServices, ListsEachServiceWithItsClass)
{
    Sorvane app;
    sts::start(app);
    services(app);
    std::vector<console_run::Line> lines = app.lines();
    ASSERT_EQ(lines.size(), 3u);
    // The line shows the name and then the class in lower-case hex, so the scripted 0x111F comes
    // back as 0x111f in the next one.
    EXPECT_EQ(lines[0].text, "Serial Port(0x1101)");
    EXPECT_EQ(lines[0].data, 0x1101);
    EXPECT_EQ(lines[1].text, "Hands-Free Audio Gateway(0x111f)");
    EXPECT_EQ(lines[1].data, 0x111F);
    // The class is a signed 16-bit value, sign-extended into the line and its data.
    EXPECT_EQ(lines[2].text, "Odd(0xffff9000)");
    // 0x9000 is 36864 unsigned; as a signed 16-bit value it is 36864 - 65536 = -28672, and widened
    // to 32 bits it reads 0xffff9000.
    EXPECT_EQ(lines[2].data, -28672);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneServices, NoServicesLeaveAnEmptyListInServicesMode)
{
    Sorvane app;
    sts::start(app);
    sts::record(app);
    app.select(1);
    app.simOk("switch count GetRemoteServices 0");
    unsigned long mark = app.journalMark();
    app.click(1018);
    // With a count of 0 the second call is left out, as there is nothing to fetch. The list is
    // still emptied, and the speaker stays the current device.
    EXPECT_EQ(app.callsSince(mark),
        Calls { std::string("KAVREN_GetRemoteServices(addr=") + kSpeaker + ", services=null, count=*0)" });
    EXPECT_TRUE(app.lineTexts().empty());
    EXPECT_EQ(sts::currentDevice(app), kSpeaker);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneServices, AServiceLineConnectsItsClassToTheCurrentDevice)
{
    Sorvane app;
    sts::start(app);
    services(app);
    app.select(1);
    unsigned long mark = app.journalMark();
    app.click(1001);
    // In services mode the line supplies the service and the current device supplies the address.
    // The class comes from the line's data, not from a fixed number as in devices mode.
    EXPECT_EQ(app.callsSince(mark), Calls { connect(kPhone, 0x111F) });
    EXPECT_TRUE(app.boxes().empty());
    // Result 5 brings the "Connected Already" box. In services mode the result of the connection
    // is read; the devices mode test scripts the same 5 and expects no box.
    app.simOk("result Connect 5");
    app.select(0);
    mark = app.journalMark();
    app.click(1001);
    EXPECT_EQ(app.callsSince(mark), Calls { connect(kPhone, 0x1101) });
    EXPECT_EQ(sts::answerBoxText(app), "Connected Already");
    // The sign-extended class goes back to the library as the 16-bit class.
    app.select(2);
    mark = app.journalMark();
    app.click(1001);
    EXPECT_EQ(app.callsSince(mark), Calls { connect(kPhone, -28672) });
    EXPECT_EQ(sts::answerBoxText(app), "Connected Already");
    EXPECT_EQ(app.closeWithOk(), 0);
}

// In services mode the device-taking buttons keep acting on the current device.
TEST(SorvaneServices, DeviceButtonsKeepTheCurrentDevice)
{
    Sorvane app;
    sts::start(app);
    services(app);
    app.select(0);
    app.simOk("result PairDevice 0");
    // The unpairing has to fail here: a success would clear the current device, and the buttons
    // pressed after it would have no phone to act on.
    app.simOk("result UnPairDevice 1");
    unsigned long mark = app.journalMark();
    for (int id : { 1016, 1017, 1040, 1042 }) {
        app.click(id);
        // The failed unpairing shows a box, which is answered before the next button is pressed.
        if (!app.boxes().empty())
            app.answerBox();
        // DUN opens the dial-up page, which calls nothing until a button is pressed.
        if (id == 1040) {
            std::string dun = app.waitForWindow(135);
            ASSERT_FALSE(dun.empty());
            app.close(dun);
            ASSERT_TRUE(app.waitForWindowGone(135));
        }
    }
    // FTP opened its page.
    app.close(app.waitForPage(137));
    app.click(1018);
    Calls calls = app.callsSince(mark);
    // File transfer connects service 4 although the selected line carries class 0x1101: these
    // buttons take neither address nor service from a service line. DUN adds no call, so the
    // connection follows the unpairing directly.
    EXPECT_EQ(calls,
        (Calls { std::string("KAVREN_PairDevice(addr=") + kPhone + ")",
            std::string("KAVREN_UnPairDevice(addr=") + kPhone + ")", connect(kPhone, 4),
            std::string("KAVREN_GetRemoteServices(addr=") + kPhone + ", services=null, count=*0)",
            std::string("KAVREN_GetRemoteServices(addr=") + kPhone + ", services=buffer, count=*3)" }));
    EXPECT_EQ(sts::currentDevice(app), kPhone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneConnect, InDevicesModeAlwaysAsksForHandsFree)
{
    Sorvane app;
    sts::start(app);
    unsigned long mark = app.journalMark();
    app.click(1001);
    EXPECT_TRUE(app.callsSince(mark).empty()) << "no line selected";
    sts::record(app);
    app.select(1);
    // This result would show a box in services mode, so the missing box below proves that the mode
    // makes the difference.
    app.simOk("result Connect 5");
    mark = app.journalMark();
    app.click(1001);
    EXPECT_EQ(app.callsSince(mark), Calls { connect(kSpeaker, 1) });
    EXPECT_TRUE(app.boxes().empty()) << "the result is not read in devices mode";
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneDisConnect, FourDisconnectionsInTheirOrder)
{
    Sorvane app;
    sts::start(app);
    sts::record(app);
    unsigned long mark = app.journalMark();
    app.click(1011);
    EXPECT_TRUE(app.callsSince(mark).empty()) << "no current device yet";
    app.select(0);
    // Connecting is what makes the phone the current device; selecting its line alone does not.
    app.click(1001);
    // DisConnect takes no line: the current device counts, not the selection.
    app.select(1);
    // Each disconnection is made to fail, to show that a failure neither stops the ones after it
    // nor brings a box.
    app.simOk("result Disconnect 1");
    mark = app.journalMark();
    app.click(1011);
    EXPECT_EQ(app.callsSince(mark),
        (Calls { disconnect(kPhone, 1), disconnect(kPhone, 4), disconnect(kPhone, 5), disconnect(kPhone, 3) }));
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct A2dpCase {
    const char* what;
    std::string results; // simulator commands, separated by ';'
    // The first check is the same in each case and is added by the test, so these are only the
    // calls that follow it. Empty means the first answer was enough.
    Calls calls;         // after IsConnected(0x110E)
    bool opens;
    // The box left at the end: for a page that opened, after the box its closing brings has been
    // answered.
    std::string box;
};

void PrintTo(const A2dpCase& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneA2dpButton : public ::testing::TestWithParam<A2dpCase> {};

TEST_P(SorvaneA2dpButton, OpensThePageOnceTheRemoteControlIsUp)
{
    Sorvane app;
    sts::start(app);
    sts::record(app);
    app.select(1);
    // A2DP works on the current device and not on the selection, so the speaker is connected first
    // to make it current.
    app.click(1001);
    runAll(app, GetParam().results);
    unsigned long mark = app.journalMark();
    app.click(1039);
    // 0x110E is written as 4366 in the journal. The calls that may follow use 4364, which is
    // 0x110C.
    Calls expected = { std::string("KAVREN_IsConnected(addr=") + kSpeaker + ", service=" + std::to_string(0x110E) + ")" };
    expected.insert(expected.end(), GetParam().calls.begin(), GetParam().calls.end());
    EXPECT_EQ(app.callsSince(mark), expected);
    std::string page = GetParam().opens ? app.waitForPage(sts::kA2dpPage) : std::string();
    EXPECT_EQ(!page.empty(), GetParam().opens);
    if (!page.empty()) {
        EXPECT_EQ(app.windows()[0]["hwnd"].asString(), page);
        // Closing the page disconnects, and a result of 0 leads to the "A2DP DisConnect!" box. It
        // is scripted only once the page is up, just before the close.
        app.simOk("result Disconnect 0");
        app.close(page);
        EXPECT_EQ(sts::answerBoxText(app), "A2DP DisConnect!");
    }
    EXPECT_EQ(sts::answerBoxText(app), GetParam().box);
    EXPECT_EQ(app.closeWithOk(), 0);
}

// A macro, so that the address can be joined to the literals around it at compile time. It must
// stay equal to sts::kSpeaker, which the test uses for the first call.
#define SPEAKER "0A:0B:0C:0D:0E:0F"
// The cases go one step further each time: the first service connected, then the second, then a
// connection that has to be made, then one that fails and keeps the page shut. Two values after
// IsConnected answer two calls in turn, so "0 1" is no for 4366 and yes for 4364. Both 256 and 512
// have a low byte of 0.
INSTANTIATE_TEST_SUITE_P(Cases, SorvaneA2dpButton,
    ::testing::Values(
        A2dpCase { "ControllerConnected", "result IsConnected 1", {}, true, "" },
        A2dpCase { "TargetConnected", "result IsConnected 0 1",
            { "KAVREN_IsConnected(addr=" SPEAKER ", service=4364)" }, true, "" },
        // 256 read as one byte is 0: not connected.
        A2dpCase { "AnswerReadAsOneByte", "result IsConnected 256 512;result Connect 0",
            { "KAVREN_IsConnected(addr=" SPEAKER ", service=4364)", "KAVREN_Connect(addr=" SPEAKER ", service=4364)" },
            true, "" },
        A2dpCase { "ConnectedNow", "result IsConnected 0;result Connect 0",
            { "KAVREN_IsConnected(addr=" SPEAKER ", service=4364)", "KAVREN_Connect(addr=" SPEAKER ", service=4364)" },
            true, "" },
        A2dpCase { "ConnectFails", "result IsConnected 0;result Connect 1",
            { "KAVREN_IsConnected(addr=" SPEAKER ", service=4364)", "KAVREN_Connect(addr=" SPEAKER ", service=4364)" },
            false, "Connect AVRCP Fail" }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SorvaneA2dpButton, WithoutACurrentDeviceNothingHappens)
{
    Sorvane app;
    sts::start(app);
    sts::record(app);
    app.select(0); // A2DP takes no line
    unsigned long mark = app.journalMark();
    app.click(1039);
    EXPECT_TRUE(app.callsSince(mark).empty());
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneSpp, WithoutASelectionOpensThePortTheLibraryNames)
{
    Sorvane app;
    sts::start(app);
    // The port number becomes part of the device name, so 9 makes the page try "COM9:". With no
    // line selected there is no connection before it.
    app.simOk("result GetClientPort 9");
    unsigned long mark = app.journalMark();
    app.click(1041);
    EXPECT_EQ(app.callsSince(mark), Calls { "KAVREN_GetClientPort()" });
    // No "COM9:" on this device.
    EXPECT_EQ(sts::answerBoxText(app), "COM ERROR");
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneSpp, ASelectionConnectsTheSerialPortFirst)
{
    Sorvane app;
    sts::start(app);
    sts::record(app);
    app.select(0);
    unsigned long mark = app.journalMark();
    app.click(1041);
    // From a device line the serial port is asked for as service 5; from a service line, further
    // down, as that line's own class, 0x1101 or 4353. In both modes the connection comes before
    // the port is asked for.
    EXPECT_EQ(app.callsSince(mark), (Calls { connect(kPhone, 5), "KAVREN_GetClientPort()" }));
    // Scripted: no link came up, the library names port 0 and "COM0:" does not open.
    EXPECT_EQ(sts::answerBoxText(app), "COM ERROR");
    // Records the devices again before it fetches the services, which brings the page from devices
    // mode into services mode.
    services(app);
    app.select(0);
    mark = app.journalMark();
    app.click(1041);
    EXPECT_EQ(app.callsSince(mark), (Calls { connect(kPhone, 0x1101), "KAVREN_GetClientPort()" }));
    EXPECT_EQ(sts::answerBoxText(app), "COM ERROR");
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneSpp, TheLinksPortOpens)
{
    Device device;
    // The world is part of the device the program is started on, so it has to be set before app is
    // constructed.
    device.world = sts::kLiveWorld;
    Sorvane app(device);
    sts::start(app);
    app.click(1007);
    ASSERT_EQ(app.lineTexts(), (std::vector<std::string> { "Phone One", "Speaker" }));
    app.select(0);
    unsigned long mark = app.journalMark();
    app.click(1041);
    // The port is there as soon as the link is: the serial-port page opens on COM7:, and
    // the link's box comes a moment later over it.
    std::string page = app.waitForPage(136);
    ASSERT_FALSE(page.empty());
    // (The link's event may have asked for the remote name meanwhile.)
    Calls calls = app.callsSince(mark);
    // Keeps the first two calls at most and so ignores what the link's event added. Taking the
    // smaller size matters: resize never pads, and a missing call still fails the comparison.
    calls.resize(std::min<size_t>(calls.size(), 2));
    EXPECT_EQ(calls, (Calls { connect(kPhone, 5), "KAVREN_GetClientPort()" }));
    // The box comes with the link's event, later than the page, so the test waits for it before
    // reading its text.
    app.waitForBoxes(1);
    EXPECT_EQ(sts::answerBoxText(app), "Connect  with Phone One And service is SPP");
    app.close(page);
    // Again, with the link up: the same port opens.
    mark = app.journalMark();
    app.click(1041);
    page = app.waitForPage(136);
    ASSERT_FALSE(page.empty());
    // This time the list is compared whole: the connection is asked for again although the link is
    // up, and nothing else is called.
    EXPECT_EQ(app.callsSince(mark), (Calls { connect(kPhone, 5), "KAVREN_GetClientPort()" }));
    EXPECT_TRUE(app.boxes().empty()) << "COM7: opened";
    app.close(page);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneFtp, ConnectsFileTransferOnlyWithASelection)
{
    Sorvane app;
    sts::start(app);
    unsigned long mark = app.journalMark();
    app.click(1042);
    // The page opens either way and lists nothing by itself.
    app.close(app.waitForPage(137));
    EXPECT_TRUE(app.callsSince(mark).empty());
    sts::record(app);
    app.select(1);
    mark = app.journalMark();
    app.click(1042);
    app.close(app.waitForPage(137));
    // The one call is the connection of service 4 to the selected speaker; opening and closing the
    // page add none.
    EXPECT_EQ(app.callsSince(mark), Calls { connect(kSpeaker, 4) });
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneOtherButtons, HandFreeAndDunOpenTheirPages)
{
    Sorvane app;
    sts::start(app);
    sts::record(app);
    app.select(0);
    // HandFree and DUN open their pages; DUN takes the line as the current device.
    for (int templateId : { 131, 135 }) {
        // Pairs each page template with its button: 131 is opened by 1012 and 135 by 1040.
        app.click(templateId == 131 ? 1012 : 1040);
        std::string page = app.waitForWindow(templateId);
        ASSERT_FALSE(page.empty()) << templateId;
        app.close(page);
        // Waits until the page is really gone, so that the next click reaches the main page and
        // not one still closing.
        ASSERT_TRUE(app.waitForWindowGone(templateId));
    }
    // No connection was made in this test, so the phone can only have become current through the
    // line selected before the buttons were pressed.
    EXPECT_EQ(sts::currentDevice(app), kPhone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

} // namespace
