// Conformance of simulated stream devices ("QDX4:"): opening by device name, transfers,
// end and failures, replies, and a blocking read ended by a close on another thread.
#include <windows.h>

#include <array>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>

#include <wince/debug.h>
#include <wince/system.h>

#include "ipc_device.h"

namespace {

// Returns INVALID_HANDLE_VALUE on failure with the last error left for the caller to check; the
// caller closes a good handle. Sharing both ways lets a test hold several handles to one device.
HANDLE openDevice(const char16_t* name = u"QDX4:", DWORD access = GENERIC_READ | GENERIC_WRITE)
{
    return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Packs two DWORDs into eight bytes in memory order, so a ReadFile into a DWORD[2] gets the same
// two values back.
std::vector<BYTE> record(DWORD first, DWORD second)
{
    std::vector<BYTE> bytes(8);
    std::memcpy(bytes.data(), &first, 4);
    std::memcpy(bytes.data() + 4, &second, 4);
    return bytes;
}

class StreamDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name must be free here, since creating a device under a taken name yields null.
        m_device = wince::system::createStreamDevice(u"QDX4:");
        ASSERT_NE(m_device, nullptr);
    }
    // Gives the name back so the next test's SetUp can create the device again in the same
    // process.
    void TearDown() override { m_device->remove(); }
    std::shared_ptr<wince::system::StreamDevice> m_device;
};

TEST(StreamDeviceNames, UnknownDeviceAndBadNames)
{
    // Cleared first so that the code checked below can only come from the failed open.
    SetLastError(0);
    EXPECT_EQ(openDevice(u"QDX5:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    // Two digits before the colon, or a leading backslash, do not make a device name, and creation
    // answers with null.
    EXPECT_EQ(wince::system::createStreamDevice(u"QDX44:"), nullptr);
    EXPECT_EQ(wince::system::createStreamDevice(u"\\QDX4:"), nullptr);
}

// A device that device.ini declares is there from the start: the program's first open or
// the first look-up by a test registers it, and both reach the same device.
TEST(StreamDeviceNames, DeviceIniDeclaresDevicesThatExistFromTheStart)
{
    ipc_test::writeDeviceIni("[devices]\nQDX6=stream\nQDX7=Stream\nQDX8=serial\n");
    // Opened before any look-up, so this open itself has to register the declared device; the
    // look-up below must then find the one that already counts this handle.
    HANDLE h = openDevice(u"qdx6:");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    auto device = wince::system::streamDevice(u"QDX6:");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->openHandles(), 1u);
    EXPECT_EQ(wince::system::streamDevice(u"qdx6:"), device);
    EXPECT_EQ(wince::system::createStreamDevice(u"QDX6:"), nullptr); // taken
    device->feed(record(0, 9));
    DWORD words[2] = {}, n = 0;
    ASSERT_TRUE(ReadFile(h, words, 8, &n, nullptr));
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(words[1], 9u);
    CloseHandle(h);
    EXPECT_NE(wince::system::streamDevice(u"QDX7:"), nullptr); // the kind in any case

    // Empties the debug text so that the message found below was written by the look-up of QDX8.
    wince::debug::clear();
    EXPECT_EQ(wince::system::streamDevice(u"QDX8:"), nullptr); // only stream devices are simulated
    EXPECT_NE(wince::debug::text().find(u"only stream devices are"), std::u16string::npos);
    SetLastError(0);
    EXPECT_EQ(openDevice(u"QDX8:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    EXPECT_EQ(wince::system::streamDevice(u"QDX9:"), nullptr); // not declared
    EXPECT_EQ(wince::system::streamDevice(u"QDX9"), nullptr);  // not a device name
    ipc_test::writeDeviceIni();
}

TEST_F(StreamDevice, NameIsTakenAndMatchesAnyCase)
{
    EXPECT_EQ(wince::system::createStreamDevice(u"qdx4:"), nullptr);
    HANDLE h = openDevice(u"qdx4:");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(m_device->openHandles(), 1u);
    CloseHandle(h);
    EXPECT_EQ(m_device->openHandles(), 0u);
}

TEST_F(StreamDevice, DevicesOpenOnlyAsExistingDevices)
{
    // CREATE_ALWAYS is refused even though the device exists, while OPEN_ALWAYS below succeeds
    // because there is something to open.
    EXPECT_EQ(CreateFileW(u"QDX4:", GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    HANDLE h = CreateFileW(u"QDX4:", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

struct TransferCase {
    const char* name;
    // Each inner vector is passed to one feed call and counts as one transfer.
    std::vector<std::vector<BYTE>> fed;
    DWORD readSize;
    std::vector<DWORD> readCounts; // successive reads
};
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }
class Transfers : public ::testing::TestWithParam<TransferCase> {};
TEST_P(Transfers, ReadsFollowTheTransfersAsFed)
{
    auto device = wince::system::createStreamDevice(u"QDX7:");
    ASSERT_NE(device, nullptr);
    HANDLE h = openDevice(u"QDX7:");
    std::vector<BYTE> all;
    // Everything is fed before the first read, so no read has to wait as long as readCounts asks
    // for no more reads than the transfers supply.
    for (auto& bytes : GetParam().fed) {
        device->feed(bytes);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    std::vector<BYTE> got;
    for (DWORD expected : GetParam().readCounts) {
        BYTE buffer[64];
        DWORD n = 0xFFFF;
        ASSERT_TRUE(ReadFile(h, buffer, GetParam().readSize, &n, nullptr));
        EXPECT_EQ(n, expected);
        got.insert(got.end(), buffer, buffer + n);
    }
    // Joined together, the pieces must equal all the bytes fed, so nothing is lost, repeated or
    // reordered at a transfer's edge.
    EXPECT_EQ(got, all);
    CloseHandle(h);
    device->remove();
}
// A read takes from one transfer only. Twenty bytes read eight at a time come as 8, 8 and 4, while
// transfers of 3 and 2 bytes come as 3 then 2, although a single read had room for all five.
INSTANTIATE_TEST_SUITE_P(Table, Transfers,
    ::testing::Values(TransferCase { "WholeRecords", { record(0, 7), record(1, 9) }, 8, { 8, 8 } },
        TransferCase { "ShortChunk", { { 1, 2, 3 } }, 8, { 3 } },
        TransferCase { "LongTransferInPieces", { std::vector<BYTE>(20, 5) }, 8, { 8, 8, 4 } },
        TransferCase { "ChunksAreNotJoined", { { 1, 2, 3 }, { 4, 5 } }, 8, { 3, 2 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamDevice, EndAndFailureComeAfterTheDataFedBefore)
{
    HANDLE h = openDevice();
    m_device->feed(record(0, 1));
    // The failure takes its place in the queue between the two records: the first read gets a
    // record, the second fails, and the third gets the next record, so one failure spoils one
    // read.
    m_device->fail(ERROR_GEN_FAILURE);
    m_device->feed(record(0, 2));
    m_device->end();
    BYTE buffer[8];
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, buffer, 8, &n, nullptr));
    EXPECT_EQ(n, 8u);
    EXPECT_FALSE(ReadFile(h, buffer, 8, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_TRUE(ReadFile(h, buffer, 8, &n, nullptr));
    EXPECT_EQ(n, 8u);
    // Read twice because the end stays in force: each further read succeeds with zero bytes
    // instead of blocking.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ReadFile(h, buffer, 8, &n, nullptr));
        EXPECT_EQ(n, 0u);
    }
    CloseHandle(h);
}

TEST_F(StreamDevice, WritesAreRecordedAsReplies)
{
    HANDLE h = openDevice();
    auto reply = record(2, 7);
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(h, reply.data(), 8, &put, nullptr));
    EXPECT_EQ(put, 8u);
    // Each write becomes a reply of its own, so these two bytes are not appended to the eight
    // before them.
    EXPECT_TRUE(WriteFile(h, "ab", 2, &put, nullptr));
    auto replies = m_device->takeReplies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], reply);
    EXPECT_EQ(replies[1], (std::vector<BYTE> { 'a', 'b' }));
    // Taking the replies also empties the list.
    EXPECT_TRUE(m_device->takeReplies().empty());
    CloseHandle(h);
}

TEST_F(StreamDevice, AccessIsChecked)
{
    HANDLE writeOnly = openDevice(u"QDX4:", GENERIC_WRITE);
    BYTE buffer[8];
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(writeOnly, buffer, 8, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE readOnly = openDevice(u"QDX4:", GENERIC_READ);
    EXPECT_FALSE(WriteFile(readOnly, buffer, 8, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(writeOnly);
    CloseHandle(readOnly);
}

TEST_F(StreamDevice, BlockedReadEndsWhenAnotherThreadClosesTheHandle)
{
    HANDLE h = openDevice();
    BOOL result = TRUE;
    DWORD error = 0, n = 0xFFFF;
    std::thread reader([&] {
        BYTE buffer[8];
        result = ReadFile(h, buffer, 8, &n, nullptr);
        // Read on the reader's own thread, since the last error is kept per thread.
        error = GetLastError();
    });
    // The close must find the read already blocked; closing sooner would only test a read on a
    // closed handle.
    ASSERT_TRUE(m_device->waitForBlockedReads(1, 5000));
    EXPECT_TRUE(CloseHandle(h));
    reader.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The count started as 0xFFFF, so zero shows that the failed read still stored it.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(m_device->blockedReads(), 0u);
}

TEST_F(StreamDevice, RemovedDeviceFailsItsHandles)
{
    HANDLE h = openDevice();
    DWORD error = 0;
    std::thread reader([&] {
        BYTE buffer[8];
        DWORD n = 0;
        if (!ReadFile(h, buffer, 8, &n, nullptr))
            error = GetLastError();
    });
    ASSERT_TRUE(m_device->waitForBlockedReads(1, 5000));
    // Removal wakes the blocked read with ERROR_DEV_NOT_EXIST. The handle itself stays open, fails
    // later writes with the same code, and still has to be closed. TearDown calls remove once more
    // on this device.
    m_device->remove();
    reader.join();
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    DWORD put = 0;
    EXPECT_FALSE(WriteFile(h, "x", 1, &put, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    EXPECT_EQ(openDevice(), INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

// The stream-device listener's loop: answer {0, w} with {2, w}, ignore the rest, end when
// the device handle is closed while it waits.
TEST_F(StreamDevice, ListenerLoop)
{
    HANDLE h = openDevice();
    std::thread listener([&] {
        for (;;) {
            DWORD words[2] = {};
            DWORD n = 0;
            // Both a failed read and a zero-byte read, which marks the end, leave the loop;
            // without the second check an ended device would make it spin.
            if (!ReadFile(h, words, 8, &n, nullptr) || n == 0)
                break;
            // Of the three records fed below, {0, 1} is answered with {2, 1}, {1, 7} gets no
            // answer, and {0, 2} is answered with {2, 2}.
            if (words[0] == 0) {
                DWORD reply[2] = { 2, words[1] };
                DWORD put = 0;
                WriteFile(h, reply, 8, &put, nullptr);
            }
        }
    });
    m_device->feed(record(0, 1));
    m_device->feed(record(1, 7));
    m_device->feed(record(0, 2));
    // Closing before both answers are in could end the loop with records still unread.
    ASSERT_TRUE(m_device->waitForReplies(2, 5000));
    // Waits until the listener is back in ReadFile with nothing left to read, so the close ends a
    // blocked read.
    ASSERT_TRUE(m_device->waitForBlockedReads(1, 5000));
    CloseHandle(h);
    listener.join();
    auto replies = m_device->takeReplies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], record(2, 1));
    EXPECT_EQ(replies[1], record(2, 2));
}

} // namespace
