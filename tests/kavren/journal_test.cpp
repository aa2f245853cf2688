// The journal: every call with its decoded arguments, calling thread, order and result,
// and every callback with the library thread it ran on.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "kavren_fixture.h"

namespace {

const BYTE kJournalPhone[6] = { 1, 2, 3, 4, 5, 6 };

// Adds nothing to the base, but the tests count on its SetUp: the reset there leaves the journal
// empty, so a test's first call is the first entry.
class Journal : public kt::KavrenTest {};

TEST_F(Journal, CallsAreListedInOrderWithDecodedArguments)
{
    KAVREN(Init)();
    KAVREN(Connect)(kJournalPhone, KAVREN_SVC_HF);
    KAVREN(HFAP_Dial)("+44 1", 5);
    int count = 0;
    // With a null array the call still reports the count. The journal shows the value on entry,
    // *0, and after the result the value left behind, [count=1].
    KAVREN(GetAllShortCuts)(nullptr, &count);
    KAVREN(SetLocalName)(u"Caf\u00e9");
    auto lines = kt::control().journal();
    // Callbacks from library threads may fall between the calls, so they are left out to keep the
    // indexes below fixed.
    std::vector<std::string> calls;
    for (const auto& line : lines)
        if (!line.callback)
            calls.push_back(line.text);
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[0], "KAVREN_Init() = 0");
    EXPECT_EQ(calls[1], "KAVREN_Connect(addr=06:05:04:03:02:01, service=1) = 0");
    EXPECT_EQ(calls[2], "KAVREN_HFAP_Dial(number=\"+44 1\", length=5) = 0");
    EXPECT_EQ(calls[3], "KAVREN_GetAllShortCuts(devices=null, count=*0) = 0 [count=1]");
    EXPECT_EQ(calls[4], "KAVREN_SetLocalName(name=\"Caf\xC3\xA9\") = 0");
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_LT(lines[i - 1].sequence, lines[i].sequence);
    for (const auto& line : lines) {
        if (!line.callback) {
            EXPECT_EQ(line.thread, GetCurrentThreadId());
        }
    }
}

TEST_F(Journal, EachCallNamesItsThreadAndCallbacksTheirs)
{
    KAVREN(RegisterConnectCallback)(kt::recordConnect);
    DWORD other = 0;
    std::thread([&] {
        other = GetCurrentThreadId();
        KAVREN(IsConnected)(kJournalPhone, KAVREN_SVC_HF);
    }).join();
    // The journal is read right after this, and the callback's line must by then carry its result,
    // the 1 that recordConnect returns; hence the word wait.
    command("fire connect 1 06:05:04:03:02:01 1 wait");
    auto lines = kt::control().journal();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].thread, GetCurrentThreadId());
    EXPECT_EQ(lines[1].name, "KAVREN_IsConnected");
    EXPECT_EQ(lines[1].thread, other);
    EXPECT_TRUE(lines[2].callback);
    EXPECT_EQ(lines[2].text, "callback connect(connected=1, addr=06:05:04:03:02:01, code=1) -> 1");
    auto threads = kt::libraryThreads();
    EXPECT_NE(std::find(threads.begin(), threads.end(), lines[2].thread), threads.end());
}

TEST_F(Journal, ReadSinceASequenceAndClear)
{
    KAVREN(Init)();
    auto first = kt::control().journal();
    ASSERT_EQ(first.size(), 1u);
    KAVREN(UnInit)();
    // Only entries after the given sequence number come back, not the numbered one itself, so Init
    // is gone and UnInit is left.
    auto later = kt::control().journal(first.back().sequence);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].text, "KAVREN_UnInit() = 0");
    command("journal clear");
    EXPECT_TRUE(kt::control().journal().empty());
    KAVREN(GetZURMode)();
    EXPECT_EQ(kt::control().journal().size(), 1u);
}

TEST_F(Journal, ControlCommandsAreNotCalls)
{
    command("state");
    command("threads");
    EXPECT_TRUE(kt::control().journal().empty());
    EXPECT_EQ(kt::control().command("journal since x").rfind("error", 0), 0u);
}

// A reply that grows between the client's calls, as the journal does while the library's
// threads call back: the client asks until all of it fits, and keeps no padding.
int g_growingCalls = 0;
// The counter rises before the length is worked out, so the calls offer 500, 700, 900 and then
// again 900 characters. The return value is the full length, not the copied one, which tells the
// client that its buffer was too small. A size of 0 writes nothing.
int growingReply(const char*, char* reply, int replySize)
{
    std::string text(300 + 200 * static_cast<size_t>(g_growingCalls++ < 3 ? g_growingCalls : 3), 'j');
    if (replySize > 0) {
        size_t copied = std::min(text.size(), static_cast<size_t>(replySize - 1));
        std::memcpy(reply, text.data(), copied);
        reply[copied] = 0;
    }
    return static_cast<int>(text.size());
}

TEST(SimClientReply, AsksAgainUntilAGrowingReplyFits)
{
    g_growingCalls = 0;
    // The client takes the command function as an argument, so this test needs neither the library
    // nor a world.
    kavren::SimClient client(growingReply);
    std::string reply = client.command("journal");
    EXPECT_EQ(reply, std::string(900, 'j'));
    EXPECT_EQ(reply.find('\0'), std::string::npos);
}

} // namespace
