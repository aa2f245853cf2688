// Serial time-outs as Windows defines them, on a simulated port: reads that return at
// once, total time-outs, interval time-outs that start with the first byte, the "first
// bytes" form; writes on a line that stalls.
#include <windows.h>

#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <wince/system.h>

namespace {

using Clock = std::chrono::steady_clock;

// One row of the read table. The bytes the port can deliver are `before` followed by `later`, and
// `expected` counts how many of them, from the front, one read returns. The rows are
// brace-initialised by position, so a new or moved field means changing every row.
struct TimeoutCase {
    const char* name;
    // Positional order is read interval, read multiplier, read constant, write multiplier, write
    // constant, so { 0, 10, 100, 0, 0 } is a read total of 10 ms per byte plus 100 ms.
    COMMTIMEOUTS timeouts;
    DWORD toRead;
    std::string before;   // received before the read starts
    // Unused when `later` is empty, because no feeder thread is started then.
    DWORD laterMs;        // when `later` arrives, from the read's start
    std::string later;
    DWORD expected;       // bytes the read returns
    long long minMs;      // the read lasts at least this long
    long long maxMs;      // and at most this long (generous: the machine may be loaded)
};
// googletest finds this by argument-dependent lookup and prints the row's name on failure instead
// of a raw dump of the struct.
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

class ReadTimeouts : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(ReadTimeouts, FollowTheWindowsRules)
{
    const TimeoutCase& c = GetParam();
    auto peer = wince::system::createSerialPeer(u"COM4:");
    ASSERT_NE(peer, nullptr);
    HANDLE port = CreateFileW(u"COM4:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS t = c.timeouts;
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    // Fed before the clock starts, so these bytes are already waiting when the read begins and
    // only the time-outs decide how long it lasts.
    peer->feed({ reinterpret_cast<const BYTE*>(c.before.data()), c.before.size() });

    const auto start = Clock::now();
    // Declared outside the `if` so that it can be joined after the read; with no later bytes it
    // stays empty and not joinable.
    std::thread feeder;
    if (!c.later.empty())
        feeder = std::thread([&] {
            Sleep(c.laterMs);
            peer->feed({ reinterpret_cast<const BYTE*>(c.later.data()), c.later.size() });
        });
    // The table must keep toRead at 64 or less, since the read writes straight into this buffer.
    char buffer[64] = {};
    // A start value no row expects, so a row expecting 0 proves that the read stored the count
    // itself.
    DWORD got = 0xFFFF;
    BOOL ok = ReadFile(port, buffer, c.toRead, &got, nullptr);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The feeder uses `peer` and `c` by reference, and destroying a joinable std::thread ends the
    // process, so it is joined before the checks. The elapsed time was taken earlier and does not
    // include this wait.
    if (feeder.joinable())
        feeder.join();

    EXPECT_TRUE(ok); // a read that times out still succeeds
    EXPECT_EQ(got, c.expected);
    // Compares the content as well as the count: the bytes must be a prefix of everything fed, in
    // order.
    EXPECT_EQ(std::string(buffer, got), (c.before + c.later).substr(0, got));
    EXPECT_GE(elapsed, c.minMs);
    EXPECT_LE(elapsed, c.maxMs);
    CloseHandle(port);
    peer->remove();
}

constexpr DWORD M = MAXDWORD;
// Worked rows: the multiplier row asks for 10 bytes, so its total is 10 * 10 + 100 = 200 ms
// although only 3 bytes come. In IntervalStartsWithTheFirstByte nothing arrives for 300 ms, then
// the 100 ms interval runs, giving at least 400 ms. With M as interval and both totals zero the
// read does not wait; with M, M and a constant it returns on the first bytes or at the constant;
// with M, 0 and a constant it waits out the full constant even with bytes present.
INSTANTIATE_TEST_SUITE_P(Table, ReadTimeouts,
    ::testing::Values(
        TimeoutCase { "MaxIntervalReturnsAtOnceEmpty", { M, 0, 0, 0, 0 }, 10, "", 0, "", 0, 0, 500 },
        TimeoutCase { "MaxIntervalReturnsAtOnceWithWhatIsThere", { M, 0, 0, 0, 0 }, 10, "abc", 0, "", 3, 0, 500 },
        TimeoutCase { "NoTimeoutsWaitForEveryByte", { 0, 0, 0, 0, 0 }, 4, "ab", 100, "cd", 4, 100, 2000 },
        TimeoutCase { "FullReadEndsBeforeTheTotal", { 0, 0, 5000, 0, 0 }, 3, "abc", 0, "", 3, 0, 500 },
        TimeoutCase { "TotalIsMultiplierTimesBytesPlusConstant", { 0, 10, 100, 0, 0 }, 10, "abc", 0, "", 3, 200, 2000 },
        TimeoutCase { "TotalWithNothing", { 0, 0, 150, 0, 0 }, 5, "", 0, "", 0, 150, 2000 },
        TimeoutCase { "IntervalAfterBytesAlreadyThere", { 100, 0, 0, 0, 0 }, 10, "ab", 0, "", 2, 100, 2000 },
        TimeoutCase { "IntervalStartsWithTheFirstByte", { 100, 0, 0, 0, 0 }, 10, "", 300, "xy", 2, 400, 2500 },
        TimeoutCase { "IntervalEndsBeforeTheTotal", { 50, 0, 3000, 0, 0 }, 10, "ab", 0, "", 2, 50, 2000 },
        TimeoutCase { "TotalEndsBeforeTheInterval", { 2000, 0, 100, 0, 0 }, 10, "", 30, "a", 1, 100, 1500 },
        TimeoutCase { "FirstBytesFormWithBytesWaiting", { M, M, 3000, 0, 0 }, 10, "ab", 0, "", 2, 0, 500 },
        TimeoutCase { "FirstBytesFormWaitsForTheFirstBytes", { M, M, 3000, 0, 0 }, 10, "", 100, "q", 1, 100, 2000 },
        TimeoutCase { "FirstBytesFormTimesOut", { M, M, 150, 0, 0 }, 10, "", 0, "", 0, 150, 2000 },
        TimeoutCase { "MaxIntervalWithATotalIsOnlyTheTotal", { M, 0, 150, 0, 0 }, 10, "ab", 0, "", 2, 150, 2000 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteTimeouts, SimulatedPeerTakesEverythingAtOnce)
{
    auto peer = wince::system::createSerialPeer(u"COM5:");
    HANDLE port = CreateFileW(u"COM5:", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The write total is 10 * 3000 + 1000 = 31000 ms, so finishing within the one second checked
    // below shows that the write did not wait for its time-out.
    COMMTIMEOUTS t { M, 0, 0, 10, 1000 };
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    std::string data(3000, 'w');
    const auto start = Clock::now();
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(port, data.data(), static_cast<DWORD>(data.size()), &put, nullptr));
    EXPECT_EQ(put, 3000u);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1000);
    EXPECT_EQ(peer->takeWritten().size(), 3000u);
    // A handle opened for writing only cannot read.
    char c;
    DWORD n;
    EXPECT_FALSE(ReadFile(port, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(port);
    peer->remove();
}

// A stalled line takes the first bytes of one write: the write ends at its time-out,
// successful with those bytes and the last error untouched, as a Windows write time-out
// does; the next write goes out whole.
struct StallCase {
    const char* name;
    COMMTIMEOUTS timeouts;
    // How many bytes of the next write the line accepts before it stalls.
    DWORD stallAfter;
    DWORD expected;
    long long minMs;
    long long maxMs;
};
void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StalledWrites : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledWrites, EndAtTheWriteTimeOutWithTheBytesTaken)
{
    const StallCase& c = GetParam();
    auto peer = wince::system::createSerialPeer(u"COM6:");
    ASSERT_NE(peer, nullptr);
    HANDLE port = CreateFileW(u"COM6:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS t = c.timeouts;
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    peer->stallNextWrite(c.stallAfter);

    const std::string data = "0123456789";
    // A marker that the write has no reason to set; finding it unchanged afterwards shows that the
    // time-out did not touch the last error.
    SetLastError(ERROR_ALREADY_EXISTS);
    const auto start = Clock::now();
    DWORD put = 0xFFFF;
    EXPECT_TRUE(WriteFile(port, data.data(), static_cast<DWORD>(data.size()), &put, nullptr));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a time-out is no error";
    EXPECT_EQ(put, c.expected);
    EXPECT_GE(elapsed, c.minMs);
    EXPECT_LE(elapsed, c.maxMs);
    const std::vector<BYTE> taken = peer->takeWritten();
    EXPECT_EQ(std::string(taken.begin(), taken.end()), data.substr(0, c.expected));

    EXPECT_TRUE(WriteFile(port, data.data(), static_cast<DWORD>(data.size()), &put, nullptr));
    EXPECT_EQ(put, 10u) << "the stall held for one write";
    CloseHandle(port);
    peer->remove();
}

// MultiplierTimesBytes counts the 10 bytes requested, 15 * 10 = 150 ms, not the 6 left over, which
// would give 90. In the last row the stall point equals the write's length, so all ten bytes go
// out well before the 5000 ms constant.
INSTANTIATE_TEST_SUITE_P(Table, StalledWrites,
    ::testing::Values(StallCase { "TheConstant", { M, 0, 0, 0, 150 }, 4, 4, 150, 2000 },
        StallCase { "MultiplierTimesBytes", { M, 0, 0, 15, 0 }, 4, 4, 150, 2000 },
        StallCase { "NothingTaken", { M, 0, 0, 0, 150 }, 0, 0, 150, 2000 },
        StallCase { "AStallBeyondTheWriteTakesItAll", { M, 0, 0, 0, 5000 }, 10, 10, 0, 2500 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StalledWrites, WithoutWriteTimeOutsWaitUntilPurged)
{
    auto peer = wince::system::createSerialPeer(u"COM6:");
    ASSERT_NE(peer, nullptr);
    HANDLE port = CreateFileW(u"COM6:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // All zeros means no total time-out for writes, so only the purge can end the stalled one.
    COMMTIMEOUTS none {};
    ASSERT_TRUE(SetCommTimeouts(port, &none));
    peer->stallNextWrite(3);
    BOOL ok = TRUE;
    DWORD put = 0, error = 0;
    std::thread writer([&] {
        ok = WriteFile(port, "abcdef", 6, &put, nullptr);
        // The last error is kept per thread, so it must be read here and not after the join.
        error = GetLastError();
    });
    // Purging before the write is under way would abort nothing and leave the writer waiting for
    // ever, so the test first sees three bytes arrive.
    ASSERT_TRUE(peer->waitForWritten(3, 10000)); // the line took its three bytes and holds the rest
    ASSERT_TRUE(PurgeComm(port, PURGE_TXABORT));
    writer.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    // An aborted write still reports the bytes that went out before the stall.
    EXPECT_EQ(put, 3u);
    CloseHandle(port);
    peer->remove();
}

} // namespace
