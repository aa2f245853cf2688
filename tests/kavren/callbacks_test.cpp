// Every callback the library makes runs on one of its own threads, never the caller's,
// with the arguments it was fired with; "wait" returns after the callback has returned.
#include <algorithm>

#include "kavren_fixture.h"

namespace {

// One callback and the way to fire it. The callback is registered by a plain function pointer, so
// the lambdas in the table cannot capture anything.
struct FireCase {
    const char* name;
    void (*registerCallback)();
    const char* fire; // control command, without " wait"
    const char* kind; // what the recorder calls it
    // Compared from the front, value by value. A row may list fewer values than the recorder
    // keeps, which leaves the rest unchecked.
    std::vector<long long> values;
    const char* text;
    // Callbacks that return a value are answered with that value, those that return nothing with
    // "done".
    const char* returned; // "ok returned ..."
};

// GoogleTest finds this by argument lookup and prints the name; otherwise it would dump the bytes
// of the structure in its messages.
void PrintTo(const FireCase& c, std::ostream* os)
{
    *os << c.name;
}

// For hands-free events the second recorded value is the parameter's address. That is why
// "hf_number" and "hf_signal" list the event alone, while "hf_plain", which has no parameter, can
// expect a 0 there.
const FireCase kFires[] = {
    { "connect", [] { KAVREN(RegisterConnectCallback)(kt::recordConnect); }, "fire connect 1 06:05:04:03:02:01 1",
        "connect", { 1, 1 }, "06:05:04:03:02:01", "ok returned 1" },
    { "connect_null_address", [] { KAVREN(RegisterConnectCallback)(kt::recordConnect); }, "fire connect 1 null 7",
        "connect", { 1, 7 }, "null", "ok returned 1" },
    { "pair", [] { KAVREN(RegisterPairCallback)(kt::recordPair); }, "fire pair 0 0A:0B:0C:0D:0E:0F", "pair", { 0 },
        "0A:0B:0C:0D:0E:0F", "ok returned 1" },
    { "discovery",
        [] {
            // Discovery has no separate register call: starting one hands over the callback.
            // Scripted mode is set before the discovery starts.
            kt::control().command("mode scripted");
            KAVREN(Init)();
            KAVREN(DeviceDiscovery)(kt::recordDiscovery);
        },
        "fire discovery 0 01:02:03:04:05:06 \"Some Name\"", "discovery", { 0 }, "01:02:03:04:05:06 Some Name",
        "ok returned 0" },
    { "hf_number", [] { KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree); }, "fire hf 10 text \"+44 20 7946\"",
        "hf", { 10 }, "+44 20 7946", "ok returned 1" },
    { "hf_signal", [] { KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree); }, "fire hf 17 byte 4", "hf", { 17 },
        "4", "ok returned 1" },
    { "hf_plain", [] { KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree); }, "fire hf 5", "hf", { 5, 0 }, "",
        "ok returned 1" },
    { "pim", [] { KAVREN(PIMRegisterCallback)(kt::recordPim); }, "fire pim 11", "pim", { 11 }, "", "ok returned done" },
    { "passthrough", [] { KAVREN(RegPassThrCmdCbk)(kt::recordPassThrough); }, "fire passthrough 0x44 1",
        "passthrough", { 0x44, 1 }, "", "ok returned 1" },
    { "transfer", [] { KAVREN(FTPRegisterStatusCallback)(kt::recordTransfer); }, "fire transfer 1 0 0 1000 0",
        "transfer", { 1, 0, 0, 1000, 0 }, "", "ok returned done" },
    { "listing",
        [] {
            KAVREN(Init)();
            kt::control().command("mode scripted");
            KAVREN(FTPGetRemoteFileList)(nullptr, kt::recordListing, 0);
        },
        "fire listing 16 Pictures", "listing", { 16, 0 }, "Pictures", "ok returned 1" },
    { "listing_end",
        [] {
            // Scripted mode is enough for the call to take the callback here, with no Init(). The
            // null name marks the end of a listing, which the recorder notes as -1 and "(end)".
            kt::control().command("mode scripted");
            KAVREN(FTPGetRemoteFileList)(nullptr, kt::recordListing, 0);
        },
        "fire listing null", "listing", { -1 }, "(end)", "ok returned 1" },
    { "received", [] { KAVREN(FTPRegisterDealReceiveFileCB)(kt::recordReceived); }, "fire received \\Inbox\\a.vcf",
        "received", {}, "\\Inbox\\a.vcf", "ok returned done" },
    { "mute", [] { KAVREN(RegisterMuteFunc)(kt::recordMute); }, "fire mute 1", "mute", { 1 }, "", "ok returned done" },
    { "phone_support", [] { KAVREN(PIMRegPhoneSurpportOrNotCB)(kt::recordPhoneSupport); }, "fire phone-support 0",
        "phone-support", { 0 }, "", "ok returned done" },
};

// WithParamInterface adds the parameter to a fixture that is already a test class; TestWithParam
// would bring in a second test base.
class Fire : public kt::KavrenTest, public ::testing::WithParamInterface<FireCase> {};

TEST_P(Fire, RunsOnALibraryThreadWithItsArguments)
{
    const FireCase& c = GetParam();
    // Must come first, as firing a callback nobody registered is answered with an error.
    c.registerCallback();
    // With " wait" the answer comes after the callback has returned, so the events can be read at
    // once, without waiting for them.
    EXPECT_EQ(kt::control().command(std::string(c.fire) + " wait"), c.returned);
    auto events = kt::Recorder::instance().events(c.kind);
    ASSERT_EQ(events.size(), 1u);
    const kt::Event& e = events[0];
    // at() throws when the recorder has fewer values than the row, where plain indexing would read
    // past the end. An empty list, as for "received", checks no values.
    for (size_t i = 0; i < c.values.size(); ++i)
        EXPECT_EQ(e.values.at(i), c.values[i]) << "value " << i;
    EXPECT_EQ(e.text, c.text);
    EXPECT_NE(e.thread, GetCurrentThreadId());
    auto threads = kt::libraryThreads();
    // Being on another thread is not enough: it has to be one that the library lists as its own.
    EXPECT_NE(std::find(threads.begin(), threads.end(), e.thread), threads.end()) << "not a library thread";
    // The journal has the callback, on that thread.
    auto journal = kt::control().journal();
    // The registration and setup calls are in the journal as well, so the first entry marked as a
    // callback is picked out.
    auto entry = std::find_if(journal.begin(), journal.end(), [](const auto& l) { return l.callback; });
    ASSERT_NE(entry, journal.end());
    EXPECT_EQ(entry->thread, e.thread);
}

INSTANTIATE_TEST_SUITE_P(Callbacks, Fire, ::testing::ValuesIn(kFires),
    [](const ::testing::TestParamInfo<FireCase>& info) { return std::string(info.param.name); });

class Firing : public kt::KavrenTest {};

TEST_F(Firing, WithoutWaitTheCommandReturnsAndTheCallbackComesLater)
{
    KAVREN(PIMRegisterCallback)(kt::recordPim);
    EXPECT_EQ(kt::control().command("fire pim 1"), "ok queued");
    // "ok queued" says nothing about the callback having run, so the test has to wait for the
    // event itself.
    EXPECT_TRUE(kt::Recorder::instance().waitForEvents("pim", 1));
}

TEST_F(Firing, NothingRegisteredIsReported)
{
    EXPECT_EQ(kt::control().command("fire connect 1 06:05:04:03:02:01 1 wait"), "error no connect callback is registered");
    EXPECT_EQ(kt::control().command("fire discovery 1"), "error no discovery has been started");
    // rfind() from position 0 can match at the start alone, so this is a prefix test. No connect
    // callback is registered here either, yet the complaint is about the command: the bad address
    // is found before the registration is looked at.
    EXPECT_EQ(kt::control().command("fire connect 1 nonsense 1").rfind("error fire connect", 0), 0u);
    EXPECT_EQ(kt::control().command("fire teleport").rfind("error unknown callback", 0), 0u);
}

TEST_F(Firing, ARegistrationReplacesThePreviousOne)
{
    KAVREN(RegisterConnectCallback)(kt::recordConnect);
    // Registering null takes the callback away and leaves nothing behind, so the earlier recorder
    // must not see the event.
    KAVREN(RegisterConnectCallback)(nullptr);
    EXPECT_EQ(kt::control().command("fire connect 0 null 1 wait"), "error no connect callback is registered");
    EXPECT_TRUE(kt::Recorder::instance().events().empty());
}

TEST_F(Firing, StateListsTheRegisteredCallbacksInItsOwnOrder)
{
    // The callbacks are registered in an order unlike the expected one, so a list that merely
    // followed registration would fail.
    kt::control().command("mode scripted");
    KAVREN(Init)();
    KAVREN(FTPGetRemoteFileList)(nullptr, kt::recordListing, 0);
    KAVREN(RegisterMuteFunc)(kt::recordMute);
    KAVREN(RegisterConnectCallback)(kt::recordConnect);
    KAVREN(DeviceDiscovery)(kt::recordDiscovery);
    KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree);
    KAVREN(FTPRegisterDealReceiveFileCB)(kt::recordReceived);
    std::string state = kt::control().command("state");
    std::vector<std::string> listed;
    // "\ncallback " has 10 characters. In "\ncallback hf\n" found at 0, the name starts at 10 and
    // the next line feed is at 12, so its length is 12 - 0 - 10 = 2. If the last line has no line
    // feed, substr() stops at the end of the text.
    for (size_t at = state.find("\ncallback "); at != std::string::npos; at = state.find("\ncallback ", at + 1))
        listed.push_back(state.substr(at + 10, state.find('\n', at + 1) - at - 10));
    EXPECT_EQ(listed, (std::vector<std::string> { "connect", "hf", "received", "mute", "discovery", "listing" }));
}

TEST_F(Firing, EventsOfOneKindKeepTheirOrder)
{
    KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree);
    // Fired without " wait", so that several events can be queued at once. The numbers are out of
    // order on purpose: a queue that sorted them would be noticed.
    for (int event : { 7, 10, 6, 3, 5 })
        command("fire hf " + std::to_string(event) + (event == 10 ? " text 123" : ""));
    // All five must be in before the order is compared, or the list could be short.
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("hf", 5));
    std::vector<long long> seen;
    for (const auto& e : kt::Recorder::instance().events("hf"))
        seen.push_back(e.values[0]);
    EXPECT_EQ(seen, (std::vector<long long> { 7, 10, 6, 3, 5 }));
}

// The parameter of a hands-free event is kept alive after the callback returns by
// default, so a console that reads it later on its own thread reads the text.
TEST_F(Firing, HandsFreeTextOutlivesTheCallbackByDefault)
{
    KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree);
    command("fire hf 21 text \"see you at 8\" wait");
    auto events = kt::Recorder::instance().events("hf");
    ASSERT_EQ(events.size(), 1u);
    // The recorder keeps the parameter's address as a number. It is read here on the test's
    // thread, after the callback has returned.
    const char* text = reinterpret_cast<const char*>(events[0].values[1]);
    EXPECT_STREQ(text, "see you at 8");
}

#if defined(__SANITIZE_ADDRESS__)
#define KAVREN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVREN_TEST_ASAN 1
#endif
#endif

// With the switch "hf-param die" the text dies when the callback returns: a late reader
// is caught by the address sanitizer.
TEST_F(Firing, HandsFreeTextDiesWithTheSwitch)
{
#ifdef KAVREN_TEST_ASAN
    // The process may already have other threads, and a plain fork would copy just the calling
    // one. In this style the child starts the test program afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so the registration, the switch and the event all have
    // to be inside it.
    EXPECT_DEATH(
        {
            KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree);
            kt::control().command("switch hf-param die");
            kt::control().command("fire hf 10 text 0123456789 wait");
            auto events = kt::Recorder::instance().events("hf");
            volatile char first = *reinterpret_cast<const char*>(events.at(0).values[1]);
            (void)first;
        },
        "heap-use-after-free");
#else
    GTEST_SKIP() << "needs the address sanitizer";
#endif
}

} // namespace
