// Conformance of device notifications and storage-card mounts: DEVDETAIL bytes, replay of
// mounted volumes, the file system following the mounts.
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <ostream>

#include <wince/system.h>

#include "ipc_device.h"

namespace {

// Checks the records a message queue receives as volumes come and go, and that folders appear and
// vanish with them. Tests register a queue for the FAT mount class, mount or unmount through
// wince::system, and decode the messages with readRecord. Mount state outlives a single test: "My
// Flash Disk" is expected to be mounted throughout, while "Storage Card" must be gone when a test
// ends.
struct Record {
    GUID guid;
    DWORD reserved;
    BOOL attached;
    // Bytes, not characters, and including the terminator: "Storage Card" is 12 + 1 units, so 26.
    int cbName;
    // Keeps the terminator, so comparisons must append u'\0'.
    std::u16string name;
    DWORD size;
};

// Returns nullopt if no message arrives in time; the default timeout of 0 only polls. Fields are
// copied from fixed offsets, which pins the byte layout. The name's length comes from the message
// size, not from cbName, so the two can be checked against each other. A message must have at
// least the 28 header bytes, as got - 28 is unsigned.
std::optional<Record> readRecord(HANDLE queue, DWORD timeout = 0)
{
    BYTE buffer[584];
    DWORD got = 0, flags = 0;
    if (!ReadMsgQueue(queue, buffer, sizeof buffer, &got, timeout, &flags))
        return std::nullopt;
    Record r {};
    std::memcpy(&r.guid, buffer, 16);
    std::memcpy(&r.reserved, buffer + 16, 4);
    std::memcpy(&r.attached, buffer + 20, 4);
    std::memcpy(&r.cbName, buffer + 24, 4);
    r.name.assign(reinterpret_cast<const char16_t*>(buffer + 28), (got - 28) / 2);
    r.size = got;
    return r;
}

// The SD-card watcher's queue: unnamed, for reading, no limit, 4096-byte messages.
HANDLE watcherQueue()
{
    MSGQUEUEOPTIONS opts { 20, 0, 0, 4096, TRUE };
    return CreateMsgQueue(nullptr, &opts);
}

class Devices : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT, so a card left mounted does not reach the next test. The
    // folder exists only while the card is mounted, and its absence means there is nothing to
    // undo.
    void TearDown() override
    {
        if (!std::filesystem::exists(ipc_test::root() / "fs" / "Storage Card"))
            return;
        wince::system::unmountVolume(u"Storage Card");
    }
};

TEST_F(Devices, OnlyTheFatMountClassIsServed)
{
    HANDLE queue = watcherQueue();
    GUID other = FATFS_MOUNT_GUID;
    // Changing one bit is enough to make a different class of the copy.
    other.Data1 ^= 1;
    EXPECT_EQ(RequestDeviceNotifications(&other, queue, TRUE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // A null class is accepted as a request without a class filter.
    HANDLE all = RequestDeviceNotifications(nullptr, queue, FALSE);
    EXPECT_NE(all, nullptr);
    EXPECT_TRUE(StopDeviceNotifications(all));
    // The first stop ended the registration, so the same handle is now invalid.
    EXPECT_FALSE(StopDeviceNotifications(all));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RequestDeviceNotifications(&FATFS_MOUNT_GUID, nullptr, TRUE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseMsgQueue(queue);
}

TEST_F(Devices, ReplayReportsTheMountedVolumesWithExactRecords)
{
    ASSERT_TRUE(wince::system::mountVolume(u"Storage Card"));
    HANDLE queue = watcherQueue();
    HANDLE n = RequestDeviceNotifications(&FATFS_MOUNT_GUID, queue, TRUE);
    ASSERT_NE(n, nullptr);

    // Replay order matters: the flash disk is reported before the card.
    auto flash = readRecord(queue);
    auto card = readRecord(queue);
    ASSERT_TRUE(flash && card);
    EXPECT_FALSE(readRecord(queue)); // "Windows" is a folder, not a volume
    EXPECT_EQ(flash->name, std::u16string(u"My Flash Disk") + u'\0');
    EXPECT_EQ(card->name, std::u16string(u"Storage Card") + u'\0');
    EXPECT_EQ(card->cbName, 26);
    // 28 header bytes plus the 26 of the name; the message is not padded to a fixed size.
    EXPECT_EQ(card->size, 28u + 26u);
    EXPECT_TRUE(IsEqualGUID(card->guid, FATFS_MOUNT_GUID));
    EXPECT_EQ(card->reserved, 0u);
    EXPECT_EQ(card->attached, TRUE);
    // The GUID's bytes as the device lays them out.
    BYTE guidBytes[16];
    // The comparison with FATFS_MOUNT_GUID would still pass if that constant were wrong; the
    // literal bytes would not.
    std::memcpy(guidBytes, &card->guid, 16);
    const BYTE expected[16] = { 0x41, 0x19, 0x9E, 0x16, 0xCE, 0x04, 0x90, 0x46, 0x97, 0xAC, 0x77, 0x61, 0x87, 0xEB, 0x67, 0xCC };
    EXPECT_EQ(std::memcmp(guidBytes, expected, 16), 0);

    StopDeviceNotifications(n);
    CloseMsgQueue(queue);
}

TEST_F(Devices, WithoutReplayOnlyChangesArrive)
{
    HANDLE queue = watcherQueue();
    HANDLE n = RequestDeviceNotifications(&FATFS_MOUNT_GUID, queue, FALSE);
    // The flash disk is mounted already, yet without replay it must not be reported.
    EXPECT_FALSE(readRecord(queue));
    ASSERT_TRUE(wince::system::mountVolume());
    // The watcher's way: wait for the queue, then read without waiting.
    EXPECT_EQ(WaitForSingleObject(queue, 1000), WAIT_OBJECT_0);
    auto in = readRecord(queue);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->attached, TRUE);
    EXPECT_EQ(in->name, std::u16string(u"Storage Card") + u'\0');
    ASSERT_TRUE(wince::system::unmountVolume());
    auto out = readRecord(queue);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->attached, FALSE);
    EXPECT_EQ(out->name, std::u16string(u"Storage Card") + u'\0');

    StopDeviceNotifications(n);
    // The queue is still open, so silence here comes from the ended registration. TearDown
    // unmounts this card.
    ASSERT_TRUE(wince::system::mountVolume());
    EXPECT_FALSE(readRecord(queue)); // stopped
    CloseMsgQueue(queue);
}

TEST_F(Devices, TheFileSystemFollowsTheMounts)
{
    EXPECT_EQ(GetFileAttributesW(u"\\Storage Card"), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(wince::system::mountVolume());
    EXPECT_EQ(wince::system::mountedVolumes(), (std::vector<std::u16string> { u"My Flash Disk", u"Storage Card" }));
    EXPECT_NE(GetFileAttributesW(u"\\Storage Card") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // Written through the host path, not the emulated API. The temporary stream closes at the end
    // of the statement, so the file is complete before the unmount.
    std::ofstream(ipc_test::root() / "fs" / "Storage Card" / "paths.xml") << "<paths/>";

    ASSERT_TRUE(wince::system::unmountVolume());
    EXPECT_EQ(GetFileAttributesW(u"\\Storage Card"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"\\Storage Card\\paths.xml"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(wince::system::mountedVolumes(), (std::vector<std::u16string> { u"My Flash Disk" }));

    // The same card comes back with its files.
    ASSERT_TRUE(wince::system::mountVolume());
    EXPECT_NE(GetFileAttributesW(u"\\Storage Card\\paths.xml"), INVALID_FILE_ATTRIBUTES);
}

struct RefusedCase {
    const char* name;
    std::u16string volume;
    // Selects the call: true for mountVolume, false for unmountVolume.
    bool mount;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
class RefusedMounts : public ::testing::TestWithParam<RefusedCase> {};
TEST_P(RefusedMounts, AnswerFalseAndChangeNothing)
{
    // The expectation is relative to this snapshot, but the rows still need the flash disk mounted
    // and the card unmounted.
    auto before = wince::system::mountedVolumes();
    wince::debug::clear();
    auto& c = GetParam();
    EXPECT_FALSE(c.mount ? wince::system::mountVolume(c.volume) : wince::system::unmountVolume(c.volume));
    EXPECT_EQ(wince::system::mountedVolumes(), before);
    EXPECT_NE(wince::debug::text().find(u"wince: volume"), std::u16string::npos);
    // Where "../escape" would land if it were resolved from the fs folder.
    EXPECT_FALSE(std::filesystem::exists(ipc_test::root() / "escape"));
}
// The last argument names each test after its row, so row names must be unique and usable as test
// names.
INSTANTIATE_TEST_SUITE_P(Table, RefusedMounts,
    ::testing::Values(RefusedCase { "MountedAlready", u"My Flash Disk", true },
        RefusedCase { "NotMounted", u"Storage Card", false },
        RefusedCase { "UnknownVolume", u"Windows", false },
        RefusedCase { "Climbing", u"../escape", true },
        RefusedCase { "Separator", u"Storage Card/x", true },
        RefusedCase { "Empty", u"", true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
