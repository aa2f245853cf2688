// The stream-device listener against the simulated "QDX4:": answers, records in pieces,
// ends of the device, and a stop that closes the device once and waits for the reader.
#include <windows.h>

#include <gtest/gtest.h>
#include <wince/fault.h>
#include <wince/system.h>

#include "DeviceListener.h"
#include "HelperThread.h"
#include "wait_until.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes record(DWORD first, DWORD second)
{
    Bytes bytes(8);
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<BYTE>(first >> (8 * i));
        bytes[static_cast<size_t>(4 + i)] = static_cast<BYTE>(second >> (8 * i));
    }
    return bytes;
}

LONG launchedThreads()
{
    HelperThreadLockEnter();
    LONG count = g_helperThreadCount;
    HelperThreadLockLeave();
    return count;
}

class Listener : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device = wince::system::createStreamDevice(u"QDX4:");
        ASSERT_NE(m_device, nullptr);
    }
    void TearDown() override
    {
        StopDeviceListener();
        wince::fault::clear();
        m_device->remove();
    }
    // Starts the listener and waits until its reader waits for a record.
    void start()
    {
        ASSERT_NE(StartDeviceListener(), INVALID_HANDLE_VALUE);
        ASSERT_TRUE(m_device->waitForBlockedReads(1, 5000));
    }
    // The replies once `count` have come, after the reader has gone back to waiting.
    std::vector<Bytes> replies(size_t count)
    {
        EXPECT_TRUE(m_device->waitForReplies(count, 5000));
        EXPECT_TRUE(m_device->waitForBlockedReads(1, 5000));
        return m_device->takeReplies();
    }
    std::shared_ptr<wince::system::StreamDevice> m_device;
};

struct Fed {
    const char* what;
    std::vector<Bytes> transfers;
    std::vector<Bytes> expected;
};

void PrintTo(const Fed& c, std::ostream* os)
{
    *os << c.what;
}

Bytes join(const Bytes& a, const Bytes& b)
{
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

Bytes part(const Bytes& bytes, size_t from, size_t to)
{
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
}

class ListenerRecords : public Listener, public ::testing::WithParamInterface<Fed> {};

// Each case ends with the record {0, 99}, so that the last reply shows that everything
// fed before it has been read.
TEST_P(ListenerRecords, AnswersFirstWordZeroOnly)
{
    start();
    std::vector<Bytes> expected = GetParam().expected;
    expected.push_back(record(2, 99));
    for (const Bytes& bytes : GetParam().transfers)
        m_device->feed(bytes);
    m_device->feed(record(0, 99));
    EXPECT_EQ(replies(expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListenerRecords,
    ::testing::Values(Fed { "ZeroIsAnswered", { record(0, 7) }, { record(2, 7) } },
        Fed { "OtherFirstWordIsNot", { record(1, 7) }, {} },
        Fed { "ReplyCodeItselfIsNot", { record(2, 7) }, {} },
        Fed { "LargeSecondWord", { record(0, 0xFFFFFFFF) }, { record(2, 0xFFFFFFFF) } },
        Fed { "TwoInARowInOrder", { record(0, 1), record(0, 2) }, { record(2, 1), record(2, 2) } },
        Fed { "SplitOverTwoReads", { part(record(0, 5), 0, 3), part(record(0, 5), 3, 8) }, { record(2, 5) } },
        Fed { "SplitByteByByte",
            { part(record(0, 6), 0, 1), part(record(0, 6), 1, 2), part(record(0, 6), 2, 7), part(record(0, 6), 7, 8) },
            { record(2, 6) } },
        // A short piece is never taken for a record of its own, nor mixed into the next.
        Fed { "ShortPieceJoinsTheNextRecord", { part(record(1, 0), 0, 4), join(part(record(1, 0), 4, 8), record(0, 3)) },
            { record(2, 3) } }),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Listener, StopWakesTheWaitingReadClosesTheDeviceAndWaitsForTheReader)
{
    start();
    EXPECT_EQ(m_device->openHandles(), 1u);
    EXPECT_EQ(launchedThreads(), 1);
    EXPECT_EQ(StopDeviceListener(), 1);
    EXPECT_EQ(m_device->blockedReads(), 0u);
    EXPECT_EQ(m_device->openHandles(), 0u);
    EXPECT_EQ(launchedThreads(), 0) << "the reader has ended when the stop returns";
    // A second stop finds nothing left to close.
    EXPECT_EQ(StopDeviceListener(), 1);
    m_device->feed(record(0, 1));
    EXPECT_FALSE(m_device->waitForReplies(1, 50));
}

struct Ending {
    const char* what;
    bool fail; // else the device ends
};

void PrintTo(const Ending& c, std::ostream* os)
{
    *os << c.what;
}

class ListenerEnds : public Listener, public ::testing::WithParamInterface<Ending> {};

TEST_P(ListenerEnds, ReaderClosesTheDeviceItselfAndTheStopClosesNothing)
{
    start();
    m_device->feed(part(record(0, 4), 0, 5));
    if (GetParam().fail)
        m_device->fail(ERROR_GEN_FAILURE);
    else
        m_device->end();
    waitUntil([&] { return m_device->openHandles() == 0 && launchedThreads() == 0; });
    EXPECT_EQ(m_device->openHandles(), 0u);
    EXPECT_EQ(launchedThreads(), 0);
    EXPECT_TRUE(m_device->takeReplies().empty()) << "an incomplete record is not answered";
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(StopDeviceListener(), 1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "the stop closed a handle again";
}

INSTANTIATE_TEST_SUITE_P(Cases, ListenerEnds,
    ::testing::Values(Ending { "EmptyRead", false }, Ending { "FailedRead", true }),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Listener, ReaderThatCannotStartLeavesTheDeviceClosed)
{
    wince::fault::set("CreateThread", 0, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(StartDeviceListener(), INVALID_HANDLE_VALUE);
    wince::fault::clear();
    EXPECT_EQ(m_device->openHandles(), 0u);
    EXPECT_EQ(launchedThreads(), 0);
    EXPECT_EQ(StopDeviceListener(), 1);
}

TEST(ListenerWithoutDevice, StartFailsQuietlyAndStopDoesNothing)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(StartDeviceListener(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(launchedThreads(), 0);
    EXPECT_EQ(StopDeviceListener(), 1);
}

} // namespace
