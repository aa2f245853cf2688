// Conformance of power notifications: the records' exact bytes, the kinds a queue asked
// for, stopping, and the power monitor's use of them.
#include <windows.h>

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>
#include <vector>

#include <wince/system.h>
#include <wince/wait_testing.h>

namespace {

MSGQUEUEOPTIONS readerOptions(DWORD maxMessage = 44, DWORD maxMessages = 0)
{
    return MSGQUEUEOPTIONS { sizeof(MSGQUEUEOPTIONS), 0, maxMessages, maxMessage, TRUE };
}

std::vector<BYTE> readPowerRecord(HANDLE queue, DWORD timeout = 0)
{
    BYTE buffer[220];
    DWORD got = 0, flags = 0;
    if (!ReadMsgQueue(queue, buffer, sizeof buffer, &got, timeout, &flags))
        return {};
    return std::vector<BYTE>(buffer, buffer + got);
}

std::vector<BYTE> bytesOf(std::initializer_list<int> values)
{
    std::vector<BYTE> bytes;
    for (int v : values)
        bytes.push_back(static_cast<BYTE>(v));
    return bytes;
}

TEST(Power, RequestArguments)
{
    auto opts = readerOptions();
    HANDLE queue = CreateMsgQueue(nullptr, &opts);
    SetLastError(0);
    EXPECT_EQ(RequestPowerNotifications(queue, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(RequestPowerNotifications(event, PBT_TRANSITION), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(StopPowerNotifications(event), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);
    CloseMsgQueue(queue);
}

struct RecordCase {
    const char* name;
    void (*drive)();
    std::vector<BYTE> bytes;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }
class PowerRecords : public ::testing::TestWithParam<RecordCase> {};
TEST_P(PowerRecords, ExactBytes)
{
    auto opts = readerOptions();
    HANDLE queue = CreateMsgQueue(nullptr, &opts);
    HANDLE notifications = RequestPowerNotifications(queue, POWER_NOTIFY_ALL);
    ASSERT_NE(notifications, nullptr);
    GetParam().drive();
    EXPECT_EQ(readPowerRecord(queue), GetParam().bytes);
    EXPECT_TRUE(readPowerRecord(queue).empty());
    EXPECT_EQ(StopPowerNotifications(notifications), static_cast<DWORD>(ERROR_SUCCESS));
    CloseMsgQueue(queue);
}
INSTANTIATE_TEST_SUITE_P(Table, PowerRecords,
    ::testing::Values(
        RecordCase { "Suspend", [] { wince::system::powerTransition(POWER_STATE_SUSPEND, u"suspend"); },
            bytesOf({ 1, 0, 0, 0, 0, 0, 0x20, 0, 16, 0, 0, 0, 's', 0, 'u', 0, 's', 0, 'p', 0, 'e', 0, 'n', 0, 'd', 0, 0, 0 }) },
        RecordCase { "On", [] { wince::system::powerTransition(POWER_STATE_ON, u"on"); },
            bytesOf({ 1, 0, 0, 0, 0, 0, 1, 0, 6, 0, 0, 0, 'o', 0, 'n', 0, 0, 0 }) },
        RecordCase { "Resume", [] { wince::system::powerResume(); }, bytesOf({ 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) },
        RecordCase { "SuspendWithAnotherBit", [] { wince::system::powerTransition(POWER_STATE_SUSPEND | POWER_STATE_IDLE, u"x"); },
            bytesOf({ 1, 0, 0, 0, 0, 0, 0x30, 0, 4, 0, 0, 0, 'x', 0, 0, 0 }) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Power, OnlyTheKindsAskedForArrive)
{
    auto opts = readerOptions();
    HANDLE transitions = CreateMsgQueue(nullptr, &opts);
    HANDLE resumes = CreateMsgQueue(nullptr, &opts);
    HANDLE n1 = RequestPowerNotifications(transitions, PBT_TRANSITION);
    HANDLE n2 = RequestPowerNotifications(resumes, PBT_RESUME);
    wince::system::suspendAndResume();

    auto first = readPowerRecord(transitions);
    auto second = readPowerRecord(transitions);
    ASSERT_EQ(first.size(), 28u);
    ASSERT_EQ(second.size(), 18u);
    DWORD flags1, flags2;
    std::memcpy(&flags1, first.data() + 4, 4);
    std::memcpy(&flags2, second.data() + 4, 4);
    EXPECT_EQ(flags1, POWER_STATE_SUSPEND);
    EXPECT_EQ(flags2, POWER_STATE_ON);
    EXPECT_TRUE(readPowerRecord(transitions).empty());

    auto resume = readPowerRecord(resumes);
    ASSERT_EQ(resume.size(), 12u);
    EXPECT_EQ(resume[0], PBT_RESUME);
    EXPECT_TRUE(readPowerRecord(resumes).empty());

    StopPowerNotifications(n1);
    StopPowerNotifications(n2);
    CloseMsgQueue(transitions);
    CloseMsgQueue(resumes);
}

TEST(Power, StoppedNotificationsWriteNothing)
{
    auto opts = readerOptions();
    HANDLE queue = CreateMsgQueue(nullptr, &opts);
    HANDLE n = RequestPowerNotifications(queue, PBT_TRANSITION);
    EXPECT_EQ(StopPowerNotifications(n), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(StopPowerNotifications(n), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    wince::system::powerTransition(POWER_STATE_SUSPEND, u"suspend");
    EXPECT_TRUE(readPowerRecord(queue).empty());
    CloseMsgQueue(queue);
}

TEST(Power, RecordsThatDoNotFitAreDroppedForThatQueueOnly)
{
    auto tight = readerOptions(20);      // "suspend" needs 28 bytes
    auto small = readerOptions(44, 1);   // one message at most
    HANDLE tooShort = CreateMsgQueue(nullptr, &tight);
    HANDLE oneSlot = CreateMsgQueue(nullptr, &small);
    HANDLE n1 = RequestPowerNotifications(tooShort, PBT_TRANSITION);
    HANDLE n2 = RequestPowerNotifications(oneSlot, PBT_TRANSITION);
    wince::debug::clear();
    wince::system::powerTransition(POWER_STATE_SUSPEND, u"suspend");
    wince::system::powerTransition(POWER_STATE_ON, u"on");
    EXPECT_TRUE(readPowerRecord(tooShort, 0).size() == 18); // "on" fits, "suspend" did not
    EXPECT_EQ(readPowerRecord(oneSlot, 0).size(), 28u);    // the second found the queue full
    EXPECT_TRUE(readPowerRecord(oneSlot, 0).empty());
    EXPECT_NE(wince::debug::text().find(u"power notification dropped"), std::u16string::npos);
    StopPowerNotifications(n1);
    StopPowerNotifications(n2);
    CloseMsgQueue(tooShort);
    CloseMsgQueue(oneSlot);
}

// The power monitor's protocol: a reader that blocks for ever, woken by a suspend record,
// then by the stop message of a sender; stopping the notifications after closing the queue.
TEST(Power, MonitorLoop)
{
    auto monitor = MSGQUEUEOPTIONS { 20, 0, 0, 44, TRUE };
    HANDLE queue = CreateMsgQueue(u"MonitorSysPower", &monitor);
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE notifications = RequestPowerNotifications(queue, PBT_TRANSITION);
    ASSERT_NE(notifications, nullptr);

    int restarts = 0;
    DWORD result = 0;
    std::thread thread([&] {
        for (;;) {
            BYTE buffer[220] = {};
            DWORD got = 0, flags = 0;
            if (!ReadMsgQueue(queue, buffer, sizeof buffer, &got, INFINITE, &flags))
                break;
            DWORD code, powerFlags;
            std::memcpy(&code, buffer, 4);
            std::memcpy(&powerFlags, buffer + 4, 4);
            if (code == 0x10001) {
                result = 1;
                break;
            }
            if (code == PBT_TRANSITION && (powerFlags & 0xFFFF0000u) == POWER_STATE_SUSPEND)
                ++restarts;
        }
    });
    wince::system::suspendAndResume();
    wince::system::powerTransition(POWER_STATE_SUSPEND | POWER_STATE_IDLE, u"other");

    auto sender = MSGQUEUEOPTIONS { 20, 0, 5, 44, FALSE };
    HANDLE writer = CreateMsgQueue(u"MonitorSysPower", &sender);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    BYTE stop[16] = { 0x01, 0x00, 0x01, 0x00 };
    EXPECT_TRUE(WriteMsgQueue(writer, stop, sizeof stop, INFINITE, 0));
    CloseMsgQueue(writer);
    thread.join();
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(restarts, 1);
    CloseMsgQueue(queue);
    EXPECT_EQ(StopPowerNotifications(notifications), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(Power, ReaderEndsWhenTheOnlyWriterIsThePowerManagerAndItStops)
{
    auto opts = readerOptions();
    HANDLE queue = CreateMsgQueue(nullptr, &opts);
    HANDLE notifications = RequestPowerNotifications(queue, PBT_TRANSITION);
    DWORD error = 0;
    std::thread reader([&] {
        BYTE buffer[64];
        DWORD got = 0, flags = 0;
        if (!ReadMsgQueue(queue, buffer, sizeof buffer, &got, INFINITE, &flags))
            error = GetLastError();
    });
    EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(queue, 1, 10000));
    StopPowerNotifications(notifications);
    reader.join();
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
    CloseMsgQueue(queue);
}

} // namespace
