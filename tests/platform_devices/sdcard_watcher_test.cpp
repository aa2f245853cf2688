// The SD-card watcher through the simulated device manager: mounts and unmounts reach a
// window as 1 and 0, a card mounted before the start is reported at once, the card's name
// forms and its path as the storage paths read it too, stopping, and a watcher without
// its queue.
#include "devices_test_support.h"
#include "log_capture.h"
#include "wait_until.h"

#include <platform.h>
#include <sdcardfuncs.h>
#include <storagepaths.h>

#include <wince/fault.h>
#include <wince/system.h>
#include <wince/wait_testing.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using devices_test::MessageWindow;
using Posts = std::vector<std::pair<WPARAM, LPARAM>>;

namespace {

constexpr UINT CARD_MESSAGE = WM_APP + 19;

// Each test starts with no volume but the flash disk mounted and no External1.
class SDCardWatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const std::u16string& volume : wince::system::mountedVolumes()) {
            if (volume != u"My Flash Disk")
                wince::system::unmountVolume(volume);
        }
        devices_test::setInformationString(u"External1", nullptr);
        // Unmounted cards wait in cards/ under the name they had; start from none.
        std::error_code error;
        std::filesystem::remove_all(devices_test::root() / "cards", error);
    }
    void TearDown() override
    {
        sdcard_stopThread(&m_watcher);
        wince::fault::clear();
        g_stopAllThreads = false;
        SetUp();
    }

    void startWatcher()
    {
        m_watcher = new SDCardThread(m_window.handle(), CARD_MESSAGE);
        ASSERT_TRUE(m_watcher->start());
    }

    MessageWindow m_window { CARD_MESSAGE };
    SALThread* m_watcher = nullptr;
};

TEST_F(SDCardWatcher, MountAndUnmountPostOneAndZero)
{
    startWatcher();
    ASSERT_TRUE(wince::system::mountVolume(u"Storage Card"));
    EXPECT_EQ(m_window.waitFor(1), (Posts { { 1, 0 } }));
    ASSERT_TRUE(wince::system::unmountVolume(u"Storage Card"));
    EXPECT_EQ(m_window.waitFor(2), (Posts { { 1, 0 }, { 0, 0 } }));
    ASSERT_TRUE(wince::system::mountVolume(u"Storage Card"));
    EXPECT_EQ(m_window.waitFor(3), (Posts { { 1, 0 }, { 0, 0 }, { 1, 0 } }));
}

TEST_F(SDCardWatcher, CardMountedBeforeTheStartIsReportedAtOnce)
{
    ASSERT_TRUE(wince::system::mountVolume(u"Storage Card"));
    startWatcher();
    EXPECT_EQ(m_window.waitFor(1), (Posts { { 1, 0 } }));
    sdcard_stopThread(&m_watcher);
    EXPECT_EQ(m_window.take(), (Posts { { 1, 0 } })); // once
}

TEST_F(SDCardWatcher, RecordsAreLoggedAndTheCardLinesWritten)
{
    {
        LogCapture log;
        startWatcher();
        ASSERT_TRUE(wince::system::mountVolume(u"Storage Card"));
        ASSERT_EQ(m_window.waitFor(1).size(), 1u);
        ASSERT_TRUE(wince::system::unmountVolume(u"Storage Card"));
        ASSERT_EQ(m_window.waitFor(2).size(), 2u);
        sdcard_stopThread(&m_watcher);
        // The flash disk is a mounted FAT volume too: replayed at the start, logged, ignored.
        EXPECT_EQ(log.count("SDCardThread::execute(): { 0x169e1941, 0x4ce, 0x4690, { 0x97, 0xac, 0x77, 0x61, 0x87, 0xeb, 0x67, 0xcc } }"), 3u)
            << log.text();
        EXPECT_EQ(log.count("SDCardThread::execute(): 28 My Flash Disk\r\n"), 1u);
        EXPECT_EQ(log.count("SDCardThread::execute(): 26 Storage Card\r\n"), 2u) << log.text();
        EXPECT_EQ(log.count("DEBUG, SDCardThread::execute(): Card inserted\r\n"), 1u);
        EXPECT_EQ(log.count("DEBUG, SDCardThread::execute(): Card removed\r\n"), 1u);
        EXPECT_TRUE(log.has("TRACE, SDCardThread::execute()-\r\n"));
    }
}

struct NameCase {
    const char* name;
    const WCHAR* external1; // null: no value, the default "\Storage Card"
    const WCHAR* volume; // mounted once the watcher runs
    const char* recordLine; // the DEBUG line of its record
    bool posts;
};
class SDCardNames : public SDCardWatcher, public ::testing::WithParamInterface<NameCase> { };

TEST_P(SDCardNames, OnlyTheCardIsReported)
{
    const NameCase& c = GetParam();
    devices_test::setInformationString(u"External1", c.external1);
    {
        LogCapture log(4);
        startWatcher();
        ASSERT_TRUE(wince::system::mountVolume(c.volume));
        ASSERT_TRUE(waitUntil([&] { return log.has(c.recordLine); })) << log.text();
        sdcard_stopThread(&m_watcher); // joined: whatever it posted is queued now
    }
    EXPECT_EQ(m_window.take(), (c.posts ? Posts { { 1, 0 } } : Posts {}));
}

INSTANTIATE_TEST_SUITE_P(Table, SDCardNames,
    ::testing::Values(NameCase { "default_path", nullptr, u"Storage Card", "execute(): 26 Storage Card\r\n", true },
        NameCase { "longer_name", nullptr, u"Storage Card2", "execute(): 28 Storage Card2\r\n", false },
        NameCase { "other_case", nullptr, u"STORAGE CARD", "execute(): 26 STORAGE CARD\r\n", true },
        NameCase { "registry_path", u"\\SD Karte", u"SD Karte", "execute(): 18 SD Karte\r\n", true },
        NameCase { "registry_path_other_volume", u"\\SD Karte", u"Storage Card", "execute(): 26 Storage Card\r\n", false },
        NameCase { "registry_path_without_backslash", u"Storage Card", u"Storage Card", "execute(): 26 Storage Card\r\n", true }),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// The storage paths and the watcher read the card's path from External1 alike: only a
// missing value gives "\Storage Card"; an empty one stays empty and names no volume.
struct CardPathCase {
    const char* name;
    const WCHAR* external1; // null: no value
    const WCHAR* cardPath;
    const WCHAR* volume; // mounted once the watcher runs
    const char* recordLine;
    bool posts;
};
class SDCardPathReaders : public SDCardWatcher, public ::testing::WithParamInterface<CardPathCase> { };

TEST_P(SDCardPathReaders, StoragePathsAndTheWatcherTakeTheSameCardPath)
{
    const CardPathCase& c = GetParam();
    devices_test::setInformationString(u"External1", c.external1);

    StoragePaths paths;
    ASSERT_TRUE(paths.construct());
    EXPECT_EQ(std::u16string(paths.getExternalPath()), c.cardPath);
    EXPECT_EQ(std::u16string(paths.getMapDataPath()), std::u16string(c.cardPath) + u"\\Tamrix");

    {
        LogCapture log(4);
        startWatcher();
        ASSERT_TRUE(wince::system::mountVolume(c.volume));
        ASSERT_TRUE(waitUntil([&] { return log.has(c.recordLine); })) << log.text();
        sdcard_stopThread(&m_watcher); // joined: whatever it posted is queued now
    }
    EXPECT_EQ(m_window.take(), (c.posts ? Posts { { 1, 0 } } : Posts {}));
}

INSTANTIATE_TEST_SUITE_P(Table, SDCardPathReaders,
    ::testing::Values(CardPathCase { "missing", nullptr, u"\\Storage Card", u"Storage Card", "execute(): 26 Storage Card\r\n", true },
        CardPathCase { "empty", u"", u"", u"Storage Card", "execute(): 26 Storage Card\r\n", false },
        CardPathCase { "a_value", u"\\SD Karte", u"\\SD Karte", u"SD Karte", "execute(): 18 SD Karte\r\n", true }),
    [](const ::testing::TestParamInfo<CardPathCase>& info) { return std::string(info.param.name); });

TEST_F(SDCardWatcher, StopWhileWaitingEndsWithinOneCycle)
{
    startWatcher();
    // Inside its 1000 ms wait: the watcher is the only thread here that waits.
    ASSERT_TRUE(wince::wait_testing::waitForBlockedWaiters(1, 10000));
    const DWORD before = GetTickCount();
    EXPECT_TRUE(sdcard_stopThread(&m_watcher));
    EXPECT_EQ(m_watcher, nullptr);
    EXPECT_LT(GetTickCount() - before, 4000u); // 10 ms pause + 1000 ms wait, with slack for a loaded machine
}

TEST_F(SDCardWatcher, StopAllThreadsEndsTheWatcherByItself)
{
    startWatcher();
    g_stopAllThreads = true;
    ASSERT_TRUE(waitUntil([&] { return !m_watcher->isRunning(); }));
    EXPECT_TRUE(sdcard_stopThread(&m_watcher));
}

TEST_F(SDCardWatcher, WatcherStartedWithStopAllThreadsSetDoesNotLoop)
{
    g_stopAllThreads = true;
    ASSERT_TRUE(wince::system::mountVolume(u"Storage Card"));
    startWatcher();
    ASSERT_TRUE(waitUntil([&] { return !m_watcher->isRunning(); }));
    EXPECT_EQ(m_window.take(), Posts {});
}

TEST_F(SDCardWatcher, FailedQueueCreationEndsTheThreadWithItsErrorLine)
{
    {
        LogCapture log(7);
        wince::fault::set("CreateMsgQueue", 0, ERROR_OUTOFMEMORY, 1);
        startWatcher();
        ASSERT_TRUE(waitUntil([&] { return !m_watcher->isRunning(); })); // ends without a stop
        sdcard_stopThread(&m_watcher);
        EXPECT_EQ(log.count("ERROR, SDCardThread::execute(): WaitForSingleObject() failed, error 6\r\n"), 1u) << log.text();
        EXPECT_TRUE(log.has("SDCardThread::execute()-\r\n"));
        EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // The watcher is joined: anything it could have posted is queued by now.
    ASSERT_TRUE(wince::system::mountVolume(u"Storage Card"));
    EXPECT_EQ(m_window.take(), Posts {});
}

TEST(SDCardStop, EmptyHolderAnswersTrue)
{
    SALThread* holder = nullptr;
    EXPECT_TRUE(sdcard_stopThread(&holder));
    EXPECT_EQ(holder, nullptr);
    EXPECT_TRUE(sdcard_stopThread(nullptr));
}

TEST(SDCardStop, WatcherNeverStartedIsDeletedQuietly)
{
    SALThread* holder = new SDCardThread(nullptr, CARD_MESSAGE);
    EXPECT_TRUE(sdcard_stopThread(&holder));
    EXPECT_EQ(holder, nullptr);
}

// ---- Records as the watcher reads them -------------------------------------------------

// A record: the FAT mount class, attached TRUE, cbName, then `nameBytes` as given.
std::vector<BYTE> record(int cbName, const std::u16string& name, bool terminated)
{
    std::vector<BYTE> bytes(28, 0);
    const GUID guid = FATFS_MOUNT_GUID;
    const BOOL attached = TRUE;
    std::memcpy(bytes.data(), &guid, 16);
    std::memcpy(bytes.data() + 20, &attached, 4);
    std::memcpy(bytes.data() + 24, &cbName, 4);
    const size_t chars = name.size() + (terminated ? 1 : 0);
    bytes.resize(28 + chars * 2);
    std::memcpy(bytes.data() + 28, name.c_str(), chars * 2);
    return bytes;
}

struct RecordCase {
    const char* name;
    std::vector<BYTE> bytes;
    BOOL parsed;
    std::u16string seenName; // the name within cbName and the bytes read
};
class SDCardRecordParse : public ::testing::TestWithParam<RecordCase> { };

TEST_P(SDCardRecordParse, NameIsBoundedByCbNameAndTheBytesRead)
{
    const RecordCase& c = GetParam();
    // An exactly sized heap copy: a read beyond the record is caught by the sanitizers.
    std::vector<DWORD> aligned((c.bytes.size() + 3) / 4 + 1);
    auto* bytes = reinterpret_cast<BYTE*>(aligned.data());
    std::memcpy(bytes, c.bytes.data(), c.bytes.size());
    SDCardRecord parsed {};
    ASSERT_EQ(sdcard_parseRecord(bytes, static_cast<DWORD>(c.bytes.size()), &parsed), c.parsed);
    if (c.parsed) {
        EXPECT_EQ(std::u16string(parsed.name, parsed.nameChars), c.seenName);
        EXPECT_TRUE(parsed.attached);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SDCardRecordParse,
    ::testing::Values(RecordCase { "header_only", record(0, u"", false), TRUE, u"" },
        RecordCase { "too_short", std::vector<BYTE>(27, 0), FALSE, u"" },
        RecordCase { "as_sent", record(26, u"Storage Card", true), TRUE, u"Storage Card" },
        RecordCase { "cbName_beyond_the_bytes", record(4000, u"Storage Card", false), TRUE, u"Storage Card" },
        RecordCase { "cbName_shorter_than_the_name", record(8, u"Storage Card", true), TRUE, u"Stor" },
        RecordCase { "negative_cbName", record(-2, u"Storage Card", true), TRUE, u"" },
        RecordCase { "odd_cbName", record(5, u"Storage Card", true), TRUE, u"St" },
        RecordCase { "odd_byte_count", [] { auto r = record(26, u"Storage Card", false); r.pop_back(); return r; }(),
            TRUE, u"Storage Car" }),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

struct CardNameCase {
    const char* name;
    const char16_t* recordName;
    const char16_t* cardPath;
    BOOL isCard;
};
class SDCardNameForms : public ::testing::TestWithParam<CardNameCase> { };

TEST_P(SDCardNameForms, MatchesTheCardPathOrItWithoutItsFirstCharacter)
{
    const CardNameCase& c = GetParam();
    const std::u16string name(c.recordName);
    EXPECT_EQ(sdcard_isCardName(name.data(), name.size(), c.cardPath), c.isCard);
}

INSTANTIATE_TEST_SUITE_P(Table, SDCardNameForms,
    ::testing::Values(CardNameCase { "bare_name", u"Storage Card", u"\\Storage Card", TRUE },
        CardNameCase { "rooted_name", u"\\Storage Card", u"\\Storage Card", TRUE },
        CardNameCase { "rooted_longer_name", u"\\Storage Card2", u"\\Storage Card", FALSE },
        CardNameCase { "bare_longer_name", u"Storage Card2", u"\\Storage Card", FALSE },
        CardNameCase { "shorter_name", u"Storage Car", u"\\Storage Card", FALSE },
        CardNameCase { "other_case", u"sTORAGE cARD", u"\\Storage Card", TRUE },
        CardNameCase { "rooted_other_case", u"\\STORAGE CARD", u"\\storage card", TRUE },
        CardNameCase { "latin1_case", u"Carte m\u00C9moire", u"\\Carte m\u00E9moire", TRUE },
        CardNameCase { "rooted_name_bare_path", u"\\Storage Card", u"Storage Card", FALSE },
        CardNameCase { "bare_name_bare_path", u"Storage Card", u"Storage Card", TRUE },
        CardNameCase { "empty_name", u"", u"\\Storage Card", FALSE },
        CardNameCase { "empty_path", u"x", u"", FALSE }),
    [](const ::testing::TestParamInfo<CardNameCase>& info) { return std::string(info.param.name); });

} // namespace
