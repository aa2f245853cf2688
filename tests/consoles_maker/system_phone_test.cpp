// Sorvane's phone page and DTMF keypad run for real: the hands-free events it shows, the
// dialer's registered message from another thread, the keys and what reaches the library
// when it dials, answers, hangs up and moves the call's audio.
#include <gtest/gtest.h>

#include <map>

#include "phone_pages.h"

namespace {

using sts::Sorvane;

using Calls = std::vector<std::string>;

constexpr int kStatus = 1008;
constexpr int kNumber = 1009;
constexpr int kDail = 1017;
constexpr int kClear = 1018;
constexpr int kHangUp = 1020;
constexpr int kAnswer = 1033;
constexpr int kDtmf = 1034;
constexpr int kTransfer = 1061;

// The phone page's keys and the character each one adds.
const std::pair<int, char> kPhoneKeys[] = { { 1021, '1' }, { 1022, '2' }, { 1023, '3' }, { 1024, '4' },
    { 1025, '5' }, { 1026, '6' }, { 1027, '7' }, { 1028, '8' }, { 1029, '9' }, { 1030, '0' }, { 1031, '*' },
    { 1032, '#' } };
// The keypad's keys: * and 0 the other way round.
const std::pair<int, char> kDtmfKeys[] = { { 1021, '1' }, { 1022, '2' }, { 1023, '3' }, { 1024, '4' },
    { 1025, '5' }, { 1026, '6' }, { 1027, '7' }, { 1028, '8' }, { 1029, '9' }, { 1030, '*' }, { 1031, '0' },
    { 1032, '#' } };

const std::string kStars = "*************************";

std::string lastDial(const Sorvane& app, unsigned long mark)
{
    std::string dial = "none";
    for (const auto& call : app.callsSince(mark))
        if (call.rfind("KAVREN_HFAP_Dial(", 0) == 0)
            dial = call;
    return dial;
}

TEST(SorvanePhonePage, TheTemplateAndTheCallbackEachOpeningRegisters)
{
    Sorvane app;
    sts::start(app);
    for (int opening = 0; opening < 2; ++opening) {
        unsigned long mark = app.journalMark();
        app.click(1012);
        std::string phone = app.waitForPage(sts::kPhonePage);
        ASSERT_FALSE(phone.empty());
        EXPECT_EQ(app.callsSince(mark), Calls { "KAVREN_HFAP_RegisterCallback(reserved=0, callback=set)" });
        EXPECT_EQ(app.captionOf(phone), "Phone");
        auto controls = app.controlsOf(phone);
        const std::map<int, std::string> captions = { { 1017, "Dail" }, { 1061, "Transfer" }, { 1020, "Hang Up" },
            { 1033, "Answer" }, { 1018, "Clear" }, { 1034, "DTMF" }, { 1019, "PhoneBook" }, { 1071, "Callog" } };
        for (const auto& [id, caption] : captions)
            EXPECT_EQ(controls[id]["text"].asString(), caption) << id;
        for (const auto& [id, key] : kPhoneKeys)
            EXPECT_EQ(controls[id]["text"].asString(), std::string(1, key)) << id;
        EXPECT_EQ(controls[kNumber]["text"].asString(), "");
        EXPECT_EQ(controls[kStatus]["lines"].size(), 0u);
        app.close(phone);
        EXPECT_TRUE(app.waitForWindowGone(sts::kPhonePage));
    }
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct EventCase {
    const char* what;
    std::string fire;                // after "fire hf "
    std::vector<std::string> status; // the status list afterwards
    std::string number;              // the number edit afterwards
    std::string debug;               // what the event writes to the debug channel
};

const std::vector<std::string> kBefore = { "HangUp" };
const std::vector<std::string> kTalking = { "On Talking..." };
const char* const kKeyed = "42";

std::string msgId(int event)
{
    return kStars + "nMsgId:" + std::to_string(event);
}

TEST(SorvanePhonePage, EveryHandsFreeEventAgainstTheStatusTheNumberAndTheDebugChannel)
{
    const EventCase cases[] = {
        { "AudioUp", "3", kBefore, kKeyed, msgId(3) + "KAVREN_HFP_EV_AUDIO_CONN_ESTABLISHED_IND" },
        { "AudioDown", "4", kBefore, kKeyed, msgId(4) + "VESKA_HFP_EV_AUDIO_CONN_RELEASED_IND" },
        { "HangUp", "5", { "HangUp" }, kKeyed, msgId(5) },
        { "Talking", "6", { "On Talking..." }, kKeyed, msgId(6) },
        { "Dialing", "7", { "dailing..." }, kKeyed, msgId(7) },
        { "Incoming", "8", { "Incoming..." }, kKeyed, msgId(8) },
        { "NumberA", "10 text 555", kBefore, "555", msgId(10) },
        { "NumberB", "11 text \"+44 20\"", kBefore, "+44 20", msgId(11) },
        { "Utf8Number", "10 text \"\xEF\xBC\x94\xEF\xBC\x95\"", kBefore, "\xEF\xBC\x94\xEF\xBC\x95", msgId(10) },
        { "NumberWithoutParameter", "10 none", kBefore, "", msgId(10) },
        { "NumberOf254", "10 text " + std::string(254, '9'), kBefore, std::string(254, '9'), msgId(10) },
        // Longer numbers are refused whole, never cut into another number.
        { "NumberOf255IsRefused", "10 text " + std::string(255, '9'), kBefore, "", msgId(10) },
        { "NumberOf300IsRefused", "11 text " + std::string(300, '9'), kBefore, "", msgId(11) },
        { "Code9", "9", kBefore, kKeyed, msgId(9) },
        { "Code12", "12", kBefore, kKeyed, msgId(12) },
        { "Signal", "17 byte 4", kBefore, kKeyed, msgId(17) },
        { "Roaming", "19", kBefore, kKeyed, msgId(19) },
        { "NewCall", "23 text 0123", kBefore, kKeyed, msgId(23) },
        { "Code1000", "1000", kBefore, kKeyed, msgId(1000) },
    };
    Sorvane app;
    std::string phone = sts::openPhone(app);
    ASSERT_FALSE(phone.empty());
    // The library frees each parameter as soon as its callback returns.
    app.simOk("switch hf-param die");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.clickIn(phone, kClear);
        app.clickIn(phone, 1024);
        app.clickIn(phone, 1022);
        // A status line to be replaced (another one when the case is that status).
        app.simOk(c.fire == "5" ? "fire hf 6 wait" : "fire hf 5 wait");
        app.idle();
        size_t debugBefore = sts::debugText(app).size();

        app.simOk("fire hf " + c.fire + " wait");
        app.idle();
        EXPECT_EQ(app.lineTextsOf(phone, kStatus), c.status);
        EXPECT_EQ(app.textOf(phone, kNumber), c.number);
        std::string debug = sts::debugText(app);
        // The line before ends without a line end: this event's text runs on from it.
        ASSERT_GE(debug.size(), debugBefore);
        std::string written = debug.substr(debugBefore);
        EXPECT_EQ(written.rfind(c.debug, 0), 0u) << written;
        EXPECT_EQ(written.find(kStars, 1), std::string::npos) << "one event, one line: " << written;
        EXPECT_TRUE(app.boxes().empty());
    }
    // The main page saw none of them.
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvanePhonePage, KeysClearAndDailWithTheEditsText)
{
    Sorvane app;
    std::string phone = sts::openPhone(app);
    ASSERT_FALSE(phone.empty());
    std::string all;
    for (const auto& [id, key] : kPhoneKeys) {
        app.clickIn(phone, id);
        all += key;
        EXPECT_EQ(app.textOf(phone, kNumber), all) << id;
    }
    unsigned long mark = app.journalMark();
    app.clickIn(phone, kDail);
    EXPECT_EQ(lastDial(app, mark), "KAVREN_HFAP_Dial(number=\"1234567890*#\", length=12)");

    app.clickIn(phone, kClear);
    EXPECT_EQ(app.textOf(phone, kNumber), "");
    for (int id : { 1021, 1022, 1032 })
        app.clickIn(phone, id);
    EXPECT_EQ(app.textOf(phone, kNumber), "12#");
    app.clickIn(phone, kClear);
    EXPECT_EQ(app.textOf(phone, kNumber), "");

    // An incoming number replaces the edit; the next key goes on from the keyed number.
    app.clickIn(phone, 1021);
    app.clickIn(phone, 1022);
    app.simOk("fire hf 10 text 555 wait");
    app.idle();
    EXPECT_EQ(app.textOf(phone, kNumber), "555");
    mark = app.journalMark();
    app.clickIn(phone, kDail);
    EXPECT_EQ(lastDial(app, mark), "KAVREN_HFAP_Dial(number=\"555\", length=3)");
    app.clickIn(phone, 1023);
    EXPECT_EQ(app.textOf(phone, kNumber), "123");

    // An empty edit dials an empty number; results are not read.
    app.clickIn(phone, kClear);
    app.simOk("result HFAP_Dial 10");
    mark = app.journalMark();
    app.clickIn(phone, kDail);
    EXPECT_EQ(lastDial(app, mark), "KAVREN_HFAP_Dial(number=\"\", length=0)");
    EXPECT_TRUE(app.boxes().empty());
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct DialCase {
    const char* what;
    std::string typed;
    std::string shown;   // the edit afterwards
    std::string dialled; // the journal's call
};

void PrintTo(const DialCase& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneDail : public ::testing::TestWithParam<DialCase> {};

TEST_P(SorvaneDail, SendsTheAnsiBytesAndTheirLength)
{
    Sorvane app;
    std::string phone = sts::openPhone(app);
    ASSERT_FALSE(phone.empty());
    app.typeIn(phone, kNumber, GetParam().typed);
    EXPECT_EQ(app.textOf(phone, kNumber), GetParam().shown);
    unsigned long mark = app.journalMark();
    app.clickIn(phone, kDail);
    EXPECT_EQ(lastDial(app, mark), GetParam().dialled);
    EXPECT_TRUE(app.boxes().empty());
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SorvaneDail,
    ::testing::Values(DialCase { "Digits", "0123456789", "0123456789", "KAVREN_HFAP_Dial(number=\"0123456789\", length=10)" },
        // Code page 1252: one byte each.
        DialCase { "AnsiBytes", "Caf\xC3\xA9", "Caf\xC3\xA9", "KAVREN_HFAP_Dial(number=\"Caf\xC3\xA9\", length=4)" },
        DialCase { "NotInTheCodePage", "12\xE4\xB8\xAD", "12\xE4\xB8\xAD", "KAVREN_HFAP_Dial(number=\"12?\", length=3)" },
        DialCase { "Longest", std::string(254, '8'), std::string(254, '8'),
            "KAVREN_HFAP_Dial(number=\"" + std::string(254, '8') + "\", length=254)" },
        // The edit takes no more than the library's dial buffer holds.
        DialCase { "TypingStopsAtTheLimit", std::string(300, '8'), std::string(254, '8'),
            "KAVREN_HFAP_Dial(number=\"" + std::string(254, '8') + "\", length=254)" }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SorvanePhonePage, KeysStopAtTheLimitAndALongerIncomingNumberIsNotDialled)
{
    Sorvane app;
    std::string phone = sts::openPhone(app);
    ASSERT_FALSE(phone.empty());
    for (int i = 0; i < 256; ++i)
        app.post(phone, 1021);
    app.idle();
    EXPECT_EQ(app.textOf(phone, kNumber), std::string(254, '1'));
    unsigned long mark = app.journalMark();
    app.clickIn(phone, kDail);
    EXPECT_EQ(lastDial(app, mark), "KAVREN_HFAP_Dial(number=\"" + std::string(254, '1') + "\", length=254)");
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct TransferCase {
    const char* what;
    int audioStatus;
    int result;
    Calls calls;
    std::string box;
};

TEST(SorvanePhonePage, TransferMovesTheAudioByItsStatusAndReportsAFailure)
{
    const TransferCase cases[] = {
        { "OnThePhoneComesHere", 0, 0, { "KAVREN_HFAP_GetAudioStatus()", "KAVREN_HFAP_Transfer()" }, "" },
        { "HereGoesBack", 1, 0, { "KAVREN_HFAP_GetAudioStatus()", "KAVREN_HFAP_TransferBack()" }, "" },
        { "AnyNonzeroGoesBack", 7, 0, { "KAVREN_HFAP_GetAudioStatus()", "KAVREN_HFAP_TransferBack()" }, "" },
        { "TransferFails", 0, 1, { "KAVREN_HFAP_GetAudioStatus()", "KAVREN_HFAP_Transfer()" }, "Trans Fail" },
        { "TransferBackFails", 1, 11, { "KAVREN_HFAP_GetAudioStatus()", "KAVREN_HFAP_TransferBack()" }, "Trans Fail" },
    };
    Sorvane app;
    std::string phone = sts::openPhone(app);
    ASSERT_FALSE(phone.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.simOk("result HFAP_GetAudioStatus " + std::to_string(c.audioStatus));
        app.simOk("result HFAP_Transfer " + std::to_string(c.result));
        app.simOk("result HFAP_TransferBack " + std::to_string(c.result));
        unsigned long mark = app.journalMark();
        app.clickIn(phone, kTransfer);
        EXPECT_EQ(app.callsSince(mark), c.calls);
        sts::Box box = sts::answerOnlyBox(app);
        EXPECT_EQ(box.text, c.box);
        if (!c.box.empty()) {
            EXPECT_EQ(box.caption, "Sorvane");
            EXPECT_EQ(box.owner, phone);
        }
    }
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvanePhonePage, AnswerAndHangUpIgnoreTheirResults)
{
    Sorvane app;
    std::string phone = sts::openPhone(app);
    ASSERT_FALSE(phone.empty());
    for (int result : { 0, 1 }) {
        app.simOk("result HFAP_AnswerCall " + std::to_string(result));
        app.simOk("result HFAP_CancelCall " + std::to_string(result));
        unsigned long mark = app.journalMark();
        app.clickIn(phone, kAnswer);
        app.clickIn(phone, kHangUp);
        EXPECT_EQ(app.callsSince(mark), (Calls { "KAVREN_HFAP_AnswerCall()", "KAVREN_HFAP_CancelCall()" }));
        EXPECT_TRUE(app.boxes().empty());
    }
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct DialerCase {
    const char* what;
    std::string post; // after "peer dialer post "
    std::vector<std::string> status;
    std::string number;
};

TEST(SorvanePhonePage, TheDialersMessageFromAnotherThreadSetsOnlyTheCallState)
{
    const DialerCase cases[] = {
        { "HangUp", "5 0", { "HangUp" }, kKeyed },
        { "Talking", "6 0", { "On Talking..." }, kKeyed },
        { "Dialing", "7 0", { "dailing..." }, kKeyed },
        { "Incoming", "8 0x1234", { "Incoming..." }, kKeyed },
        // Numbers come from the library only: lParam is never read, whatever it holds.
        { "NumberAWithGarbage", "10 0x1234", kTalking, kKeyed },
        { "NumberBWithGarbage", "11 -1", kTalking, kKeyed },
        { "NumberANull", "10 0", kTalking, kKeyed },
        { "AudioUp", "3 0", kTalking, kKeyed },
        { "Code9", "9 0", kTalking, kKeyed },
        { "Code4294967295", "4294967295 0", kTalking, kKeyed },
    };
    Sorvane app;
    std::string phone = sts::openPhone(app);
    ASSERT_FALSE(phone.empty());
    for (bool broadcast : { true, false }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (broadcast ? " broadcast" : " to the page"));
            app.clickIn(phone, kClear);
            app.clickIn(phone, 1024);
            app.clickIn(phone, 1022);
            // A status line to be replaced.
            app.must({ "peer", "dialer", "post", "6", "0", phone });
            app.idle();
            ASSERT_EQ(app.lineTextsOf(phone, kStatus), std::vector<std::string> { "On Talking..." });
            size_t debugBefore = sts::debugText(app).size();
            std::vector<std::string> args = { "peer", "dialer", "post" };
            size_t space = c.post.find(' ');
            args.push_back(c.post.substr(0, space));
            args.push_back(c.post.substr(space + 1));
            if (!broadcast)
                args.push_back(phone);
            std::vector<sts::Json> reply = app.must(args);
            ASSERT_EQ(reply.size(), 1u);
            EXPECT_TRUE(reply[0]["posted"].asBool());
            app.idle();
            EXPECT_EQ(app.lineTextsOf(phone, kStatus), c.status);
            EXPECT_EQ(app.textOf(phone, kNumber), c.number);
            EXPECT_EQ(sts::debugText(app).size(), debugBefore) << "the dialer's message writes no debug line";
            EXPECT_TRUE(app.boxes().empty());
        }
    }
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvanePhonePage, EventsWithoutAnOpenPageAreDropped)
{
    Sorvane app;
    std::string phone = sts::openPhone(app);
    ASSERT_FALSE(phone.empty());
    app.close(phone);
    ASSERT_TRUE(app.waitForWindowGone(sts::kPhonePage));
    size_t debugBefore = sts::debugText(app).size();
    for (const char* fire : { "fire hf 8 wait", "fire hf 10 text 555 wait", "fire hf 3 wait" })
        app.simOk(fire);
    app.idle();
    EXPECT_EQ(sts::debugText(app).find(kStars, debugBefore), std::string::npos);
    EXPECT_EQ(app.windows().size(), 1u);
    EXPECT_TRUE(app.boxes().empty());

    // A page opened again shows only what comes from then on.
    app.click(1012);
    phone = app.waitForPage(sts::kPhonePage);
    ASSERT_FALSE(phone.empty());
    app.idle();
    EXPECT_TRUE(app.lineTextsOf(phone, kStatus).empty());
    EXPECT_EQ(app.textOf(phone, kNumber), "");
    app.simOk("fire hf 7 wait");
    app.idle();
    EXPECT_EQ(app.lineTextsOf(phone, kStatus), std::vector<std::string> { "dailing..." });
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvanePhonePage, ClosingWhileTheLibraryCallsBackTouchesNoPage)
{
    Sorvane app;
    sts::start(app);
    for (int round = 0; round < 5; ++round) {
        app.click(1012);
        std::string phone = app.waitForPage(sts::kPhonePage);
        ASSERT_FALSE(phone.empty());
        // Events that are still on their way while the page closes.
        for (int i = 0; i < 20; ++i)
            app.simOk(i % 2 ? "fire hf 10 text 0123" : "fire hf 6");
        app.close(phone);
        ASSERT_TRUE(app.waitForWindowGone(sts::kPhonePage));
    }
    app.simOk("fire hf 5 wait");
    app.idle();
    EXPECT_EQ(app.windows().size(), 1u);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneDtmfKeypad, EachKeySendsItsCharacterAndShowsOnlyIt)
{
    Sorvane app;
    std::string phone = sts::openPhone(app);
    ASSERT_FALSE(phone.empty());
    std::string keypad = sts::openFromPhone(app, phone, kDtmf, sts::kDtmfPage);
    ASSERT_FALSE(keypad.empty());
    EXPECT_EQ(app.captionOf(keypad), "DTMF");
    auto controls = app.controlsOf(keypad);
    for (const auto& [id, key] : kDtmfKeys)
        EXPECT_EQ(controls[id]["text"].asString(), std::string(1, key)) << id;
    // Results are not read.
    app.simOk("result HFAP_TransmitDTMFCode 1");
    for (const auto& [id, key] : kDtmfKeys) {
        unsigned long mark = app.journalMark();
        app.clickIn(keypad, id);
        EXPECT_EQ(app.callsSince(mark), Calls { std::string("KAVREN_HFAP_TransmitDTMFCode(code=\"") + key + "\")" });
        EXPECT_EQ(app.textOf(keypad, 1009), std::string(1, key));
    }
    app.clickIn(keypad, 1025);
    app.clickIn(keypad, 1026);
    EXPECT_EQ(app.textOf(keypad, 1009), "6");
    EXPECT_TRUE(app.boxes().empty());
    // The phone page's number is its own.
    EXPECT_EQ(app.textOf(phone, kNumber), "");
    app.close(keypad);
    EXPECT_TRUE(app.waitForWindowGone(sts::kDtmfPage));
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

} // namespace
