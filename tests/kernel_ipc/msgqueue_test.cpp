// Conformance of point-to-point message queues: creation and names, FIFO order, size
// limits, time-outs, broken queues, waits and directions.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>
#include <vector>

#include <wince/fault.h>
#include <wince/wait_testing.h>

namespace {

using wince::wait_testing::waitForBlockedWaiters;
using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

MSGQUEUEOPTIONS options(BOOL reader, DWORD maxMessages = 0, DWORD maxMessage = 44, DWORD flags = 0)
{
    return MSGQUEUEOPTIONS { sizeof(MSGQUEUEOPTIONS), flags, maxMessages, maxMessage, reader };
}

// A reader and a writer of one unnamed queue.
struct Pair {
    explicit Pair(DWORD maxMessages = 0, DWORD maxMessage = 44, DWORD flags = 0)
    {
        auto readOptions = options(TRUE, maxMessages, maxMessage, flags);
        reader = CreateMsgQueue(nullptr, &readOptions);
        auto writeOptions = options(FALSE);
        writer = OpenMsgQueue(GetCurrentProcess(), reader, &writeOptions);
    }
    ~Pair()
    {
        if (reader)
            CloseMsgQueue(reader);
        if (writer)
            CloseMsgQueue(writer);
    }
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
};

BOOL writeText(HANDLE queue, const char* text, DWORD timeout = 0)
{
    return WriteMsgQueue(queue, const_cast<char*>(text), static_cast<DWORD>(std::strlen(text)), timeout, 0);
}

std::string readText(HANDLE queue, DWORD timeout = 0)
{
    char buffer[64] = {};
    DWORD got = 0, flags = 0xFF;
    if (!ReadMsgQueue(queue, buffer, sizeof buffer, &got, timeout, &flags))
        return "<failed " + std::to_string(GetLastError()) + ">";
    EXPECT_EQ(flags, 0u);
    return std::string(buffer, got);
}

struct BadOptionsCase {
    const char* name;
    MSGQUEUEOPTIONS options;
    bool nullOptions;
};
void PrintTo(const BadOptionsCase& c, std::ostream* os) { *os << c.name; }
class MsgQueueBadOptions : public ::testing::TestWithParam<BadOptionsCase> {};
TEST_P(MsgQueueBadOptions, CreateFailsWithInvalidParameter)
{
    MSGQUEUEOPTIONS opts = GetParam().options;
    SetLastError(0);
    EXPECT_EQ(CreateMsgQueue(u"bad-options", GetParam().nullOptions ? nullptr : &opts), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
INSTANTIATE_TEST_SUITE_P(Table, MsgQueueBadOptions,
    ::testing::Values(BadOptionsCase { "null", {}, true },
        BadOptionsCase { "size19", { 19, 0, 0, 44, TRUE }, false },
        BadOptionsCase { "size0", { 0, 0, 0, 44, TRUE }, false },
        BadOptionsCase { "maxMessage0", { 20, 0, 0, 0, TRUE }, false },
        BadOptionsCase { "unknownFlag", { 20, 0x10, 0, 44, TRUE }, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MsgQueue, NamedQueueIsSharedAndReportsAlreadyExists)
{
    auto monitor = options(TRUE, 0, 44);
    HANDLE reader = CreateMsgQueue(u"MonitorSysPowerTest", &monitor);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // A sender opens it with its own limits, which the existing queue ignores.
    auto sender = options(FALSE, 5, 44);
    HANDLE writer = CreateMsgQueue(u"MonitorSysPowerTest", &sender);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    BYTE stop[16] = { 0x01, 0x00, 0x01, 0x00 };
    for (int i = 0; i < 8; ++i) // more than the sender's 5: the monitor's queue has no limit
        ASSERT_TRUE(WriteMsgQueue(writer, stop, sizeof stop, INFINITE, 0)) << i;
    EXPECT_TRUE(CloseMsgQueue(writer));

    BYTE buffer[220];
    DWORD got = 0, flags = 0;
    ASSERT_TRUE(ReadMsgQueue(reader, buffer, sizeof buffer, &got, INFINITE, &flags));
    EXPECT_EQ(got, 16u);
    EXPECT_EQ(std::memcmp(buffer, stop, 16), 0);

    // A second reader of the name is told that the queue exists (a second monitor quits).
    HANDLE second = CreateMsgQueue(u"MonitorSysPowerTest", &monitor);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseMsgQueue(second);
    CloseMsgQueue(reader);

    // With every handle closed the name is free again.
    HANDLE fresh = CreateMsgQueue(u"MonitorSysPowerTest", &monitor);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseMsgQueue(fresh);
}

TEST(MsgQueue, NameOfAnotherKindOfObjectFails)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, u"queue-or-event");
    auto opts = options(TRUE);
    EXPECT_EQ(CreateMsgQueue(u"queue-or-event", &opts), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);
    HANDLE queue = CreateMsgQueue(u"queue-and-event", &opts);
    EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"queue-and-event"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseMsgQueue(queue);
}

TEST(MsgQueue, MessagesComeInTheOrderWrittenWithTheirOwnSizes)
{
    Pair q;
    const char* texts[] = { "one", "two!", "three", "x", "the fifth message" };
    for (const char* text : texts)
        ASSERT_TRUE(writeText(q.writer, text));
    for (const char* text : texts)
        EXPECT_EQ(readText(q.reader), text);
    EXPECT_EQ(readText(q.reader), "<failed 1460>"); // ERROR_TIMEOUT
}

TEST(MsgQueue, SizeLimits)
{
    Pair q(0, 8);
    BYTE big[9] = {};
    EXPECT_FALSE(WriteMsgQueue(q.writer, big, 9, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(WriteMsgQueue(q.writer, big, 0, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(WriteMsgQueue(q.writer, big, 4, 0, MSGQUEUE_MSGALERT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    ASSERT_TRUE(writeText(q.writer, "12345678")); // exactly the maximum

    // Too small a buffer: the size is reported and the message stays.
    char small[4];
    DWORD got = 0, flags = 0;
    EXPECT_FALSE(ReadMsgQueue(q.reader, small, sizeof small, &got, 0, &flags));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(readText(q.reader), "12345678");
}

TEST(MsgQueue, FullQueueTimesOutThenTakesTheMessageOnceThereIsRoom)
{
    Pair q(2);
    ASSERT_TRUE(writeText(q.writer, "a"));
    ASSERT_TRUE(writeText(q.writer, "b"));
    EXPECT_EQ(WaitForSingleObject(q.writer, 0), WAIT_TIMEOUT); // a writer is signalled while there is room
    EXPECT_FALSE(writeText(q.writer, "c", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    auto start = Clock::now();
    EXPECT_FALSE(writeText(q.writer, "c", 80));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_GE(msSince(start), 80);

    std::atomic<bool> written { false };
    std::thread blocked([&] { written = writeText(q.writer, "c", INFINITE); });
    EXPECT_TRUE(waitForBlockedWaiters(q.writer, 1, 10000));
    EXPECT_FALSE(written); // should not happen yet
    EXPECT_EQ(readText(q.reader), "a");
    blocked.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(readText(q.reader), "b");
    EXPECT_EQ(readText(q.reader), "c");
    EXPECT_EQ(WaitForSingleObject(q.writer, 0), WAIT_OBJECT_0);
}

TEST(MsgQueue, ReadTimeOutsAndWakeUp)
{
    Pair q;
    EXPECT_EQ(readText(q.reader, 0), "<failed 1460>");
    auto start = Clock::now();
    EXPECT_EQ(readText(q.reader, 100), "<failed 1460>");
    EXPECT_GE(msSince(start), 100);

    std::string got;
    std::thread reader([&] { got = readText(q.reader, INFINITE); });
    EXPECT_TRUE(waitForBlockedWaiters(q.reader, 1, 10000));
    ASSERT_TRUE(writeText(q.writer, "wake"));
    reader.join();
    EXPECT_EQ(got, "wake");
}

TEST(MsgQueue, ReaderHandleIsSignalledWhileAMessageWaits)
{
    Pair q;
    EXPECT_EQ(WaitForSingleObject(q.reader, 0), WAIT_TIMEOUT);
    std::thread writer([&] {
        EXPECT_TRUE(waitForBlockedWaiters(q.reader, 1, 10000)); // the wait below has begun
        writeText(q.writer, "m");
    });
    EXPECT_EQ(WaitForSingleObject(q.reader, 5000), WAIT_OBJECT_0);
    writer.join();
    // Waiting does not take the message.
    EXPECT_EQ(WaitForSingleObject(q.reader, 0), WAIT_OBJECT_0);
    EXPECT_EQ(readText(q.reader), "m");
    EXPECT_EQ(WaitForSingleObject(q.reader, 0), WAIT_TIMEOUT);
}

TEST(MsgQueue, WriterWithoutReaderFailsAtOnceInsteadOfBlocking)
{
    auto sender = options(FALSE, 5, 44);
    HANDLE writer = CreateMsgQueue(u"NobodyReads", &sender);
    ASSERT_NE(writer, nullptr);
    auto start = Clock::now();
    EXPECT_FALSE(writeText(writer, "stop", INFINITE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
    EXPECT_LT(msSince(start), 1000);
    CloseMsgQueue(writer);
}

TEST(MsgQueue, ReaderWithoutWriterFailsOnceTheQueueIsEmpty)
{
    Pair q;
    ASSERT_TRUE(writeText(q.writer, "last words"));
    CloseMsgQueue(q.writer);
    q.writer = nullptr;
    EXPECT_EQ(readText(q.reader, INFINITE), "last words");
    EXPECT_EQ(readText(q.reader, INFINITE), "<failed 233>"); // ERROR_PIPE_NOT_CONNECTED
}

TEST(MsgQueue, BlockedReaderEndsWhenTheLastWriterCloses)
{
    Pair q;
    std::string got;
    std::thread reader([&] { got = readText(q.reader, INFINITE); });
    EXPECT_TRUE(waitForBlockedWaiters(q.reader, 1, 10000));
    CloseMsgQueue(q.writer);
    q.writer = nullptr;
    reader.join();
    EXPECT_EQ(got, "<failed 233>");
}

TEST(MsgQueue, BlockedReaderEndsWhenItsHandleIsClosed)
{
    Pair q;
    std::string got;
    // The thread gets its own copy of the handle: the pair's member is cleared below.
    HANDLE handle = q.reader;
    std::thread reader([&got, handle] { got = readText(handle, INFINITE); });
    EXPECT_TRUE(waitForBlockedWaiters(handle, 1, 10000));
    q.reader = nullptr;
    EXPECT_TRUE(CloseHandle(handle));
    reader.join();
    EXPECT_EQ(got, "<failed 6>"); // ERROR_INVALID_HANDLE
}

TEST(MsgQueue, AllowBrokenQueuesKeepMessagesWithoutAReader)
{
    auto sender = options(FALSE, 2, 44, MSGQUEUE_ALLOW_BROKEN);
    HANDLE writer = CreateMsgQueue(u"BrokenAllowed", &sender);
    ASSERT_TRUE(writeText(writer, "kept"));
    auto reading = options(TRUE);
    HANDLE reader = CreateMsgQueue(u"BrokenAllowed", &reading);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseMsgQueue(writer);
    EXPECT_EQ(readText(reader), "kept");
    EXPECT_EQ(readText(reader, 20), "<failed 1460>"); // no writer, but allowed: a time-out
    CloseMsgQueue(reader);
}

TEST(MsgQueue, DirectionsAndHandleKinds)
{
    Pair q;
    char buffer[8];
    DWORD got = 0, flags = 0;
    EXPECT_FALSE(ReadMsgQueue(q.writer, buffer, sizeof buffer, &got, 0, &flags));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(writeText(q.reader, "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_FALSE(CloseMsgQueue(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(writeText(event, "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);

    auto opts = options(FALSE);
    EXPECT_EQ(OpenMsgQueue(reinterpret_cast<HANDLE>(0x1234), q.reader, &opts), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    HANDLE stale = q.writer;
    CloseMsgQueue(stale);
    q.writer = nullptr;
    EXPECT_FALSE(writeText(stale, "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(MsgQueue, FailureInjection)
{
    wince::fault::set("CreateMsgQueue", 1, ERROR_OUTOFMEMORY, 1);
    auto opts = options(TRUE);
    HANDLE first = CreateMsgQueue(nullptr, &opts);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(CreateMsgQueue(nullptr, &opts), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OUTOFMEMORY));
    HANDLE third = CreateMsgQueue(nullptr, &opts);
    EXPECT_NE(third, nullptr);
    wince::fault::clear();
    CloseMsgQueue(first);
    CloseMsgQueue(third);
}

TEST(MsgQueue, ManyWritersOneReaderLoseNothing)
{
    Pair q(4, 8);
    constexpr int kWriters = 4, kEach = 200;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                int value = w * 1000 + i;
                ASSERT_TRUE(WriteMsgQueue(q.writer, &value, sizeof value, INFINITE, 0));
            }
        });
    std::vector<int> last(kWriters, -1);
    for (int n = 0; n < kWriters * kEach; ++n) {
        int value = 0;
        DWORD got = 0, flags = 0;
        ASSERT_TRUE(ReadMsgQueue(q.reader, &value, sizeof value, &got, 10000, &flags));
        int w = value / 1000, i = value % 1000;
        EXPECT_EQ(i, last[w] + 1); // each writer's messages stay in order
        last[w] = i;
    }
    for (auto& t : writers)
        t.join();
}

} // namespace
