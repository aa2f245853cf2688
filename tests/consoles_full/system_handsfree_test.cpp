// The hands-free dialog of the real program: the events it shows, the audio path it
// switches, the keypad and what reaches the library when it dials, moving the call's
// audio, the call-handling buttons, and when the main dialog opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "vantorel_run.h"
#include "wait_until.h"

namespace {

using vts::Device;
using vts::Vantorel;

// Written by number events and by the keypad, and read by Dail.
constexpr int kNumber = 1008;
// A list box that holds one line at a time here: each status replaces the one before.
constexpr int kStatus = 1010;
// Spelled like the button's own caption, which the template test compares.
constexpr int kDail = 1023;
constexpr int kClear = 1024;
constexpr int kTransfer = 1028;
constexpr int kQuit = 1030;
constexpr int kDtmf = 1027;
constexpr int kCalllog = 1032;

// The keys 1011..1022 and what each one adds.
const std::pair<int, char> kKeys[] = { { 1011, '1' }, { 1012, '2' }, { 1013, '3' }, { 1014, '4' },
                                       { 1015, '5' }, { 1016, '6' }, { 1017, '7' }, { 1018, '8' },
                                       { 1019, '9' }, { 1020, '0' }, { 1021, '*' }, { 1022, '#' } };

// Reduces the wave driver's log to its message numbers in the order sent: 1069 switches the call
// audio on, 1070 off.
std::vector<unsigned long> audioMessages(const Vantorel& app)
{
    std::vector<unsigned long> out;
    for (const auto& m : app.audio())
        out.push_back(static_cast<unsigned long>(m["message"].asInt()));
    return out;
}

// One event and everything it may touch. A field that the event should leave alone holds the
// starting value, so unwanted changes fail as well.
struct EventCase {
    const char* what;
    std::string fire;                 // after "fire hf "
    std::vector<std::string> status; // the status list afterwards
    std::string number;               // the number edit afterwards
    // The full list since the case began; empty means that the event must not touch the audio
    // path.
    std::vector<unsigned long> audio; // the wave driver's messages
    const char* debug;                // a debug line the event writes, or null
};

// The state each case starts from: a status line, a number, no audio messages.
const std::vector<std::string> kBefore = { "HangUp" };
// What the keys 1014 and 1012, for 4 and 2, leave in the edit before each event.
const char* const kBeforeNumber = "42";

// All cases share one program and one open dialog, so each round first restores the starting
// state. The event under test then runs against a known status, number and empty audio log.
TEST(VantorelHandFree, EveryEventAgainstTheStatusTheNumberAndTheAudioPath)
{
    // The limit for a number is 254 characters: 254 arrive whole, while 255 leave the edit empty
    // instead of a shortened number. A new call with 255 keeps only the prefix "NewCall " with its
    // trailing space. Codes meant for the main dialog, such as 15, 17, 18 and 21, change nothing
    // here.
    const EventCase cases[] = {
        { "AudioUp", "3", kBefore, kBeforeNumber, { 1069 }, "[Pellin]Sco Conn" },
        { "AudioDown", "4", kBefore, kBeforeNumber, { 1070 }, "[Pellin]Sco DisConn" },
        { "HangUp", "5", { "HangUp" }, kBeforeNumber, {}, nullptr },
        { "Talking", "6", { "On Talking..." }, kBeforeNumber, {}, nullptr },
        { "Dialing", "7", { "dailing..." }, kBeforeNumber, {}, nullptr },
        { "Incoming", "8", { "Incoming..." }, kBeforeNumber, {}, nullptr },
        { "NumberA", "10 text 555", kBefore, "555", {}, nullptr },
        { "NumberB", "11 text \"+44 20\"", kBefore, "+44 20", {}, nullptr },
        { "Utf8Number", "10 text \"\xEF\xBC\x94\xEF\xBC\x95\"", kBefore, "\xEF\xBC\x94\xEF\xBC\x95", {}, nullptr },
        { "NumberWithoutParameter", "10 none", kBefore, "", {}, nullptr },
        { "NumberOf254", "10 text " + std::string(254, '9'), kBefore, std::string(254, '9'), {}, nullptr },
        { "NumberOf255IsRefused", "10 text " + std::string(255, '9'), kBefore, "", {}, nullptr },
        { "NumberOf300IsRefused", "11 text " + std::string(300, '9'), kBefore, "", {}, nullptr },
        { "Roaming", "19", { "Roaming..." }, kBeforeNumber, {}, nullptr },
        { "NoRoaming", "20", { "NoRoaming..." }, kBeforeNumber, {}, nullptr },
        { "NewIncomingHeld", "22", { "NewInComing Hold..." }, kBeforeNumber, {}, nullptr },
        { "NewCall", "23 text 0123", { "NewCall 0123" }, kBeforeNumber, {}, nullptr },
        { "NewCallTooLong", "23 text " + std::string(255, '1'), { "NewCall " }, kBeforeNumber, {}, nullptr },
        { "NewIncomingActive", "24", { "NewInComing Active..." }, kBeforeNumber, {}, nullptr },
        { "NewIncomingReleased", "25", { "NewInComing Release..." }, kBeforeNumber, {}, nullptr },
        { "Code0", "0", kBefore, kBeforeNumber, {}, nullptr },
        { "Code2", "2", kBefore, kBeforeNumber, {}, nullptr },
        { "Code9", "9", kBefore, kBeforeNumber, {}, nullptr },
        { "Code12", "12", kBefore, kBeforeNumber, {}, nullptr },
        { "Code14", "14", kBefore, kBeforeNumber, {}, nullptr },
        { "NetworkIsNotShownHere", "15", kBefore, kBeforeNumber, {}, nullptr },
        { "SignalIsNotShownHere", "17 byte 4", kBefore, kBeforeNumber, {}, nullptr },
        { "BatteryIsNotShownHere", "18 byte 2", kBefore, kBeforeNumber, {}, nullptr },
        { "TextIsNotShownHere", "21 text hello", kBefore, kBeforeNumber, {}, nullptr },
        { "Code26", "26", kBefore, kBeforeNumber, {}, nullptr },
        { "Code1000", "1000", kBefore, kBeforeNumber, {}, nullptr },
    };
    Vantorel app;
    std::string hf = vts::openHandFree(app);
    ASSERT_FALSE(hf.empty());
    // The library frees each parameter as soon as its callback returns.
    app.simOk("switch hf-param die");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The keypad remembers what it typed, so without this the second round would show "4242"
        // instead of "42".
        app.clickIn(hf, kClear);
        app.clickIn(hf, 1014);
        // Together with the key before it this gives the "42" that most cases expect to find
        // untouched.
        app.clickIn(hf, 1012);
        // A status line to be replaced (another one when the case is that status).
        app.simOk(c.fire == "5" ? "fire hf 6 wait" : "fire hf 5 wait");
        // The preparing event has to be fully handled before the logs are cut, or its effects
        // would count for the case.
        app.idle();
        app.clearAudio();
        // Debug lines pile up over the whole run, so the case looks only at those from this index
        // on.
        size_t debugBefore = app.debugLines().size();

        app.simOk("fire hf " + c.fire + " wait");
        app.idle();
        EXPECT_EQ(app.lineTextsOf(hf, kStatus), c.status);
        EXPECT_EQ(app.textOf(hf, kNumber), c.number);
        EXPECT_EQ(audioMessages(app), c.audio);
        std::vector<std::string> debug = app.debugLines();
        std::vector<std::string> consoleLines;
        // The wave driver writes debug lines too; only those with the console's own prefix are
        // compared.
        for (size_t i = debugBefore; i < debug.size(); ++i)
            if (debug[i].rfind("[Pellin]", 0) == 0)
                consoleLines.push_back(debug[i]);
        EXPECT_EQ(consoleLines, c.debug ? std::vector<std::string> { c.debug } : std::vector<std::string> {});
        EXPECT_TRUE(app.boxes().empty());
        // Dialing and Incoming are among the cases, and neither may open a second hands-free
        // dialog while this one is up.
        EXPECT_EQ(app.windowCount(vts::kHandFreeTemplate), 1u);
    }
    // The main dialog saw none of them.
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.windowCount(vts::kHandFreeTemplate), 0u);
    EXPECT_EQ(app.quit(), 0);
}

// Checks what the table above leaves out: the parameters, result and thread of both messages, and
// that each debug line comes before its message.
TEST(VantorelHandFree, TheAudioPathMessagesGoToTheDefaultDeviceFromTheDialogsThread)
{
    Vantorel app;
    std::string hf = vts::openHandFree(app);
    ASSERT_FALSE(hf.empty());
    app.clearAudio();
    app.simOk("fire hf 3 wait");
    app.simOk("fire hf 4 wait");
    app.idle();
    std::vector<vts::Json> audio = app.audio();
    // Stops the test on a wrong count, because the loop below indexes both entries.
    ASSERT_EQ(audio.size(), 2u);
    // The events are fired on the library's threads, so a match with this thread shows that the
    // dialog passed the work to its own.
    long long uiThread = app.windows()[0]["thread"].asInt();
    const char* names[] = { "WODM_BT_SCO_ON", "WODM_BT_SCO_OFF" };
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(audio[i]["name"].asString(), names[i]);
        EXPECT_EQ(audio[i]["param1"].asInt(), 0);
        EXPECT_EQ(audio[i]["param2"].asInt(), 0);
        EXPECT_EQ(audio[i]["result"].asInt(), 0);
        EXPECT_EQ(audio[i]["thread"].asInt(), uiThread);
    }
    EXPECT_LE(audio[0]["time"].asInt(), audio[1]["time"].asInt());
    std::vector<std::string> debug = app.debugLines();
    // Gives the position of a line, or debug.size() when it is absent.
    auto at = [&](const std::string& line) { return std::find(debug.begin(), debug.end(), line) - debug.begin(); };
    EXPECT_LT(at("[Pellin]Sco Conn"), at("wave driver: message 1069 (WODM_BT_SCO_ON), 0, 0 -> 0"));
    EXPECT_LT(at("[Pellin]Sco DisConn"), at("wave driver: message 1070 (WODM_BT_SCO_OFF), 0, 0 -> 0"));
    // An absent line would have the position debug.size(), so this makes sure that the last
    // message was really found.
    EXPECT_LT(at("wave driver: message 1070 (WODM_BT_SCO_OFF), 0, 0 -> 0"), static_cast<long>(debug.size()));
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.quit(), 0);
}

// The last KAVREN_HFAP_Dial call since `mark`, or "none".
std::string lastDial(const Vantorel& app, unsigned long mark)
{
    // Each match overwrites the one before, so the latest call wins; "none" remains if nothing was
    // dialled.
    std::string dial = "none";
    for (const auto& call : app.callsSince(mark))
        if (call.rfind("KAVREN_HFAP_Dial(", 0) == 0)
            dial = call;
    return dial;
}

// The edit and the keypad's own string are two separate things: Dail reads the edit, while a key
// extends the string and then writes it over the edit. The steps below pull the two apart and
// check both.
TEST(VantorelHandFree, KeypadNumberEventsAndDail)
{
    Vantorel app;
    std::string hf = vts::openHandFree(app);
    ASSERT_FALSE(hf.empty());
    EXPECT_EQ(app.textOf(hf, kNumber), "") << "the keypad starts empty";

    // Every key adds its character.
    std::string all;
    for (const auto& [id, key] : kKeys) {
        app.clickIn(hf, id);
        all += key;
        EXPECT_EQ(app.textOf(hf, kNumber), all);
    }
    unsigned long mark = app.journalMark();
    app.clickIn(hf, kDail);
    // The ten digits, the star and the hash make 12 characters, which is the length passed along.
    EXPECT_EQ(lastDial(app, mark), "KAVREN_HFAP_Dial(number=\"1234567890*#\", length=12)");

    // A number event replaces the edit; the keypad goes on from what it typed.
    app.clickIn(hf, kClear);
    // Clear empties both the edit and the keypad's string, as the "12" typed next shows once 3 is
    // added to it.
    EXPECT_EQ(app.textOf(hf, kNumber), "");
    app.clickIn(hf, 1011);
    app.clickIn(hf, 1012);
    app.simOk("fire hf 10 text 555 wait");
    app.idle();
    EXPECT_EQ(app.textOf(hf, kNumber), "555");
    mark = app.journalMark();
    app.clickIn(hf, kDail);
    // The number from the event is dialled, not the "12" typed before it.
    EXPECT_EQ(lastDial(app, mark), "KAVREN_HFAP_Dial(number=\"555\", length=3)");
    app.clickIn(hf, 1013);
    // The keypad still held "12", so 3 makes "123" and the 555 from the event is overwritten.
    EXPECT_EQ(app.textOf(hf, kNumber), "123");

    // Clear, then Dail: an empty number of length 0.
    app.clickIn(hf, kClear);
    mark = app.journalMark();
    app.clickIn(hf, kDail);
    EXPECT_EQ(lastDial(app, mark), "KAVREN_HFAP_Dial(number=\"\", length=0)");

    // Typed text is dialled as typed and does not change the keypad's string.
    app.typeIn(hf, kNumber, "+44 20");
    mark = app.journalMark();
    app.clickIn(hf, kDail);
    EXPECT_EQ(lastDial(app, mark), "KAVREN_HFAP_Dial(number=\"+44 20\", length=6)");
    app.clickIn(hf, 1019);
    // Clear had emptied the keypad's string and the typed text never entered it, so only the 9
    // remains.
    EXPECT_EQ(app.textOf(hf, kNumber), "9");
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.quit(), 0);
}

struct DialCase {
    const char* what;
    // Given in UTF-8, so its size in bytes can differ from the dialled length.
    std::string typed;
    std::string dialled; // the journal's call, "none" when nothing is dialled
};

void PrintTo(const DialCase& c, std::ostream* os)
{
    *os << c.what;
}

class VantorelDail : public ::testing::TestWithParam<DialCase> {};

// The text goes straight into the edit, because the keypad can only produce digits, star and hash.
TEST_P(VantorelDail, SendsTheAnsiBytesAndTheirLengthOrNothing)
{
    Vantorel app;
    std::string hf = vts::openHandFree(app);
    ASSERT_FALSE(hf.empty());
    app.typeIn(hf, kNumber, GetParam().typed);
    unsigned long mark = app.journalMark();
    app.clickIn(hf, kDail);
    EXPECT_EQ(lastDial(app, mark), GetParam().dialled);
    // A number that is too long is dropped without a message.
    EXPECT_TRUE(app.boxes().empty());
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.quit(), 0);
}

// A character outside the code page becomes one question mark, so "12" and one such character dial
// as "12?" with length 3. At 254 characters the number still goes out whole; at 255 nothing is
// dialled, rather than a number cut short.
INSTANTIATE_TEST_SUITE_P(Cases, VantorelDail,
    ::testing::Values(
        DialCase { "Digits", "0123456789", "KAVREN_HFAP_Dial(number=\"0123456789\", length=10)" },
        // Code page 1252: one byte each; the library reads them back as the same text.
        DialCase { "AnsiBytes", "Caf\xC3\xA9", "KAVREN_HFAP_Dial(number=\"Caf\xC3\xA9\", length=4)" },
        DialCase { "NotInTheCodePage", "12\xE4\xB8\xAD", "KAVREN_HFAP_Dial(number=\"12?\", length=3)" },
        DialCase { "Longest", std::string(254, '8'),
                   "KAVREN_HFAP_Dial(number=\"" + std::string(254, '8') + "\", length=254)" },
        DialCase { "OneTooLongIsNotDialled", std::string(255, '8'), "none" },
        DialCase { "FarTooLongIsNotDialled", std::string(300, '8'), "none" }),
    [](const auto& info) { return std::string(info.param.what); });

// The two answers are strings because they are pasted into the simulator's commands.
struct TransferCase {
    const char* what;
    const char* status;             // the audio status the library answers
    const char* moveResult;         // what Transfer or TransferBack answers
    // Exact and in order: the status query comes first, followed by at most one move.
    std::vector<std::string> calls; // the calls after the click
    bool box;                       // "Trans Fail"
};

void PrintTo(const TransferCase& c, std::ostream* os)
{
    *os << c.what;
}

class VantorelTransfer : public ::testing::TestWithParam<TransferCase> {};

// The audio status alone picks the direction, and the result of the move alone decides about the
// box.
TEST_P(VantorelTransfer, MovesTheAudioByItsStatusAndSaysWhenItFailed)
{
    const TransferCase& c = GetParam();
    Vantorel app;
    std::string hf = vts::openHandFree(app);
    ASSERT_FALSE(hf.empty());
    app.simOk(std::string("result HFAP_GetAudioStatus ") + c.status);
    // Both directions get the same answer, so the box does not depend on which one is taken; the
    // call list shows that.
    app.simOk(std::string("result HFAP_Transfer ") + c.moveResult);
    app.simOk(std::string("result HFAP_TransferBack ") + c.moveResult);
    unsigned long mark = app.journalMark();
    app.clickIn(hf, kTransfer);
    EXPECT_EQ(app.callNamesSince(mark), c.calls);
    std::vector<vts::Json> boxes = app.boxes();
    if (c.box) {
        // Stops here on a wrong count, since the next lines read the first box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]["text"].asString(), "Trans Fail");
        EXPECT_EQ(boxes[0]["caption"].asString(), "Vantorel");
        EXPECT_EQ(boxes[0]["owner"].asString(), hf);
        // The box belongs to the hands-free dialog, so it has to be answered before Quit can be
        // clicked there.
        app.answerBox();
    } else {
        EXPECT_TRUE(boxes.empty());
    }
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.quit(), 0);
}

// Status 0 brings the audio to the device, status 1 sends it back to the phone, and other values
// move nothing.
const std::vector<std::string> kToDevice = { "KAVREN_HFAP_GetAudioStatus", "KAVREN_HFAP_Transfer" };
const std::vector<std::string> kToPhone = { "KAVREN_HFAP_GetAudioStatus", "KAVREN_HFAP_TransferBack" };
const std::vector<std::string> kStatusOnly = { "KAVREN_HFAP_GetAudioStatus" };

// Any result other than 0 counts as a failure: both 1 and 11 bring up the box. The negative status
// comes with a failing move result, so a move made by mistake would also show a box.
INSTANTIATE_TEST_SUITE_P(Cases, VantorelTransfer,
    ::testing::Values(
        TransferCase { "ToTheDevice", "0", "0", kToDevice, false },
        TransferCase { "ToTheDeviceFails", "0", "1", kToDevice, true },
        TransferCase { "BackToThePhone", "1", "0", kToPhone, false },
        TransferCase { "BackToThePhoneFails", "1", "11", kToPhone, true },
        TransferCase { "StatusTwoMovesNothing", "2", "0", kStatusOnly, false },
        TransferCase { "NegativeStatusMovesNothing", "-1", "1", kStatusOnly, false }),
    [](const auto& info) { return std::string(info.param.what); });

// The buttons that only call the library, and the entry point each calls.
const std::pair<int, const char*> kCallButtons[] = {
    { 1033, "KAVREN_HFAP_LastNumRedial" },
    { 1025, "KAVREN_HFAP_CancelCall" },
    { 1026, "KAVREN_HFAP_AnswerCall" },
    { 1029, "KAVREN_HFAP_MuteMic" },
    { 1031, "KAVREN_HFAP_UnmuteMic" },
    { 1043, "KAVREN_HoldActiveToAnswerInComing" },
    { 1044, "KAVREN_ReleaseActiveToAnswerInComing" },
    { 1045, "KAVREN_HoldInComingCall" },
    { 1046, "KAVREN_RejectInComingCall" },
    { 1047, "KAVREN_AcceptHoldInComingCall" },
    { 1048, "KAVREN_RejectHoldInComingCall" },
    { 1049, "KAVREN_GetCurrentCalls" },
};

// Runs through the whole table in one dialog, since these buttons leave nothing behind that the
// next one depends on.
TEST(VantorelHandFree, EachCallButtonCallsItsEntryPoint)
{
    Vantorel app;
    std::string hf = vts::openHandFree(app);
    ASSERT_FALSE(hf.empty());
    for (const auto& [id, entry] : kCallButtons) {
        // A new mark for each button, so its list holds that one click's calls and must consist of
        // the single entry point.
        unsigned long mark = app.journalMark();
        app.clickIn(hf, id);
        EXPECT_EQ(app.callNamesSince(mark), std::vector<std::string> { entry }) << id;
    }
    EXPECT_TRUE(app.boxes().empty());
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.quit(), 0);
}

// Covers a library that does not offer the seven three-way functions: the dialog still opens, and
// their buttons neither call anything nor show a box.
TEST(VantorelHandFree, TheThreeWayButtonsDoNothingWithoutTheirEntryPoints)
{
    Device device;
    // The world is handed over when the program is constructed, so it has to be filled in before
    // that.
    device.world = vts::scriptedWorldWith(
        "hidden = KAVREN_HoldActiveToAnswerInComing, KAVREN_ReleaseActiveToAnswerInComing, KAVREN_HoldInComingCall, "
        "KAVREN_RejectInComingCall, KAVREN_AcceptHoldInComingCall, KAVREN_RejectHoldInComingCall, "
        "KAVREN_GetCurrentCalls");
    Vantorel app(device);
    std::string hf = vts::openHandFree(app);
    ASSERT_FALSE(hf.empty());
    // The ids 1043 to 1049 are seven buttons in a row, one for each hidden name.
    for (int id = 1043; id <= 1049; ++id) {
        unsigned long mark = app.journalMark();
        app.clickIn(hf, id);
        EXPECT_TRUE(app.callNamesSince(mark).empty()) << id;
    }
    // The other buttons still call theirs.
    unsigned long mark = app.journalMark();
    app.clickIn(hf, 1026);
    EXPECT_EQ(app.callNamesSince(mark), std::vector<std::string> { "KAVREN_HFAP_AnswerCall" });
    EXPECT_TRUE(app.boxes().empty());
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.quit(), 0);
}

bool mainEnabled(const Vantorel& app)
{
    // Looks the main dialog up by its handle, because the list also contains the dialogs opened
    // over it.
    for (const auto& w : app.windows())
        if (w["hwnd"].asString() == app.mainDialog())
            return w["enabled"].asBool();
    // Also the answer when the main dialog is not in the list at all.
    return false;
}

TEST(VantorelHandFree, TheTemplateAndItsTexts)
{
    Vantorel app;
    std::string hf = vts::openHandFree(app);
    ASSERT_FALSE(hf.empty());
    EXPECT_EQ(app.captionOf(hf), "HandFree");
    std::map<int, vts::Json> controls = app.controlsOf(hf);
    // The 18 captions, 12 keys, the edit and the status list add up to 32. The count comes before
    // the lookups because operator[] on a map adds an entry for an id it lacks.
    EXPECT_EQ(controls.size(), 32u);
    const std::pair<int, const char*> texts[] = { { 1023, "Dail" }, { 1024, "Clear" }, { 1025, "HangUp" },
        { 1026, "Answer" }, { 1027, "DTMF" }, { 1028, "Transfer" }, { 1029, "Mute" }, { 1030, "Quit" },
        { 1031, "UnMute" }, { 1032, "Calllog" }, { 1033, "ReDial" }, { 1043, "HoldToAnsw" },
        { 1044, "RelToAnswer" }, { 1045, "HoldInCom" }, { 1046, "RejectInCom" }, { 1047, "AcceptHoldInCom" },
        { 1048, "RejectHoldInCom" }, { 1049, "GetCurCall" } };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(controls[id]["text"].asString(), text) << id;
    for (const auto& [id, key] : kKeys)
        EXPECT_EQ(controls[id]["text"].asString(), std::string(1, key)) << id;
    EXPECT_EQ(controls[kNumber]["class"].asString(), "EDIT");
    EXPECT_EQ(controls[kStatus]["class"].asString(), "LISTBOX");
    EXPECT_FALSE(mainEnabled(app)) << "the main dialog waits under it";
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.windowCount(vts::kHandFreeTemplate), 0u);
    // Closing the hands-free dialog must enable the main one again, or the program could not be
    // used any further.
    EXPECT_TRUE(mainEnabled(app));
    EXPECT_EQ(app.quit(), 0);
}

// Without an open hands-free dialog the main dialog takes these events and opens one; with one
// open they go to that dialog instead. Both opening events are tried in turn.
TEST(VantorelHandFree, DialingAndIncomingOpenItOnceAndLaterEventsReachIt)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.click(1000);
    for (const char* event : { "7", "8" }) {
        SCOPED_TRACE(event);
        // The dialog opens on the program's thread after the callback returned, hence the wait for
        // its window.
        app.simOk(std::string("fire hf ") + event + " wait");
        std::string hf = app.waitForWindow(vts::kHandFreeTemplate);
        ASSERT_FALSE(hf.empty());
        EXPECT_TRUE(app.lineTextsOf(hf, kStatus).empty()) << "the event that opened it is not shown in it";
        // Both events again while it is open: shown, no second dialog.
        app.simOk("fire hf 7 wait");
        app.idle();
        EXPECT_EQ(app.lineTextsOf(hf, kStatus), std::vector<std::string> { "dailing..." });
        app.simOk("fire hf 8 wait");
        app.simOk("fire hf 10 text 0800 wait");
        app.idle();
        EXPECT_EQ(app.lineTextsOf(hf, kStatus), std::vector<std::string> { "Incoming..." });
        EXPECT_EQ(app.textOf(hf, kNumber), "0800");
        EXPECT_EQ(app.windowCount(vts::kHandFreeTemplate), 1u);
        // Without closing it here, the second round would find the old dialog still open and never
        // test that event 8 opens one.
        app.clickIn(hf, kQuit);
        EXPECT_EQ(app.windowCount(vts::kHandFreeTemplate), 0u);
    }
    // Closed again, the main dialog takes the events it shows itself.
    app.simOk("fire hf 15 wait");
    app.idle();
    std::vector<std::string> lines = app.lineTexts();
    // The line from starting and the network line. The search below ignores the position because
    // the list is sorted.
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[Extend]NetWorkAvailable"), lines.end());
    EXPECT_EQ(app.quit(), 0);
}

// While another dialog lies on top, the hands-free one below it must go on handling status, number
// and audio events.
TEST(VantorelHandFree, EventsKeepReachingItUnderTheDtmfAndCallLogDialogs)
{
    Vantorel app;
    std::string hf = vts::openHandFree(app);
    ASSERT_FALSE(hf.empty());
    for (const auto& [button, templateId] : { std::pair { kDtmf, vts::kDtmfTemplate }, std::pair { kCalllog, vts::kCalllogTemplate } }) {
        SCOPED_TRACE(templateId);
        app.clickIn(hf, button);
        std::string over = app.waitForWindow(templateId);
        ASSERT_FALSE(over.empty());
        // Cut in each round, so that exactly one 1069 is expected both times.
        app.clearAudio();
        app.simOk("fire hf 6 wait");
        app.simOk("fire hf 11 text 777 wait");
        app.simOk("fire hf 3 wait");
        app.idle();
        EXPECT_EQ(app.lineTextsOf(hf, kStatus), std::vector<std::string> { "On Talking..." });
        EXPECT_EQ(app.textOf(hf, kNumber), "777");
        EXPECT_EQ(audioMessages(app), std::vector<unsigned long> { 1069 });
        // Events 7 and 8 open no other telephone.
        app.simOk("fire hf 8 wait");
        app.idle();
        EXPECT_EQ(app.windowCount(vts::kHandFreeTemplate), 1u);
        EXPECT_EQ(app.lineTextsOf(hf, kStatus), std::vector<std::string> { "Incoming..." });
        // The upper dialog has to go before the hands-free dialog can be clicked again.
        app.close(over);
        EXPECT_EQ(app.windowCount(templateId), 0u);
        // Empties the number, so the "777" of the second round cannot be left over from the first.
        app.clickIn(hf, kClear);
    }
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.quit(), 0);
}

// A world-mode phone: a call made and ended through the dialog, and one that comes in.
void connectLivePhone(Vantorel& app)
{
    // ASSERT macros leave the function without a value, which is why this helper returns void.
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.click(1000);
    app.click(1037);
    app.select(0);
    // Connect works on the selected device, so the selection has to come first.
    app.click(1006);
    // The connection is completed on the library's threads, so the caption is polled instead of
    // read once right after the click.
    ASSERT_TRUE(waitUntil([&] { return app.caption() == "Connect  with Phone One And service is HF"; }));
    app.idle();
}

// No events are fired by hand here: the simulated phone answers the dialog's own calls, so
// dialling, talking and hanging up follow from the clicks.
TEST(VantorelHandFreeLive, ACallDialledAndHungUp)
{
    Device device;
    device.world = vts::kLiveWorld;
    Vantorel app(device);
    connectLivePhone(app);
    // This button is enabled only once hands-free is connected, so the helper has to run first.
    app.click(1004);
    std::string hf = app.waitForWindow(vts::kHandFreeTemplate);
    ASSERT_FALSE(hf.empty());
    app.clearAudio();
    // The keys 0, 8, 0 and 0, which give the "0800" checked below.
    for (int id : { 1020, 1018, 1020, 1020 })
        app.clickIn(hf, id);
    app.clickIn(hf, kDail);
    ASSERT_TRUE(waitUntil([&] { return app.lineTextsOf(hf, kStatus) == std::vector<std::string> { "On Talking..." }; }));
    EXPECT_EQ(app.textOf(hf, kNumber), "0800");
    // Polled separately, because the audio may come up later than the status line.
    ASSERT_TRUE(waitUntil([&] { return audioMessages(app) == std::vector<unsigned long> { 1069 }; }));
    app.clickIn(hf, 1025);
    // The log was not cleared in between, so this proves one switch on followed by one switch off,
    // with no repeats.
    ASSERT_TRUE(waitUntil([&] { return audioMessages(app) == std::vector<unsigned long> { 1069, 1070 }; }));
    app.idle();
    EXPECT_EQ(app.lineTextsOf(hf, kStatus), std::vector<std::string> { "HangUp" });
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.quit(), 0);
}

// The dialog is opened by the call itself, not by a click on the main dialog's button.
TEST(VantorelHandFreeLive, AnIncomingCallOpensTheDialogWithItsNumber)
{
    Device device;
    device.world = vts::kLiveWorld;
    Vantorel app(device);
    connectLivePhone(app);
    app.simOk("ring 0123456");
    std::string hf = app.waitForWindow(vts::kHandFreeTemplate);
    ASSERT_FALSE(hf.empty());
    // The number comes with an event of its own after the one that opened the dialog, so it may
    // not be there yet when the window appears.
    ASSERT_TRUE(waitUntil([&] { return app.textOf(hf, kNumber) == "0123456"; }));
    // Anything logged while the phone was ringing is dropped, so that the 1069 below must come
    // from answering.
    app.clearAudio();
    app.clickIn(hf, 1026);
    ASSERT_TRUE(waitUntil([&] { return app.lineTextsOf(hf, kStatus) == std::vector<std::string> { "On Talking..." }; }));
    ASSERT_TRUE(waitUntil([&] { return audioMessages(app) == std::vector<unsigned long> { 1069 }; }));
    // Answering must go on in the dialog that the call opened, not open another one.
    EXPECT_EQ(app.windowCount(vts::kHandFreeTemplate), 1u);
    app.clickIn(hf, 1025);
    // Quit waits for the end of the call, so the program is not closed in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return app.lineTextsOf(hf, kStatus) == std::vector<std::string> { "HangUp" }; }));
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.quit(), 0);
}

} // namespace
