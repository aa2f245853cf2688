// The stream-device listener in the real program: records fed to the simulated "QDX4:"
// through the automation channel while Sorvane runs, the replies it wrote, and the reader's
// end (the device's own end, a failed read, the main page closing while a read waits).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_helpers.h"
#include "wait_until.h"

namespace {

using sts::Device;
using sts::Json;
using sts::Sorvane;

// A record no case sends: once its reply is back, every transfer before it was handled.
const std::vector<std::string> kLastRecord { "record", "0", "0x5A5A" };
const char* const kLastReply = "020000005a5a0000";

std::vector<std::string> streamArgs(const std::vector<std::string>& args)
{
    std::vector<std::string> command { "system", "stream", "QDX4:" };
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// The device's state line: handles open on it and reads waiting on it.
Json streamState(const Sorvane& app)
{
    std::vector<Json> lines = app.must(streamArgs({ "state" }));
    return lines.empty() ? Json() : lines[0];
}

// The program's reader waits for a record.
void waitForReader(const Sorvane& app)
{
    ASSERT_FALSE(app.must(streamArgs({ "wait-blocked", "1", "20000" })).empty());
    Json state = streamState(app);
    EXPECT_EQ(state["open"].asInt(), 1);
    EXPECT_EQ(state["blocked_reads"].asInt(), 1);
}

struct Records {
    const char* what;
    std::vector<std::vector<std::string>> transfers; // `system stream QDX4:` commands, in order
    std::vector<std::string> replies;                 // bytes in hex, before the last record's
};

void PrintTo(const Records& c, std::ostream* os)
{
    *os << c.what;
}

class SorvaneListener : public ::testing::TestWithParam<Records> {};

TEST_P(SorvaneListener, AnswersEveryRecordWhoseFirstWordIsZero)
{
    Sorvane app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    waitForReader(app);
    // Each transfer is read on its own (a longer one in as many reads as the reader asks).
    for (const auto& transfer : GetParam().transfers)
        app.must(streamArgs(transfer));
    app.must(streamArgs(kLastRecord));
    std::vector<Json> replies = app.must(streamArgs({ "replies", std::to_string(GetParam().replies.size() + 1), "20000" }));
    std::vector<std::string> bytes;
    for (const auto& reply : replies)
        bytes.push_back(reply["bytes"].asString());
    std::vector<std::string> expected = GetParam().replies;
    expected.push_back(kLastReply);
    EXPECT_EQ(bytes, expected);
    // The reader waits for the next record; the device stays open once.
    waitForReader(app);
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.closeWithOk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SorvaneListener,
    ::testing::Values(
        Records { "ZeroIsAnsweredWithTwo", { { "record", "0", "7" } }, { "0200000007000000" } },
        Records { "EveryWordKeepsItsBits", { { "record", "0", "0xFFFFFFFF" } }, { "02000000ffffffff" } },
        Records { "RecordsInARowInOrder", { { "record", "0", "1", "0", "2" } }, { "0200000001000000", "0200000002000000" } },
        Records { "OneIsNotAnswered", { { "record", "1", "7" } }, {} },
        Records { "TwoIsNotAnswered", { { "record", "2", "7" } }, {} },
        Records { "AHighByteIsNotZero", { { "record", "0x01000000", "7" } }, {} },
        Records { "OnlyTheZerosAmongOthers", { { "record", "3", "1", "0", "2", "0xFFFFFFFF", "3" } }, { "0200000002000000" } },
        // A record read in pieces is answered once it is whole, never from a piece.
        Records { "SplitOverTwoReads", { { "feed", "00000000" }, { "feed", "07000000" } }, { "0200000007000000" } },
        Records { "SplitInsideTheFirstWord", { { "feed", "00" }, { "feed", "00000009000000" } }, { "0200000009000000" } },
        Records { "SplitOtherRecordIsNotAnswered", { { "feed", "010000" }, { "feed", "0007000000" } }, {} },
        Records { "SplitInThreeReads", { { "feed", "0000" }, { "feed", "000008" }, { "feed", "000000" } }, { "0200000008000000" } },
        // A piece never mixes with the record before it: the rest of a transfer longer than
        // the piece's gap starts the next record.
        Records { "APieceThenTheRestAndTheNextRecord", { { "feed", "00000000" }, { "feed", "0500000000000000" "06000000" } },
            { "0200000005000000", "0200000006000000" } }),
    [](const auto& info) { return std::string(info.param.what); });

// Closing the main page stops the reader while its read waits: the close fails the read
// at once, long before the stop would give up waiting for the reader (5 s on a platform
// clock running four times slower than real time), and the program ends cleanly.
TEST(SorvaneListenerStop, ClosingTheMainPageWakesTheWaitingReadAndEndsCleanly)
{
    Device device;
    device.timeScale = 0.25;
    Sorvane app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    waitForReader(app);
    // A piece of a record waits in the reader; it is dropped, never answered.
    app.must(streamArgs({ "feed", "0000" }));
    ASSERT_FALSE(app.must(streamArgs({ "wait-blocked", "1", "20000" })).empty());
    app.must({ "click", app.mainDialog(), "1" });
    EXPECT_EQ(app.waitExit(15000), 0);
    wince::automation::Result exit = app.ctl().exitCode();
    ASSERT_TRUE(exit.ok) << exit.error;
    EXPECT_EQ(exit.lines.at(0)["exit_code"].asInt(), 0);
}

// The reader ends on its own when the device ends or a read fails: it closes the device
// itself, and the page's close later closes nothing a second time.
TEST(SorvaneListenerStop, AReaderThatEndedOnItsOwnHasClosedTheDeviceOnce)
{
    for (const std::vector<std::string>& ending : { std::vector<std::string> { "end" }, { "fail" } }) {
        SCOPED_TRACE(ending.at(0));
        Sorvane app;
        ASSERT_FALSE(app.waitForMainDialog().empty());
        waitForReader(app);
        app.must(streamArgs({ "record", "0", "3" }));
        app.must(streamArgs(ending));
        ASSERT_TRUE(waitUntil([&] { return streamState(app)["open"].asInt() == 0; }, 20000));
        EXPECT_EQ(streamState(app)["blocked_reads"].asInt(), 0);
        std::vector<Json> replies = app.must(streamArgs({ "replies" }));
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0]["bytes"].asString(), "0200000003000000");
        // Nothing reads what comes after.
        app.must(streamArgs({ "record", "0", "4" }));
        app.idle();
        EXPECT_TRUE(app.must(streamArgs({ "replies" })).empty());
        EXPECT_TRUE(app.boxes().empty());
        EXPECT_EQ(app.closeWithOk(), 0);
    }
}

// Without the device the program starts and ends as always.
TEST(SorvaneListenerStop, WithoutTheDeviceTheProgramRuns)
{
    Device device;
    device.streamDevice = false;
    Sorvane app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    EXPECT_FALSE(app.ctl().command(streamArgs({ "state" })).ok);
    EXPECT_TRUE(app.boxes().empty());
    sts::start(app);
    EXPECT_EQ(app.closeWithOk(), 0);
}

} // namespace
