// The soak driver's reading of the library's journal: which calls are still running and
// which addresses a call carries (not those inside its texts).
#include <gtest/gtest.h>

#include "journal_line.h"

namespace {

using soak::addressesIn;
using soak::JournalLine;
using soak::parseJournalLine;

// One journal line and what the parser must make of it. Where parsed is false the test stops at
// the refusal, so the fields after it are fillers that nothing compares.
struct LineCase {
    const char* what;
    const char* line;
    bool parsed;
    unsigned long sequence;
    long long thread;
    bool callback;
    const char* name;
    bool finished;
    std::vector<std::string> addresses; // in the arguments
};

// gtest finds this overload by argument-dependent lookup and prints the short name for a failed
// case instead of the bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.what;
}

class JournalLineRead : public ::testing::TestWithParam<LineCase> {};

TEST_P(JournalLineRead, GivesTheCallItsStateAndTheAddressesOfItsArguments)
{
    const LineCase& c = GetParam();
    std::optional<JournalLine> line = parseJournalLine(c.line);
    // An assertion that ends the test, unlike the EXPECT lines below: going on with an empty
    // optional would make each line-> undefined.
    ASSERT_EQ(line.has_value(), c.parsed);
    if (!c.parsed)
        return;
    EXPECT_EQ(line->sequence, c.sequence);
    EXPECT_EQ(line->thread, c.thread);
    EXPECT_EQ(line->callback, c.callback);
    EXPECT_EQ(line->name, c.name);
    EXPECT_EQ(line->finished, c.finished);
    // The vectors are compared in order, so two addresses must come back as they stand in the
    // line. The Callback case also fixes the letter case: 0a:0b:0c:0d:0e:0f is expected as
    // 0A:0B:0C:0D:0E:0F.
    EXPECT_EQ(addressesIn(line->arguments), c.addresses);
}

// Thread numbers stand in hexadecimal in the journal, so 0x2a must be read as 42. The lambda at
// the end turns what into the test's name, which gtest wants unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, JournalLineRead,
    ::testing::Values(
        LineCase { "FinishedCall", "12 0x1004 KAVREN_Connect(addr=06:05:04:03:02:01, service=1) = 0", true, 12, 0x1004,
                   false, "Connect", true, { "06:05:04:03:02:01" } },
        LineCase { "HeldCallHasNoResultYet", "7 0x2a KAVREN_UnInit()", true, 7, 0x2a, false, "UnInit", false, {} },
        LineCase { "Callback", "13 0x1010 callback connect(connected=1, addr=0a:0b:0c:0d:0e:0f, code=1) -> 1", true, 13,
                   0x1010, true, "connect", true, { "0A:0B:0C:0D:0E:0F" } },
        LineCase { "NullAddress", "3 0x10 callback pair(succeeded=0, addr=null) -> 1", true, 3, 0x10, true, "pair", true,
                   {} },
        // A text may hold parentheses, quotes and what looks like an address.
        LineCase { "TextsAreNotArguments",
                   "9 0x11 callback discovery(finished=0, addr=11:11:11:11:11:11, name=\"a) = \\\"x addr=22:22:22:22:22:22\") -> 0",
                   true, 9, 0x11, true, "discovery", true, { "11:11:11:11:11:11" } },
        LineCase { "OutputsFollowTheResult",
                   "20 0x1004 KAVREN_GetLocalBTAddr(addr=0x7ffd1000) = 0 [addr=00:11:22:33:44:55]", true, 20, 0x1004,
                   false, "GetLocalBTAddr", true, {} },
        LineCase { "TwoAddresses", "5 0x1 KAVREN_X(addr=01:02:03:04:05:06, other, addr=AA:BB:CC:DD:EE:FF) = 1", true, 5,
                   0x1, false, "X", true, { "01:02:03:04:05:06", "AA:BB:CC:DD:EE:FF" } },
        LineCase { "ReplyHeader", "ok", false, 0, 0, false, "", false, {} },
        LineCase { "NoThread", "12 KAVREN_Init() = 0", false, 0, 0, false, "", false, {} },
        LineCase { "Unclosed", "12 0x1 KAVREN_Init(", false, 0, 0, false, "", false, {} }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(JournalLineOutputs, TheAddressesALibraryWroteAreInTheRest)
{
    // In the arguments addr=0x7ffd1000 is a pointer, which gives no address; the address written
    // through it stands in the brackets after the result, so it has to be looked for in rest.
    std::optional<JournalLine> line = parseJournalLine("20 0x1004 KAVREN_GetLocalBTAddr(addr=0x7ffd1000) = 0 [addr=00:11:22:33:44:55]");
    ASSERT_TRUE(line);
    EXPECT_EQ(addressesIn(line->rest), std::vector<std::string> { "00:11:22:33:44:55" });
}

} // namespace
