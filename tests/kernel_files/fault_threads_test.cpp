// Fault injection through the file calls, and the file layer used from several threads.
#include "files_fixture.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>
#include <wince/cstream.h>
#include <wince/fault.h>

namespace files_test {
namespace {

class Faults : public FilesTest {};

TEST_F(Faults, CreateFileFailsAfterTheChosenNumberOfCalls)
{
    // The arguments are the call's name, how many calls pass first, the error to report and how
    // many calls then fail. Here the first open works, the second fails and the third works again.
    wince::fault::set("CreateFileW", 1, ERROR_DISK_FULL, 1);
    HANDLE first = open(u"one.txt", kRW, 0, CREATE_NEW);
    EXPECT_NE(first, INVALID_HANDLE_VALUE);
    CloseHandle(first);
    EXPECT_EQ(open(u"two.txt", kRW, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // The injected failure must come before the file is created. The third open depends on this
    // too, as CREATE_NEW fails on an existing name.
    EXPECT_FALSE(std::filesystem::exists(host("two.txt")));
    HANDLE third = open(u"two.txt", kRW, 0, CREATE_NEW); // the fault was used up
    EXPECT_NE(third, INVALID_HANDLE_VALUE);
    CloseHandle(third);
}

TEST_F(Faults, WriteFileAndMoveFileReportTheInjectedError)
{
    HANDLE file = open(u"data.txt", kRW, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    wince::fault::set("WriteFile", 0, ERROR_DISK_FULL);
    // 99 is a marker that shows whether the failed write sets the count to zero.
    DWORD put = 99;
    EXPECT_FALSE(WriteFile(file, "abc", 3, &put, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(put, 0u);
    // This fault was set without a limit on its failures, so it is cleared before the same write
    // is tried again on the same handle.
    wince::fault::clear();
    EXPECT_TRUE(WriteFile(file, "abc", 3, &put, nullptr));
    // With the handle closed, no sharing conflict can stop the move, so the failure has to come
    // from the fault.
    CloseHandle(file);

    wince::fault::set("MoveFileW", 0, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(MoveFileW(ce(u"data.txt").c_str(), ce(u"moved.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The file holds "abc" just once, so the failed write added nothing, and the refused move left
    // the file in place.
    EXPECT_EQ(hostRead(host("data.txt")), "abc");
    EXPECT_FALSE(std::filesystem::exists(host("moved.txt")));
}

TEST_F(Faults, EveryInjectableCallFails)
{
    hostWrite(host("f.txt"), "f");
    std::filesystem::create_directory(host("dir"));
    // The handle stays open through the whole loop because the read, seek and flush rows use it.
    HANDLE file = open(u"f.txt", kRW, 0, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[4];
    DWORD count;
    WIN32_FIND_DATAW data;
    ULARGE_INTEGER total;
    const struct {
        const char* call;
        // Returns true when the call reports failure in its own way: FALSE,
        // INVALID_SET_FILE_POINTER, INVALID_HANDLE_VALUE or a null stream.
        std::function<bool()> fails;
    } calls[] = {
        { "ReadFile", [&] { return !ReadFile(file, buffer, 1, &count, nullptr); } },
        { "SetFilePointer", [&] { return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER; } },
        { "FlushFileBuffers", [&] { return !FlushFileBuffers(file); } },
        { "DeleteFileW", [&] { return !DeleteFileW(ce(u"f.txt").c_str()); } },
        { "CopyFileW", [&] { return !CopyFileW(ce(u"f.txt").c_str(), ce(u"g.txt").c_str(), TRUE); } },
        { "CreateDirectoryW", [&] { return !CreateDirectoryW(ce(u"new").c_str(), nullptr); } },
        { "RemoveDirectoryW", [&] { return !RemoveDirectoryW(ce(u"dir").c_str()); } },
        { "FindFirstFileW", [&] { return FindFirstFileW(ce(u"*").c_str(), &data) == INVALID_HANDLE_VALUE; } },
        { "GetDiskFreeSpaceExW", [&] { return !GetDiskFreeSpaceExW(u"\\", nullptr, &total, nullptr); } },
        { "fopen", [&] { return fopen("\\My Flash Disk\\x", "w") == nullptr; } },
        { "_wfopen", [&] { return _wfopen(ce(u"y").c_str(), u"w") == nullptr; } },
    };
    for (const auto& c : calls) {
        // The fault hits the very next call and only once, so it is used up before the next row
        // sets its own.
        wince::fault::set(c.call, 0, ERROR_GEN_FAILURE, 1);
        SetLastError(0);
        EXPECT_TRUE(c.fails()) << c.call;
        // f.txt is still open without sharing, so a real deletion would meet a sharing conflict.
        // Expecting ERROR_GEN_FAILURE there means the fault is checked first.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE)) << c.call;
    }
    wince::fault::clear();
    CloseHandle(file);
    // Nothing was changed by the failed calls.
    EXPECT_EQ(hostRead(host("f.txt")), "f");
    // The folder is empty, so a real removal could have succeeded; finding it still there shows
    // that the call stopped early.
    EXPECT_TRUE(std::filesystem::is_directory(host("dir")));
    EXPECT_FALSE(std::filesystem::exists(host("g.txt")));
    EXPECT_FALSE(std::filesystem::exists(host("new")));
}

// Threads open, write, read and close files side by side; sharing decisions and the
// handle table must hold up.
TEST_F(FilesTest, ThreadsShareTheFileLayer)
{
    // Four threads of 50 rounds make 200 rounds, each with two handle opens and one stream open on
    // the common file.
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    hostWrite(host("common.txt"), "common");
    // The threads only count their results in these atomics; the expectations are checked on the
    // main thread after the join.
    std::atomic<int> failures { 0 };
    std::atomic<int> exclusiveWins { 0 };
    std::atomic<int> sharedWins { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop variable changes while the thread runs. The
        // other locals are captured by reference and stay alive until the joins below.
        threads.emplace_back([&, t] {
            // Gives own0.txt to own3.txt. No two threads share one of these files, so any error on
            // them counts as a failure.
            std::u16string own = u"own" + std::u16string(1, static_cast<char16_t>(u'0' + t)) + u".txt";
            for (int round = 0; round < kRounds; ++round) {
                // CREATE_ALWAYS empties the file left by the previous round, so each round starts
                // from nothing.
                HANDLE mine = open(own, kRW, 0, CREATE_ALWAYS);
                DWORD put = 0, got = 0;
                char back[8] = {};
                // The steps run in order and stop at the first failure. The seek back to 0 is
                // needed because the write leaves the position at 6, where the read would find
                // nothing.
                if (mine == INVALID_HANDLE_VALUE || !WriteFile(mine, "thread", 6, &put, nullptr)
                    || SetFilePointer(mine, 0, nullptr, FILE_BEGIN) != 0 || !ReadFile(mine, back, 6, &got, nullptr)
                    || std::string(back, got) != "thread" || !CloseHandle(mine))
                    ++failures;
                // On the common file, opens fail only by sharing: a sharing reader while
                // someone holds it exclusively, an exclusive one while anyone holds it.
                for (DWORD share : { FILE_SHARE_READ | FILE_SHARE_WRITE, 0u }) {
                    HANDLE reader = open(u"common.txt", GENERIC_READ, share, OPEN_EXISTING);
                    if (reader != INVALID_HANDLE_VALUE) {
                        // The handle is held only for a moment, which gives the other threads a
                        // chance to collide with it and also to win.
                        share ? ++sharedWins : ++exclusiveWins;
                        CloseHandle(reader);
                    } else if (GetLastError() != ERROR_SHARING_VIOLATION) {
                        // Losing to another thread's claim is expected and not counted; any other
                        // error is.
                        ++failures;
                    }
                }
                // The stream shares reading and writing, so it can lose only to a thread that
                // holds the file exclusively at that moment.
                FILE* stream = _wfopen(ce(u"common.txt").c_str(), u"rb");
                if (stream)
                    fclose(stream);
                else if (GetLastError() != ERROR_SHARING_VIOLATION)
                    ++failures;
            }
        });
    }
    // Every thread must finish before the counters are read and before the captured locals go out
    // of scope.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Refused opens are not failures, so without these two checks the test would pass even if
    // every open of the common file were turned away.
    EXPECT_GT(exclusiveWins.load(), 0);
    EXPECT_GT(sharedWins.load(), 0);
    // The threads open the common file only for reading, so its contents must be unchanged.
    EXPECT_EQ(hostRead(host("common.txt")), "common");
    // Every claim was released: an exclusive open succeeds and the file can be deleted.
    HANDLE last = open(u"common.txt", kRW, 0, OPEN_EXISTING);
    EXPECT_NE(last, INVALID_HANDLE_VALUE);
    // This handle shares nothing, so it has to be closed before the deletion can succeed.
    CloseHandle(last);
    EXPECT_TRUE(DeleteFileW(ce(u"common.txt").c_str()));
}

} // namespace
} // namespace files_test
