// World mode: the simulator behaves like a live stack over the world file.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "kavren_fixture.h"

namespace {

// The library's texts show an address from its last byte to its first, so 1, 2, 3, 4, 5, 6 appears
// in events as 06:05:04:03:02:01. The speaker's bytes are reversed the same way.
const BYTE kWorldPhone[6] = { 1, 2, 3, 4, 5, 6 };
const BYTE kWorldSpeaker[6] = { 0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A };
// Discovery does not list this address, and pairing with it ends in a failure event.
const BYTE kFarPhone[6] = { 0x22, 0x22, 0x22, 0x22, 0x22, 0x22 };

// Keeps the order of the events, so a test can compare a whole sequence in one assertion.
std::vector<std::string> texts(const std::vector<kt::Event>& events)
{
    std::vector<std::string> out;
    for (const auto& e : events)
        out.push_back(e.text);
    return out;
}

// Reads a file the simulator wrote, by mapping a device path to the host folder "fs" under the
// test root. A missing file gives an empty string, just as an empty file does, so callers check a
// size or compare with content whose size is already known.
std::string hostFile(const std::string& cePath)
{
    std::string relative = cePath;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // The path must start with a backslash. The leading separator is cut off because joining an
    // absolute path would discard the root: "\a\b.jpg" becomes "/a/b.jpg" and then "a/b.jpg". An
    // empty path would make substr throw.
    std::ifstream in(kt::root() / "fs" / relative.substr(1), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Gives each test a running stack with connection events recorded. A test that swaps the world
// with useWorld runs Init again and registers again the callbacks it needs.
class World : public kt::KavrenTest {
protected:
    void SetUp() override
    {
        kt::KavrenTest::SetUp();
        ASSERT_EQ(KAVREN(Init)(), 0);
        KAVREN(RegisterConnectCallback)(kt::recordConnect);
    }

    // Connect returning 0 means just that the request was accepted; the link is reported later
    // from another thread, hence the wait. The wait counts events since the recorder was last
    // cleared, so this helper suits the first connection of a test.
    void connectPhone()
    {
        ASSERT_EQ(KAVREN(Connect)(kWorldPhone, KAVREN_SVC_HF), 0);
        ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 1));
    }
};

TEST_F(World, DiscoveryReportsTheDevicesInSightThenFinished)
{
    ASSERT_EQ(KAVREN(DeviceDiscovery)(kt::recordDiscovery), 0);
    // Three devices and one closing event make four. A device without a name still has the space
    // after its address, which is why the third text ends in one.
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("discovery", 4));
    auto events = kt::Recorder::instance().events("discovery");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(texts(events), (std::vector<std::string> { "06:05:04:03:02:01 Phone One", "0A:0B:0C:0D:0E:0F Speaker",
                                 "11:11:11:11:11:11 ", "00:00:00:00:00:00 " }));
    // The first value is 0 for a device and nonzero for the closing event.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(events[i].values[0], 0);
    EXPECT_NE(events[3].values[0], 0);
    // Callbacks arrive on a thread of the library, not on the caller's, so the tests wait for
    // events instead of reading them right after a call.
    EXPECT_NE(events[0].thread, GetCurrentThreadId());
}

TEST_F(World, DiscoveryNeedsARunningStack)
{
    // SetUp has already started the stack, so it has to be stopped here first.
    ASSERT_EQ(KAVREN(UnInit)(), 0);
    EXPECT_EQ(KAVREN(DeviceDiscovery)(kt::recordDiscovery), KAVREN_ERROR);
}

TEST_F(World, StopDiscoveryStillEndsWithFinished)
{
    // The long discovery time keeps the search running until StopDiscovery is called. The new
    // world needs its own Init.
    kt::useWorld(std::string(kt::kTestWorld) + "\n[timing]\ndiscovery_ms = 5000\n");
    ASSERT_EQ(KAVREN(Init)(), 0);
    ASSERT_EQ(KAVREN(DeviceDiscovery)(kt::recordDiscovery), 0);
    ASSERT_EQ(KAVREN(StopDiscovery)(), 0);
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("discovery", 1));
    auto events = kt::Recorder::instance().events("discovery");
    // The first event is already the closing one, so no device was reported before the stop.
    EXPECT_NE(events[0].values[0], 0);
    // With no search running any more, a second stop is an error.
    EXPECT_EQ(KAVREN(StopDiscovery)(), KAVREN_ERROR);
}

TEST_F(World, ConnectBringsTheConnectionEventAndDisconnectItsDownEvent)
{
    connectPhone();
    auto up = kt::Recorder::instance().events("connect");
    // A connection event carries 1 for up or 0 for down, then the service; its text is the
    // address.
    EXPECT_EQ(up[0].values, (std::vector<long long> { 1, KAVREN_SVC_HF }));
    EXPECT_EQ(up[0].text, "06:05:04:03:02:01");
    EXPECT_NE(up[0].thread, GetCurrentThreadId());
    EXPECT_EQ(KAVREN(IsConnected)(kWorldPhone, KAVREN_SVC_HF), 1);

    ASSERT_EQ(KAVREN(Disconnect)(kWorldPhone, KAVREN_SVC_HF), 0);
    // The recorder was not cleared, so the down event is the second one and is read at index 1.
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 2));
    EXPECT_EQ(kt::Recorder::instance().events("connect")[1].values, (std::vector<long long> { 0, KAVREN_SVC_HF }));
    EXPECT_EQ(KAVREN(IsConnected)(kWorldPhone, KAVREN_SVC_HF), 0);
}

TEST_F(World, ServiceClassesFromTheServiceListConnectToo)
{
    ASSERT_EQ(KAVREN(Connect)(kWorldPhone, 0x1101), 0); // Serial Port class
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 1));
    // The caller passed a service class, but the event names the matching service constant, and
    // IsConnected answers to that constant too.
    EXPECT_EQ(kt::Recorder::instance().events("connect")[0].values[1], KAVREN_SVC_SPP);
    EXPECT_EQ(KAVREN(IsConnected)(kWorldPhone, KAVREN_SVC_SPP), 1);
}

TEST_F(World, UnInitReportsDownForEveryLinkAndRegistrationsSurviveARestart)
{
    connectPhone();
    ASSERT_EQ(KAVREN(Connect)(kWorldPhone, KAVREN_SVC_DUN), 0);
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 2));
    ASSERT_EQ(KAVREN(UnInit)(), 0);
    // Two up events came first, so the two down events bring the total to four and sit at indexes
    // 2 and 3.
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 4));
    auto events = kt::Recorder::instance().events("connect");
    std::vector<long long> downs;
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(events[i].values[0], 0);
        downs.push_back(events[i].values[1]);
    }
    // The order in which the links go down is not part of what is tested, so the services are
    // sorted before the comparison. The expected list must therefore stay in ascending numeric
    // order.
    std::sort(downs.begin(), downs.end());
    EXPECT_EQ(downs, (std::vector<long long> { KAVREN_SVC_HF, KAVREN_SVC_DUN }));
    EXPECT_EQ(KAVREN(IsConnected)(kWorldPhone, KAVREN_SVC_HF), 0);

    // Restarted by someone else, the stack still calls the callback registered before.
    ASSERT_EQ(KAVREN(Init)(), 0);
    ASSERT_EQ(KAVREN(Connect)(kWorldPhone, KAVREN_SVC_HF), 0);
    // The callback is deliberately not registered again: the fifth event can arrive only if the
    // registration from SetUp outlived UnInit and Init.
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 5));
    EXPECT_EQ(kt::Recorder::instance().events("connect")[4].values, (std::vector<long long> { 1, KAVREN_SVC_HF }));
}

TEST_F(World, PairingReportsItsOutcome)
{
    KAVREN(RegisterPairCallback)(kt::recordPair);
    ASSERT_EQ(KAVREN(PairDevice)(kWorldSpeaker), 0);
    // PairDevice also returns 0 for a device that cannot be paired. The return value covers the
    // request, while the event's first value tells the outcome: 1 for the speaker, 0 for this one.
    ASSERT_EQ(KAVREN(PairDevice)(kFarPhone), 0);
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("pair", 2));
    auto events = kt::Recorder::instance().events("pair");
    EXPECT_EQ(events[0].values[0], 1);
    EXPECT_EQ(events[0].text, "0A:0B:0C:0D:0E:0F");
    EXPECT_EQ(events[1].values[0], 0);
    EXPECT_EQ(KAVREN(PairDevice)(kWorldSpeaker), KAVREN_ALREADY_PAIRED);
    int count = 0;
    // A null list asks for the count alone. It is 2 here: one device already paired in the world
    // file plus the speaker. The failed pairing added nothing, and unpairing the speaker brings
    // the count back to 1.
    ASSERT_EQ(KAVREN(GetAllShortCuts)(nullptr, &count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(KAVREN(UnPairDevice)(kWorldSpeaker), 0);
    ASSERT_EQ(KAVREN(GetAllShortCuts)(nullptr, &count), 0);
    EXPECT_EQ(count, 1);
}

TEST_F(World, HandsFreeLinkBringsThePhonesIndicators)
{
    // Registered before the link comes up, because the indicators are sent as part of connecting
    // and the test checks them from the first one on.
    KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree);
    connectPhone();
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("hf", 4));
    auto events = kt::Recorder::instance().events("hf");
    EXPECT_EQ(events[0].values[0], KAVREN_HFP_EV_NETWORK_AVAILABLE_IND);
    EXPECT_EQ(events[1].values[0], KAVREN_HFP_EV_SIGNAL_IND);
    EXPECT_EQ(events[1].text, "4");
    EXPECT_EQ(events[2].values[0], KAVREN_HFP_EV_BATTERY_IND);
    EXPECT_EQ(events[2].text, "2");
    BYTE signal = 0, battery = 0;
    // The polled values must agree with the indicator events, whose texts were "4" and "2".
    EXPECT_EQ(KAVREN(GetSignalBattch)(&signal, &battery), 0);
    EXPECT_EQ(signal, 4);
    EXPECT_EQ(battery, 2);
}

// Reads the link from inside the indicator callback (the call may be held).
int linkCheckingHandsFree(UINT event, LPARAM)
{
    // While "hold IsConnected" is in force this call blocks, which keeps the callback in progress
    // for as long as the test needs.
    int up = KAVREN(IsConnected)(kWorldPhone, KAVREN_SVC_HF);
    // The event number is stored first and the link state second; the test below reads them as
    // values[0] and values[1].
    kt::Recorder::instance().add({ "hf-link", { event, up }, {}, 0 });
    return 1;
}

// Freezes an indicator callback inside IsConnected, resets the simulator meanwhile, and checks
// that the callback still saw the old link as up.
TEST_F(World, ResetLetsACallbackInProgressEndOnTheStateItBeganOn)
{
    // The hold is set before the callback is registered and the phone connected, so the first
    // indicator callback already runs into it.
    command("hold IsConnected");
    KAVREN(HFAP_RegisterCallback)(0, linkCheckingHandsFree);
    connectPhone();
    // Waits until one call is really held; resetting earlier could miss the callback that the test
    // is about.
    ASSERT_TRUE(kt::waitUntil([] { return kt::control().command("held IsConnected") == "ok 1"; }));
    kt::useWorld(kt::kTestWorld);
    // The callback has returned, and saw the link that was up when it began.
    auto seen = kt::Recorder::instance().events("hf-link");
    // There is no wait before this check on purpose: useWorld must not return before the callback
    // in progress has ended, so its record has to be there already.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].values[0], KAVREN_HFP_EV_NETWORK_AVAILABLE_IND);
    for (const auto& e : seen)
        EXPECT_EQ(e.values[1], 1) << "event " << e.values[0];
}

// The call's own events, in the order they came (the link's indicators left out).
std::vector<long long> callEvents()
{
    // Relies on the call events having lower numbers than the network indicator, which is the
    // first of the link's indicators. An event added at or above that number would be left out
    // here.
    std::vector<long long> seen;
    for (const auto& e : kt::Recorder::instance().events("hf"))
        if (e.values[0] < KAVREN_HFP_EV_NETWORK_AVAILABLE_IND)
            seen.push_back(e.values[0]);
    return seen;
}

TEST_F(World, DialBringsDialingTalkingAndHangUp)
{
    KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree);
    connectPhone();
    const char number[] = "+44 1234";
    // The length counts the characters without the terminator: "+44 1234" has 8.
    ASSERT_EQ(KAVREN(HFAP_Dial)(number, 8), 0);
    ASSERT_TRUE(waitUntil([] { return callEvents().size() == 4; }));
    // Event 3 goes with the audio being on the hands-free side and 4 with it leaving: the audio
    // status reads 1 after this sequence and 0 after TransferBack below.
    EXPECT_EQ(callEvents(), (std::vector<long long> { 7, 10, 6, 3 }));
    for (const auto& e : kt::Recorder::instance().events("hf")) {
        if (e.values[0] == KAVREN_HFP_EV_NUMBER_A_IND) {
            EXPECT_EQ(e.text, "+44 1234");
        }
    }
    EXPECT_EQ(KAVREN(HFAP_GetAudioStatus)(), 1);
    // A second call is refused while the first one runs.
    EXPECT_EQ(KAVREN(HFAP_Dial)(number, 8), KAVREN_CALL_ALREADYEXIST);
    EXPECT_EQ(KAVREN(HFAP_TransmitDTMFCode)('5'), 0);

    ASSERT_EQ(KAVREN(HFAP_TransferBack)(), 0);
    EXPECT_EQ(KAVREN(HFAP_GetAudioStatus)(), 0);
    // The audio has already gone back to the phone, so there is nothing left to hand over.
    EXPECT_EQ(KAVREN(HFAP_TransferBack)(), KAVREN_ERROR);
    ASSERT_EQ(KAVREN(HFAP_Transfer)(), 0);
    ASSERT_EQ(KAVREN(HFAP_CancelCall)(), 0);
    ASSERT_TRUE(waitUntil([] { return callEvents().size() == 8; }));
    // The list grows from four events to eight: 4 for TransferBack, 3 for Transfer, then 5 and 4
    // as the cancelled call ends and its audio goes with it.
    EXPECT_EQ(callEvents(), (std::vector<long long> { 7, 10, 6, 3, 4, 3, 5, 4 }));
    EXPECT_EQ(KAVREN(HFAP_CancelCall)(), KAVREN_ERROR);
    EXPECT_EQ(KAVREN(HFAP_GetAudioStatus)(), 0);
    EXPECT_EQ(KAVREN(HFAP_LastNumRedial)(), 0);
    // The redial runs through a full call start again, adding four events to the eight.
    ASSERT_TRUE(waitUntil([] { return callEvents().size() == 12; }));
}

// The journal line of the last KAVREN_HFAP_Dial.
std::string lastDial()
{
    std::string text;
    // The journal is walked to its end, so the last match wins. Callback lines are skipped, and
    // the result is empty when nothing has been dialed.
    for (const auto& line : kt::control().journal())
        if (!line.callback && line.name == "KAVREN_HFAP_Dial")
            text = line.text;
    return text;
}

TEST_F(World, DialTakesAndJournalsNumbersUpToTheContractsLimit)
{
    KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree);
    connectPhone();
    // One dial: the number of digits passed and the return value expected for it.
    struct Case {
        size_t length;
        int result;
    };
    // Accepted numbers reach the link (a call already runs after the first); longer ones
    // are refused before it, and the journal shows what the limit lets it read.
    const Case cases[] = { { 64, 0 }, { 65, KAVREN_CALL_ALREADYEXIST }, { KAVREN_DIAL_MAX_BYTES, KAVREN_CALL_ALREADYEXIST },
                           { KAVREN_DIAL_MAX_BYTES + 1, KAVREN_PARAM_INVALID }, { 1000, KAVREN_PARAM_INVALID } };
    // The order of the cases matters: the 64-digit number must come first, since it starts the
    // call that makes the later acceptable lengths answer KAVREN_CALL_ALREADYEXIST instead of 0.
    for (const auto& c : cases) {
        std::string number(c.length, '7');
        // Puts the length into any failure message, as all cases share the same assertions.
        SCOPED_TRACE(c.length);
        EXPECT_EQ(KAVREN(HFAP_Dial)(number.c_str(), static_cast<int>(c.length)), c.result);
        // The journal shows at most KAVREN_DIAL_MAX_BYTES digits but the length exactly as passed:
        // for the last case that is the limit's worth of sevens followed by length=1000.
        std::string journaled(std::min<size_t>(c.length, KAVREN_DIAL_MAX_BYTES), '7');
        EXPECT_EQ(lastDial(), "KAVREN_HFAP_Dial(number=\"" + journaled + "\", length=" + std::to_string(c.length)
                      + ") = " + std::to_string(c.result));
    }
    // The call's number event carries the whole number.
    auto numbers = [] {
        std::vector<std::string> texts;
        for (const auto& e : kt::Recorder::instance().events("hf"))
            if (e.values[0] == KAVREN_HFP_EV_NUMBER_A_IND)
                texts.push_back(e.text);
        return texts;
    };
    // The number event comes after Dial has returned, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return !numbers().empty(); }));
    // A single entry shows that the refused dials raised no number event of their own.
    EXPECT_EQ(numbers(), std::vector<std::string> { std::string(64, '7') });
}

TEST_F(World, DialReadsNoFurtherThanTheNumbersTerminator)
{
    connectPhone();
    // A length beyond the text: the library reads up to the terminator only.
    const char number[] = "0123";
    EXPECT_EQ(KAVREN(HFAP_Dial)(number, 200), 0);
    // The journal keeps the caller's length of 200 next to the four characters that were read.
    EXPECT_EQ(lastDial(), "KAVREN_HFAP_Dial(number=\"0123\", length=200) = 0");
}

TEST_F(World, BusyLineHangsUp)
{
    std::string world = kt::kTestWorld;
    // Adds a setting below the first "paired = yes" of the world, inside the same section. The 12
    // is the length of the text replaced; if the world no longer contained it, replace would
    // throw.
    world.replace(world.find("paired = yes"), 12, "paired = yes\ndial = busy");
    kt::useWorld(world);
    // The new world starts without the work of SetUp, so the stack is started and both callbacks
    // are registered again before connecting.
    ASSERT_EQ(KAVREN(Init)(), 0);
    KAVREN(RegisterConnectCallback)(kt::recordConnect);
    KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree);
    connectPhone();
    ASSERT_EQ(KAVREN(HFAP_Dial)("123", 3), 0);
    ASSERT_TRUE(waitUntil([] { return callEvents().size() == 3; }));
    // The sequence starts like an answered call with 7 and 10, but goes straight to the end event
    // 5, without the 6 and 3 of a call that is taken.
    EXPECT_EQ(callEvents(), (std::vector<long long> { 7, 10, 5 }));
}

TEST_F(World, IncomingCallRingsAndIsAnswered)
{
    connectPhone();
    KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree);
    command("ring 07700900123");
    // Searches for the number event instead of counting, since the link's indicators may or may
    // not have been recorded: the callback was registered after the link came up.
    ASSERT_TRUE(waitUntil([] {
        for (const auto& e : kt::Recorder::instance().events("hf"))
            if (e.values[0] == KAVREN_HFP_EV_NUMBER_A_IND)
                return e.text == "07700900123";
        return false;
    }));
    EXPECT_EQ(KAVREN(HFAP_AnswerCall)(), 0);
    // The call is already answered, so there is no ringing call to take.
    EXPECT_EQ(KAVREN(HFAP_AnswerCall)(), KAVREN_ERROR);
    EXPECT_EQ(KAVREN(GetCurrentCalls)(), 1);
}

TEST_F(World, ContactsDownloadReportsPhoneListThenContacts)
{
    KAVREN(PIMRegisterCallback)(kt::recordPim);
    ASSERT_EQ(KAVREN(PIMStartUpdateContacts)(nullptr), KAVREN_NO_CONN);
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("pim", 1));
    // A refused download is reported twice, by the return value and by a status event with the
    // same code.
    EXPECT_EQ(kt::Recorder::instance().events("pim")[0].values[0], KAVREN_NO_CONN);
    // Drops the refusal's event so that the statuses of the real download are counted from index
    // 0.
    kt::Recorder::instance().clear();

    connectPhone();
    int count = 0;
    // Being connected is not enough: contacts can be read only after a download has completed.
    EXPECT_EQ(KAVREN(PIMGetContacts)(nullptr, &count), KAVREN_ERROR);
    ASSERT_EQ(KAVREN(PIMStartUpdateContacts)(nullptr), 0);
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("pim", 2));
    auto statuses = kt::Recorder::instance().events("pim");
    EXPECT_EQ(statuses[0].values[0], KAVREN_PIM_PHONELIST_READY);
    EXPECT_EQ(statuses[1].values[0], KAVREN_PIM_CONTACTS_READY);
    ASSERT_EQ(KAVREN(PIMGetContacts)(nullptr, &count), 0);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(KAVREN(GetPhoneList)(nullptr, &count), 0);
    EXPECT_EQ(count, 2);
    WCHAR name[32] = {};
    // Looks the name up by phone number; 32 is the room in the buffer, in characters.
    EXPECT_EQ(KAVREN(PIMGetContactName)(u"444", name, 32), 0);
    EXPECT_EQ(std::u16string(name), u"Bob");

    // A phone book the phone does not have.
    ASSERT_EQ(KAVREN(PIMStartUpdateContacts)(u"Nobody's Phone"), KAVREN_PARAM_INVALID);
    // This is the third status since the clear, after the phone list and the contacts.
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("pim", 3));
    EXPECT_EQ(kt::Recorder::instance().events("pim")[2].values[0], KAVREN_PARAM_INVALID);
}

TEST_F(World, CallLogDownloadOfOneKind)
{
    connectPhone();
    KAVREN(PIMRegisterCallback)(kt::recordPim);
    ASSERT_EQ(KAVREN(PIMStartUpdateCalllogEx)(KAVREN_CALLLOG_MISSED), 0);
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("pim", 1));
    EXPECT_EQ(kt::Recorder::instance().events("pim")[0].values[0], KAVREN_PIM_CALLLOG_READY);
    KAVREN_CALLLOG_ITEM items[3] = {};
    // The count goes in as the room in the array and comes out as the number of entries: 3 becomes
    // 1, as the phone has one missed call.
    int count = 3;
    ASSERT_EQ(KAVREN(PIMGetCalllogs)(items, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::u16string(items[0].number), u"999");
    // The entry has a number but no name, which is given as an empty string.
    EXPECT_EQ(items[0].name[0], 0);
}

TEST_F(World, StoppedDownloadReportsNothing)
{
    // The long download time leaves the transfer running while the second start and the stop are
    // tried.
    kt::useWorld(std::string(kt::kTestWorld) + "\n[timing]\npim_ms = 5000\n");
    ASSERT_EQ(KAVREN(Init)(), 0);
    KAVREN(RegisterConnectCallback)(kt::recordConnect);
    connectPhone();
    KAVREN(PIMRegisterCallback)(kt::recordPim);
    ASSERT_EQ(KAVREN(PIMStartUpdateCalllog)(), 0);
    EXPECT_EQ(KAVREN(PIMStartUpdateCalllog)(), KAVREN_ERROR); // one download at a time
    ASSERT_EQ(KAVREN(PIMStopUpdate)(), 0);
    EXPECT_EQ(KAVREN(PIMStopUpdate)(), KAVREN_ERROR);
    // Unlike a stopped discovery, a stopped download sends no closing event.
    EXPECT_FALSE(kt::Recorder::instance().waitForEvents("pim", 1, 100));
}

TEST_F(World, RemoteControlBringsAudioAndPlayStartsTheStream)
{
    ASSERT_EQ(KAVREN(Connect)(kWorldSpeaker, KAVREN_CLS_AVRCP_TG), 0);
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 1));
    // The connection asked for is remote control, but the event reports the audio service.
    EXPECT_EQ(kt::Recorder::instance().events("connect")[0].values, (std::vector<long long> { 1, KAVREN_SVC_A2DP }));
    EXPECT_EQ(KAVREN(IsConnected)(kWorldSpeaker, KAVREN_CLS_AVRCP_CT), 1);
    ASSERT_EQ(KAVREN(AVRCPPlay)(), 0);
    ASSERT_EQ(KAVREN(AVRCPPause)(), 0);
    // One link event plus stream up from Play and stream down from Pause make three.
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 3));
    auto events = kt::Recorder::instance().events("connect");
    EXPECT_EQ(events[1].values, (std::vector<long long> { 1, KAVREN_SVC_A2DP_STREAM }));
    EXPECT_EQ(events[2].values, (std::vector<long long> { 0, KAVREN_SVC_A2DP_STREAM }));

    // The A2DP page's close: audio source first, then the remote-control target.
    EXPECT_EQ(KAVREN(Disconnect)(kWorldSpeaker, KAVREN_CLS_AUDIO_SOURCE), 0);
    EXPECT_EQ(KAVREN(Disconnect)(kWorldSpeaker, KAVREN_CLS_AVRCP_TG), 0);
    // With both closed, playing finds no connection.
    EXPECT_EQ(KAVREN(AVRCPPlay)(), KAVREN_NO_CONN);
}

TEST_F(World, TheMediaDeviceSendsKeys)
{
    KAVREN(RegPassThrCmdCbk)(kt::recordPassThrough);
    // The reply text must begin with "error"; rfind with position 0 tests the start of the string
    // only.
    EXPECT_EQ(kt::control().command("press play").rfind("error", 0), 0u); // no link yet
    ASSERT_EQ(KAVREN(Connect)(kWorldSpeaker, KAVREN_CLS_AVRCP_TG), 0);
    command("press play");
    // One key press arrives as two events with the same key, first with 1 and then with 0.
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("passthrough", 2));
    auto events = kt::Recorder::instance().events("passthrough");
    EXPECT_EQ(events[0].values, (std::vector<long long> { AVRCP_OP_PLAY, 1 }));
    EXPECT_EQ(events[1].values, (std::vector<long long> { AVRCP_OP_PLAY, 0 }));
}

TEST_F(World, DialUpConnectsThroughThePhone)
{
    WCHAR texts[5][KAVREN_DUN_TEXT_CHARS] = {};
    // Fills five text buffers, which are then passed on to DUNConnect in the same order.
    ASSERT_EQ(KAVREN(DUNGetParams)(4401, texts[0], texts[1], texts[2], texts[3], texts[4]), 0);
    ASSERT_EQ(KAVREN(DUNConnect)(kWorldPhone, texts[0], texts[1], texts[2], texts[3], texts[4]), 0);
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 1));
    // Dial-up uses its own connect call but reports through the ordinary connection callback, and
    // Disconnect closes it like other services.
    EXPECT_EQ(kt::Recorder::instance().events("connect")[0].values, (std::vector<long long> { 1, KAVREN_SVC_DUN }));
    EXPECT_EQ(KAVREN(DUNConnect)(kWorldPhone, texts[0], texts[1], texts[2], texts[3], texts[4]), KAVREN_ALREADY_CONNECTED);
    EXPECT_EQ(KAVREN(Disconnect)(kWorldPhone, KAVREN_SVC_DUN), 0);
    EXPECT_EQ(KAVREN(Disconnect)(kWorldPhone, KAVREN_SVC_DUN), KAVREN_NO_CONN);
}

TEST_F(World, SerialLinkOpensAnEchoingPort)
{
    ASSERT_EQ(KAVREN(Connect)(kWorldPhone, KAVREN_SVC_SPP), 0);
    // The port number returned here is the one in the device name "COM7:" opened next.
    ASSERT_EQ(KAVREN(GetClientPort)(), 7);
    HANDLE port = CreateFileW(u"COM7:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, "ping!", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    char echo[5] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(port, echo, 5, &got, nullptr));
    // The buffer has no terminator, so the string is built from the number of bytes read.
    EXPECT_EQ(std::string(echo, got), "ping!");
    // The port goes with the link.
    ASSERT_EQ(KAVREN(Disconnect)(kWorldPhone, KAVREN_SVC_SPP), 0);
    // The handle is still open, yet writing fails because the link behind it is gone. It still has
    // to be closed, and afterwards the port cannot be opened at all.
    EXPECT_FALSE(WriteFile(port, "x", 1, &written, nullptr));
    CloseHandle(port);
    EXPECT_EQ(CreateFileW(u"COM7:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

class FileTransfer : public World {
protected:
    void SetUp() override
    {
        // Must run first: it starts the stack and registers the callback that the wait below
        // depends on.
        World::SetUp();
        ASSERT_EQ(KAVREN(Connect)(kWorldPhone, KAVREN_SVC_FTP), 0);
        ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 1));
        KAVREN(FTPRegisterStatusCallback)(kt::recordTransfer);
    }

    // Lists a remote folder and returns the names in the order reported, folders marked with a
    // trailing backslash and "(end)" last. It clears the whole recorder, not just the listing
    // events, so counts taken before a call no longer hold. The child and parent modes also move
    // the current remote folder, which later relative names depend on.
    std::vector<std::string> list(const WCHAR* folder, int mode)
    {
        kt::Recorder::instance().clear();
        EXPECT_EQ(KAVREN(FTPGetRemoteFileList)(folder, kt::recordListing, mode), 0);
        std::vector<std::string> names;
        EXPECT_TRUE(waitUntil([&] {
            auto events = kt::Recorder::instance().events("listing");
            // The closing entry carries -1 in place of file attributes; until it arrives the
            // listing is incomplete.
            return !events.empty() && events.back().values[0] == -1;
        }));
        for (const auto& e : kt::Recorder::instance().events("listing"))
            names.push_back(e.text + (e.values[0] == FILE_ATTRIBUTE_DIRECTORY ? "\\" : ""));
        return names;
    }
};

TEST_F(FileTransfer, ListingsWalkTheRemoteTree)
{
    EXPECT_EQ(list(nullptr, KAVREN_FTP_LIST_CURRENT), (std::vector<std::string> { "Music\\", "notes.txt", "Pictures\\", "(end)" }));
    EXPECT_EQ(list(u"Pictures", KAVREN_FTP_LIST_CHILD), (std::vector<std::string> { "a.jpg", "(end)" }));
    WCHAR folder[64] = {};
    ASSERT_EQ(KAVREN(FTPGetRmtDir)(folder, 64), 0);
    EXPECT_EQ(std::u16string(folder), u"\\Pictures");
    // Back at the top, the three entries and the end marker make four.
    EXPECT_EQ(list(nullptr, KAVREN_FTP_LIST_PARENT).size(), 4u);
    // Entering a file is refused and lists nothing.
    EXPECT_EQ(KAVREN(FTPGetRemoteFileList)(u"notes.txt", kt::recordListing, KAVREN_FTP_LIST_CHILD), KAVREN_PARAM_INVALID);
}

TEST_F(FileTransfer, DownloadWritesTheFileAndReportsProgressFromTheLibrary)
{
    // Called for its side effect: it enters Pictures, so that the plain name a.jpg can be found
    // there.
    list(u"Pictures", KAVREN_FTP_LIST_CHILD);
    kt::Recorder::instance().clear();
    ASSERT_EQ(KAVREN(FTPDownLoadFile)(u"a.jpg", u"\\My Flash Disk\\Downloads\\a.jpg"), 0);
    // The file can be checked at once because the download call returns when the transfer has
    // ended.
    EXPECT_EQ(hostFile("\\My Flash Disk\\Downloads\\a.jpg").size(), 1000u);
    auto reports = kt::Recorder::instance().events("transfer");
    ASSERT_EQ(reports.size(), 5u); // the first with the total, then four chunks of 250
    // The values are the first flag, the last flag, a reserved value, the total and the chunk
    // size. The opening report brings the total of 1000 with an empty chunk.
    EXPECT_EQ(reports[0].values, (std::vector<long long> { 1, 0, 0, 1000, 0 }));
    long long done = 0;
    for (size_t i = 1; i < reports.size(); ++i) {
        done += reports[i].values[4];
        // The last flag must be set on the final chunk and on no earlier one.
        EXPECT_EQ(reports[i].values[1], i + 1 == reports.size() ? 1 : 0);
        EXPECT_NE(reports[i].thread, GetCurrentThreadId());
    }
    EXPECT_EQ(done, 1000);
}

TEST_F(FileTransfer, FolderDownloadAndUploadRoundTrip)
{
    ASSERT_EQ(KAVREN(FTPDownLoadDir)(u"Pictures", u"\\My Flash Disk\\Downloads\\Pictures"), 0);
    EXPECT_EQ(hostFile("\\My Flash Disk\\Downloads\\Pictures\\a.jpg").size(), 1000u);
    ASSERT_EQ(KAVREN(FTPNewFolder)(u"Backup"), 0);
    EXPECT_EQ(KAVREN(FTPNewFolder)(u"Backup"), KAVREN_ERROR);
    // Enters the new folder, so that "Copy" is created inside Backup and can be listed from there.
    list(u"Backup", KAVREN_FTP_LIST_CHILD);
    ASSERT_EQ(KAVREN(FTPPutDir)(u"\\My Flash Disk\\Downloads\\Pictures", u"Copy"), 0);
    EXPECT_EQ(list(u"Copy", KAVREN_FTP_LIST_CHILD), (std::vector<std::string> { "a.jpg", "(end)" }));
    ASSERT_EQ(KAVREN(FTPDownLoadFile)(u"a.jpg", u"\\My Flash Disk\\Downloads\\b.jpg"), 0);
    // Compares the file after a trip to the phone and back with the first download, whose size of
    // 1000 was checked above, so two missing files could not pass as equal.
    EXPECT_EQ(hostFile("\\My Flash Disk\\Downloads\\b.jpg"), hostFile("\\My Flash Disk\\Downloads\\Pictures\\a.jpg"));
    EXPECT_EQ(KAVREN(FTPDeleteDir)(u"a.jpg"), KAVREN_ERROR); // a file, not a folder
    EXPECT_EQ(KAVREN(FTPDeleteFile)(u"a.jpg"), 0);
    EXPECT_EQ(list(nullptr, KAVREN_FTP_LIST_CURRENT), (std::vector<std::string> { "(end)" }));
}

TEST_F(FileTransfer, UploadOfAMissingFileFails)
{
    // Here the local source is missing; in the next call it is the remote one. Both give the same
    // error.
    EXPECT_EQ(KAVREN(FTPPutFile)(u"\\My Flash Disk\\none.txt", u"none.txt"), KAVREN_ERROR);
    EXPECT_EQ(KAVREN(FTPDownLoadFile)(u"none.txt", u"\\My Flash Disk\\none.txt"), KAVREN_ERROR);
}

// Starts the library over from the transfer's first report, that is after the
// file-transfer thread took the transfer up, and registers for reports again.
void restartingTransfer(int first, int last, int reserved, int total, int chunk)
{
    // Recorded under the same name as ordinary reports, so the test can count this one together
    // with any that might follow.
    kt::recordTransfer(first, last, reserved, total, chunk);
    if (first) {
        // The reset is requested from inside a callback, so it must complete without waiting for
        // that same callback to return. The reply is stored for the test to check.
        kt::Recorder::instance().add({ "reset", {}, kt::control().command("reset"), 0 });
        // Without a registered callback, a late report would go unnoticed and the test would prove
        // nothing.
        KAVREN(FTPRegisterStatusCallback)(kt::recordTransfer);
    }
}

TEST_F(FileTransfer, NoReportOfATransferTakenUpBeforeAResetComesAfterIt)
{
    list(u"Pictures", KAVREN_FTP_LIST_CHILD);
    kt::Recorder::instance().clear();
    KAVREN(FTPRegisterStatusCallback)(restartingTransfer);
    KAVREN(FTPDownLoadFile)(u"a.jpg", u"\\My Flash Disk\\Downloads\\d.jpg");
    auto resets = kt::Recorder::instance().events("reset");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].text.rfind("ok", 0), 0u) << resets[0].text;
    // The call returns once the transfer has ended: the chunks' reports were due by then.
    auto reports = kt::Recorder::instance().events("transfer");
    // An undisturbed download of this file gives five reports; here just the one that triggered
    // the reset may be present.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].values[0], 1);
}

TEST_F(FileTransfer, CancelStopsARunningTransfer)
{
    // At 10 bytes every 50 ms, the 1000 bytes take 100 chunks or about five seconds, which leaves
    // time to cancel.
    kt::useWorld(std::string(kt::kTestWorld) + "\n[timing]\ntransfer_chunk_ms = 50\ntransfer_chunk_bytes = 10\n");
    ASSERT_EQ(KAVREN(Init)(), 0);
    KAVREN(RegisterConnectCallback)(kt::recordConnect);
    KAVREN(FTPRegisterStatusCallback)(kt::recordTransfer);
    ASSERT_EQ(KAVREN(Connect)(kWorldPhone, KAVREN_SVC_FTP), 0);
    list(u"Pictures", KAVREN_FTP_LIST_CHILD);
    int result = -1;
    // The download blocks its caller, so it runs on a second thread while this one cancels it.
    std::thread transfer([&] { result = KAVREN(FTPDownLoadFile)(u"a.jpg", u"\\My Flash Disk\\Downloads\\c.jpg"); });
    // Cancelling fails until the transfer has been taken up, so it is tried until it succeeds.
    ASSERT_TRUE(waitUntil([] { return KAVREN(FTPCancelTransfer)() == 0; }));
    // The result is written by the other thread and may be read only after the join.
    transfer.join();
    EXPECT_EQ(result, KAVREN_ERROR);
    // A cancelled download must leave no partial file behind.
    EXPECT_FALSE(std::filesystem::exists(kt::root() / "fs" / "My Flash Disk" / "Downloads" / "c.jpg"));
    auto reports = kt::Recorder::instance().events("transfer");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().values[1], 1); // a last report ends it
}

} // namespace
