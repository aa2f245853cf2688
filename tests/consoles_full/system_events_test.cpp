// The library's events reaching Vantorel's main dialog: connection events, pairing
// results, discovery and hands-free events, fired on the library's own threads.
#include <gtest/gtest.h>

#include <set>

#include "vantorel_run.h"

namespace {

using vts::Device;
using vts::Vantorel;

using vts::kPhone;
using vts::start;
// An address the simulated phone book has no name for; the NamelessDevice case shows the empty
// name it leads to in the caption.
const char* const kNameless = "11:11:11:11:11:11";

// The device the dialog holds as current, seen through the button that uses it.
std::string currentDevice(const Vantorel& app)
{
    // The mark precedes the click, so an older call with an address cannot be mistaken for the
    // current device.
    unsigned long mark = app.journalMark();
    // With hands-free up 1006 is disabled and 1007 enabled; otherwise 1006 can be clicked. Either
    // one passes the current device to the library.
    int button = app.enabled(1006) ? 1006 : 1007;
    app.click(button);
    // A device already connected makes Connect fail with its box; the call is what counts.
    for (const auto& box : app.boxes())
        app.must({ "answer", box["box"].asString(), "OK" });
    // The box closes on the dialog's thread; the owner is enabled again once that ran.
    app.idle();
    for (const auto& call : app.callsSince(mark)) {
        // Skips the five characters of "addr=" and takes 17: six pairs of digits and five colons,
        // as in 06:05:04:03:02:01.
        size_t at = call.find("addr=");
        if (at != std::string::npos)
            return call.substr(at + 5, 17);
    }
    // Reached when no call carried an address. A call made with an all-zero address gives
    // "00:00:00:00:00:00" instead.
    return "none";
}

// One connection event and the whole state expected after it. The first three values after the
// name form the fire command; the rest is compared with the dialog.
struct ConnectionCase {
    const char* what;
    int connected;
    int code;
    const char* addr; // null: the library passes none
    const char* caption;
    // Compared as an exact set, so a watched button that is enabled but not listed fails the case
    // too.
    std::set<int> on;  // buttons enabled afterwards among 1004..1008, 1031, 1033
    const char* spp;   // the SPP button's caption
    const char* device; // the current device afterwards ("none": all zeros, Connect calls nothing)
};

// Enabled controls outside this set are ignored, so a new button whose state depends on the
// connection must be added here to be checked.
const std::set<int> kWatched = { 1004, 1005, 1006, 1007, 1008, 1031, 1033 };
const std::set<int> kAfterStart = { 1006, 1033 };
const std::set<int> kHandsFreeUp = { 1004, 1007, 1008, 1031, 1033 };

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// dump the bytes of the struct.
void PrintTo(const ConnectionCase& c, std::ostream* os)
{
    *os << c.what;
}

class VantorelConnectionEvents : public ::testing::TestWithParam<ConnectionCase> {};

// Each case runs in a fresh program, so no connection is left over from another one.
TEST_P(VantorelConnectionEvents, SetCaptionButtonsAndTheCurrentDevice)
{
    const ConnectionCase& c = GetParam();
    Vantorel app;
    start(app);
    // Disconnections are seen after the matching connection.
    if (!c.connected)
        app.simOk(std::string("fire connect 1 ") + kPhone + " " + std::to_string(c.code) + " wait");
    // The word "null" stands for a missing address in the simulator's command, since an empty
    // field would shift the code into its place.
    app.simOk("fire connect " + std::to_string(c.connected) + " " + (c.addr ? c.addr : "null") + " "
              + std::to_string(c.code) + " wait");
    // The callback has returned by now, but the dialog does its part on its own thread; reading
    // before that has run would see the old state.
    app.idle();
    EXPECT_EQ(app.caption(), c.caption);
    std::set<int> on;
    for (const auto& [id, control] : app.controls())
        if (kWatched.count(id) && control["enabled"].asBool())
            on.insert(id);
    EXPECT_EQ(on, c.on);
    EXPECT_EQ(app.text(1033), c.spp);
    EXPECT_EQ(app.text(1000), "START");
    EXPECT_TRUE(app.boxes().empty());
    // This clicks a button and may connect or disconnect, so it has to come after the checks of
    // caption, buttons and boxes.
    EXPECT_EQ(currentDevice(app), c.device);
    EXPECT_EQ(app.quit(), 0);
}

// A literal, so that it can be joined into the table. HandsFreeDownWithoutAddress connects kPhone
// and expects this text, so both must spell the same address.
#define PHONE "06:05:04:03:02:01"
// A connection without an address makes the current device all zeros, while a disconnection
// without one keeps the phone connected before it. Only code 5 going up puts the port into the SPP
// button; SerialDown starts from that state and expects plain "SPP" again. Codes 9, -1 and 8 leave
// the caption at "Sorvane".
INSTANTIATE_TEST_SUITE_P(Cases, VantorelConnectionEvents,
    ::testing::Values(
        ConnectionCase { "HandsFreeUp", 1, 1, PHONE, "Connect  with Phone One And service is HF", kHandsFreeUp, "SPP", PHONE },
        ConnectionCase { "AudioUp", 1, 2, PHONE, "Connect  with Phone One And service is A2DP", { 1005, 1006, 1033 }, "SPP", PHONE },
        ConnectionCase { "InternetUp", 1, 3, PHONE, "Connect  with Phone One And service is Internet", kAfterStart, "SPP", PHONE },
        ConnectionCase { "FtpUp", 1, 4, PHONE, "Connect  with Phone One And service is Ftp", kAfterStart, "SPP", PHONE },
        ConnectionCase { "SerialUp", 1, 5, PHONE, "Connect  with Phone One And service is SPP(7)", kAfterStart, "SPP(7)", PHONE },
        ConnectionCase { "StreamingStarts", 1, 6, PHONE, "A2DP streaming Start", kAfterStart, "SPP", PHONE },
        ConnectionCase { "NfcNear", 1, 7, PHONE, "NFC Nearby", kAfterStart, "SPP", PHONE },
        ConnectionCase { "UnknownCodeShowsNothing", 1, 9, PHONE, "Sorvane", kAfterStart, "SPP", PHONE },
        ConnectionCase { "NegativeCodeShowsNothing", 1, -1, PHONE, "Sorvane", kAfterStart, "SPP", PHONE },
        ConnectionCase { "HandsFreeUpWithoutAddress", 1, 1, nullptr, "Connect  with  And service is HF", kHandsFreeUp, "SPP", "00:00:00:00:00:00" },
        ConnectionCase { "NamelessDevice", 1, 3, "11:11:11:11:11:11", "Connect  with  And service is Internet", kAfterStart, "SPP", "11:11:11:11:11:11" },
        ConnectionCase { "HandsFreeDown", 0, 1, PHONE, "Disconnect  with Phone One And service is HF", kAfterStart, "SPP", PHONE },
        ConnectionCase { "AudioDown", 0, 2, PHONE, "Disconnect  with Phone One And service is A2DP", kAfterStart, "SPP", PHONE },
        ConnectionCase { "InternetDown", 0, 3, PHONE, "Disconnect  with Phone One And service is Internet", kAfterStart, "SPP", PHONE },
        ConnectionCase { "FtpDown", 0, 4, PHONE, "Disconnect  with Phone One And service is Ftp", kAfterStart, "SPP", PHONE },
        ConnectionCase { "SerialDown", 0, 5, PHONE, "Disconnect  with Phone One And service is SPP", kAfterStart, "SPP", PHONE },
        ConnectionCase { "StreamingStops", 0, 6, PHONE, "A2DP streaming Over", kAfterStart, "SPP", PHONE },
        ConnectionCase { "NfcLeaves", 0, 7, PHONE, "NFC Leave", kAfterStart, "SPP", PHONE },
        ConnectionCase { "HandsFreeDownWithoutAddress", 0, 1, nullptr, "Disconnect  with  And service is HF", kAfterStart, "SPP", PHONE },
        ConnectionCase { "UnknownCodeDown", 0, 8, PHONE, "Sorvane", kAfterStart, "SPP", PHONE }),
    [](const auto& info) { return std::string(info.param.what); });
#undef PHONE

TEST(VantorelEvents, FailedPairingShowsPairErrorFromTheDialog)
{
    Vantorel app;
    start(app);
    // The 0 reports a failed pairing, the 1 further down a successful one.
    app.simOk(std::string("fire pair 0 ") + kPhone + " wait");
    app.idle();
    std::vector<vts::Json> boxes = app.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"].asString(), "Pair Error!");
    EXPECT_EQ(boxes[0]["caption"].asString(), "Vantorel");
    EXPECT_EQ(boxes[0]["owner"].asString(), app.mainDialog());
    // The box holds the dialog's thread, not the library's: the callback has returned.
    EXPECT_EQ(boxes[0]["thread"].asInt(), app.windows()[0]["thread"].asInt());
    // The box must be gone before the second pairing, or the check for no boxes would find this
    // one.
    app.answerBox();

    unsigned long mark = app.journalMark();
    app.simOk(std::string("fire pair 1 ") + kPhone + " wait");
    app.idle();
    EXPECT_TRUE(app.boxes().empty()) << "a pairing that worked shows nothing";
    std::vector<std::string> names = app.callNamesSince(mark);
    // The comparison is exact: a pairing that worked asks for the device's name and makes no other
    // library call.
    EXPECT_EQ(names, std::vector<std::string> { "KAVREN_GetRemoteName" });
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelEvents, DiscoveryWithoutDevicesRemovesTheWaitLineAndSaysSo)
{
    Vantorel app;
    start(app);
    // Starts the search, which puts the wait line into the list; the finishing event has to take
    // it out again.
    app.click(1002);
    // With 1 the event means that the search is over; with 0, as in the next test, it reports one
    // device found.
    app.simOk("fire discovery 1 wait");
    app.idle();
    EXPECT_TRUE(app.lineTexts().empty());
    std::vector<vts::Json> boxes = app.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"].asString(), "Device Discovery Completed");
    EXPECT_EQ(boxes[0]["caption"].asString(), "Hint");
    // Unlike the pairing box, this one belongs to no window.
    EXPECT_TRUE(boxes[0]["owner"].isNull());
    app.answerBox();
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelEvents, ClearAndALogLineDuringASearchDoNotLoseTheWrongLine)
{
    Vantorel app;
    start(app);
    app.click(1002);
    app.simOk(std::string("fire discovery 0 ") + kPhone + " \"Phone One\" wait");
    app.idle();
    // Clears the list while the search is still running, so the wait line is already gone when the
    // search finishes.
    app.click(1011);
    app.simOk("fire hf 15 wait");
    app.simOk("fire hf 16 wait");
    app.idle();
    app.simOk("fire discovery 1 wait");
    app.idle();
    // The list is sorted, so the second event's line comes first: the two texts differ after
    // "NetWork", where a space sorts before "A".
    EXPECT_EQ(app.lineTexts(), (std::vector<std::string> { "[Extend]NetWork UnAvailable", "[Extend]NetWorkAvailable" }))
        << "the finished search deletes its own wait line or nothing";
    EXPECT_EQ(app.boxes().size(), 1u);
    app.answerBox();

    // A log line sorted ahead of the wait line does not move the deletion either.
    app.click(1002);
    // "Sngl(3)" sorts before "Wait", so the wait line moves from position 0 to 1. Deleting by the
    // position remembered at the start would remove the signal line.
    app.simOk("fire hf 17 byte 3 wait");
    app.idle();
    // The two network lines are no longer expected: starting a new search empties the list.
    EXPECT_EQ(app.lineTexts(), (std::vector<std::string> { "Sngl(3)", "Wait a moment ,Search...." }));
    app.simOk("fire discovery 1 wait");
    app.idle();
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "Sngl(3)" });
    app.answerBox();
    EXPECT_EQ(app.quit(), 0);
}

struct HandsFree {
    const char* what;
    // The event code, then its parameter as "byte", "text" or "none"; a bare code such as "15"
    // names no parameter.
    std::string fire;                // after "fire hf "
    std::vector<std::string> lines; // what the list holds afterwards
};

void PrintTo(const HandsFree& c, std::ostream* os)
{
    *os << c.what;
}

class VantorelHandsFreeEvents : public ::testing::TestWithParam<HandsFree> {};

TEST_P(VantorelHandsFreeEvents, AddTheirLinesWithTheParameterGoneAfterTheCallback)
{
    Vantorel app;
    start(app);
    // Starting leaves a line of its own in the list; it is cleared so that the expected lines are
    // the whole content.
    app.click(1011);
    // The library frees each parameter as soon as its callback returns.
    app.simOk("switch hf-param die");
    // The dialog handles the event after the callback returned, when the parameter is already
    // freed. A text kept only as a pointer would therefore not come out right.
    app.simOk("fire hf " + GetParam().fire + " wait");
    app.idle();
    EXPECT_EQ(app.lineTexts(), GetParam().lines);
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.windows().size(), 1u) << "no other window opens";
    EXPECT_EQ(app.quit(), 0);
}

// Battery 255 must be read as an unsigned byte, or it would show as -1. A signal without its
// parameter adds no line, whereas a text without one adds an empty line. Text is cut at 49
// characters, so 80 become 49.
INSTANTIATE_TEST_SUITE_P(Cases, VantorelHandsFreeEvents,
    ::testing::Values(
        HandsFree { "NetworkAvailable", "15", { "[Extend]NetWorkAvailable" } },
        HandsFree { "NetworkUnavailable", "16", { "[Extend]NetWork UnAvailable" } },
        HandsFree { "Signal", "17 byte 4", { "Sngl(4)" } },
        HandsFree { "Battery", "18 byte 255", { "Battch(255)" } },
        HandsFree { "SignalWithoutParameter", "17 none", {} },
        HandsFree { "Text", "21 text \"Meeting at 10\"", { "Meeting at 10" } },
        HandsFree { "LongTextIsCutAt49", "21 text " + std::string(80, 'x'), { std::string(49, 'x') } },
        HandsFree { "TextWithoutParameter", "21 none", { "" } },
        HandsFree { "Utf8Text", "21 text \"Caf\xC3\xA9\"", { "Caf\xC3\xA9" } },
        HandsFree { "Number", "10 text 0123", {} },
        HandsFree { "AudioUp", "3", {} },
        HandsFree { "Ignored", "12", {} },
        HandsFree { "AboveTheTable", "40", {} }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(VantorelEvents, EventsInFlightWhileQuittingDoNoHarm)
{
    Vantorel app;
    start(app);
    // A running search makes the discovery events below part of the normal flow.
    app.click(1002);
    // Many events in flight while the dialog closes: none may reach a closed dialog.
    for (int i = 0; i < 20; ++i) {
        // None of these commands says "wait", so up to 60 events may still be under way when the
        // program is told to quit.
        app.simOk(std::string("fire connect 1 ") + kPhone + " 1");
        app.simOk("fire hf 21 text \"late\"");
        app.simOk("fire discovery 0 " + std::string(kNameless));
    }
    // The exit code is the check: a crash or a hang in a late event would not end with 0.
    EXPECT_EQ(app.quit(), 0);
}

} // namespace
