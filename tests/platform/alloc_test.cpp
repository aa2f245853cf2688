// The platform allocator. The bootstrap runs once per process, so every scenario runs in
// a fresh process of its own.
#include "platform_test_support.h"

#include <memheap.h>
#include <plat_alloc.h>
#include <platform.h>
#include <salmutex.h>

#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <wince/fault.h>

extern char** environ;

namespace {

using platform_test::logMemory;

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

bool contains(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

void* allocate(DWORD size)
{
    return os_malloc(size, 0, "caller.cpp", 77);
}

TEST(Allocator, FirstAllocationBootstrapsOnceAndInstallsTheProcessAllocator)
{
    IN_FRESH_PROCESS({
        EXPECT_EQ(g_osMalloc, os_mallocBootstrap);
        void* first = allocate(100);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(g_osMalloc, os_mallocLocal_process);
        EXPECT_TRUE(g_memoryInitDone);
        EXPECT_EQ(CMemHeap::owner(first), g_processMemHeap);
        EXPECT_EQ(g_sharedMemHeap, nullptr);
        EXPECT_EQ(fake_bootstrap::memorySettingsCalls, 1);
        EXPECT_EQ(fake_bootstrap::organiseCalls, 1);
        // Settings without a file stay pending, so the bootstrap's own step tries again.
        EXPECT_EQ(fake_bootstrap::buildCalls, 2);
        void* second = allocate(100);
        EXPECT_NE(second, nullptr);
        EXPECT_EQ(fake_bootstrap::memorySettingsCalls, 1) << "never bootstraps again";
        EXPECT_EQ(fake_bootstrap::buildCalls, 2);
        os_free(first, __FILE__, __LINE__);
        os_free(second, __FILE__, __LINE__);
    });
}

TEST(Allocator, SettingsBuiltByTheMemorySettingsAreNotBuiltAgain)
{
    IN_FRESH_PROCESS({
        fake_bootstrap::buildResult = TRUE;
        ASSERT_NE(allocate(16), nullptr);
        EXPECT_EQ(fake_bootstrap::buildCalls, 1);
    });
}

TEST(Allocator, WindowsMobileDeviceKeepsItsMemoryDivision)
{
    IN_FRESH_PROCESS({
        fake_bootstrap::platform = 31;
        ASSERT_NE(allocate(16), nullptr);
        EXPECT_EQ(fake_bootstrap::organiseCalls, 0);
        EXPECT_TRUE(g_memoryInitDone);
    });
}

TEST(Allocator, AllocationFromInsideTheBootstrapFailsLoudly)
{
    IN_FRESH_PROCESS({
        void* inner = reinterpret_cast<void*>(1);
        fake_bootstrap::duringMemorySettings = [&] { inner = os_malloc(16, 0, "settings.cpp", 5); };
        EXPECT_NE(allocate(32), nullptr);
        EXPECT_EQ(inner, nullptr);
        EXPECT_TRUE(contains(logMemory(), "os_mallocBootstrap(16, settings.cpp, 5): allocation while the memory system starts\r\n"))
            << logMemory();
    });
}

TEST(Allocator, FailedHeapCreationKeepsTheBootstrapInstalled)
{
    IN_FRESH_PROCESS({
        wince::fault::set("HeapCreate", 0, ERROR_NOT_ENOUGH_MEMORY, 1);
        EXPECT_EQ(allocate(16), nullptr);
        EXPECT_EQ(g_osMalloc, os_mallocBootstrap);
        EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_TRUE(contains(logMemory(), ", ERROR, allocateProcessMemHeap(): HeapCreate() failed, error 8\r\n")) << logMemory();
        // The next allocation bootstraps again, and succeeds.
        EXPECT_NE(allocate(16), nullptr);
        EXPECT_EQ(g_osMalloc, os_mallocLocal_process);
        EXPECT_EQ(fake_bootstrap::memorySettingsCalls, 1) << "the memory initialisation ran once";
    });
}

struct PartitionFailureCase {
    const char* name;
    unsigned failures; // HeapAlloc calls that fail once the heap exists
    std::vector<std::string> lines;
    bool allocated;
};
class ProcessPartitionFailure : public ::testing::TestWithParam<PartitionFailureCase> {};

TEST_P(ProcessPartitionFailure, RetriesAndTheirLines)
{
    IN_FRESH_PROCESS({
        // HeapCreate's heap and the CMemHeap object come first; then partitions fail.
        wince::fault::set("HeapAlloc", 1, ERROR_NOT_ENOUGH_MEMORY, GetParam().failures);
        void* block = allocate(100);
        EXPECT_EQ(block != nullptr, GetParam().allocated);
        const std::string text = logMemory();
        for (const std::string& line : GetParam().lines)
            EXPECT_TRUE(contains(text, line)) << line << "\n---\n" << text;
        if (GetParam().allocated) {
            EXPECT_FALSE(contains(text, "even after re-trying")) << text;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Table, ProcessPartitionFailure,
    ::testing::Values(PartitionFailureCase { "CompactHelps", 1, {}, true },
        PartitionFailureCase { "FoundAfterThreeTries", 4,
            { "allocProcessMemHeapPartition( Size=66560 Hint=0x0): failed to allocate requested memory. trying to wait and see\r\n",
                "allocProcessMemHeapPartition - Found some memory after 3 tries\r\n" },
            true },
        PartitionFailureCase { "GivesUpAfterTenTries", 12,
            { "allocProcessMemHeapPartition( Size=66560 Hint=0x0): failed to allocate requested memory. trying to wait and see\r\n",
                "allocProcessMemHeapPartition( Size=66560 Hint=0x0 ): failed to allocate requested memory!!! even after re-trying\r\n",
                ", ERROR, os_mallocLocal_process(caller.cpp, 77): HeapAlloc(100) failed\r\n" },
            false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Allocator, SharedHeapServesEveryRequestWithTheDefaultBound)
{
    IN_FRESH_PROCESS({
        fake_bootstrap::sharedMemHeap = TRUE;
        void* block = allocate(16);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(g_osMalloc, os_mallocLocal_shared);
        ASSERT_NE(g_sharedMemHeap, nullptr);
        EXPECT_EQ(CMemHeap::owner(block), g_sharedMemHeap);
        EXPECT_EQ(g_sharedMemHeap->partitionCount(), 1u);
        EXPECT_EQ(g_sharedMemHeap->partitions()->size, 0x200000u);
        // One memory report, titled "[os_bigMalloc": its three blocks each show the title.
        const std::string text = logMemory();
        EXPECT_EQ(count(text, "MEMORYSTATUS|"), 1u) << text;
        EXPECT_EQ(count(text, "memorystatus|"), 2u) << text;
        EXPECT_EQ(count(text, "[os_bigMalloc|"), 3u) << text;
        void* big = allocate(0x10000);
        EXPECT_EQ(CMemHeap::owner(big), g_sharedMemHeap);
        EXPECT_FALSE(os_isProcessHeapBlock(big));
        os_free(big, __FILE__, __LINE__);
        os_free(block, __FILE__, __LINE__);
    });
}

TEST(Allocator, MemoryReportLayout)
{
    IN_FRESH_PROCESS({
        ASSERT_NE(allocate(16), nullptr); // a process heap for the report's last columns
        platform_test::resetLog();
        os_printMemoryStatus("[os_bigMalloc");
        const std::string text = logMemory();
        const std::string expected[] = {
            "\r\n MEMORYSTATUS|  TickCount|  TotalPhys|  AvailPhys|   UsedPhys|  UsedPages|\r\n",
            "\r\n           MB|           |      64.00|      40.00|      24.00|           |\r\n\r\n",
            " memorystatus|  TotalVirt|  AvailVirt|   UsedVirt| UsedVPages|    MemLoad| ShHeapSize| ShHeapFree| ShHeapUsed|\r\n",
            "[os_bigMalloc|   33554432|   25165824|    8388608|       2048|",
            "           MB|      32.00|      24.00|       8.00|           |           |       0.00|       0.00|           |\r\n\r\n",
            " memorystatus| PrHeapSize| PrHeapFree| PrHeapUsed| ImageCache|\r\n",
            "[os_bigMalloc|      66560|",
            "           MB|       0.06|",
            "|          0|\r\n           MB|",
        };
        for (const std::string& piece : expected)
            EXPECT_TRUE(contains(text, piece)) << piece << "\n---\n" << text;
        EXPECT_TRUE(contains(text, "[os_bigMalloc|")) << text;
        EXPECT_TRUE(contains(text, "        0%|\r\n")) << "empty shared heap shows 0 used";
        // A title longer than 12 characters widens every row's label.
        platform_test::resetLog();
        os_printMemoryStatus("a title of 20 chars.");
        EXPECT_TRUE(contains(logMemory(), "\r\n        MEMORYSTATUS|  TickCount|")) << logMemory();
        platform_test::resetLog();
        os_printMemoryStatus(nullptr);
        EXPECT_TRUE(contains(logMemory(), "\r\nMEMORYSTATUS|  TickCount|")) << logMemory();
    });
}

struct BigCase {
    DWORD size;
    std::vector<DWORD> commits;
};
class BigRegion : public ::testing::TestWithParam<BigCase> {};

TEST_P(BigRegion, CommitsInSixteenMegabyteSteps)
{
    IN_FRESH_PROCESS({
        ASSERT_NE(allocate(16), nullptr);
        platform_test::resetLog();
        g_logLevel = 4;
        char* base = static_cast<char*>(os_bigMallocLocal(GetParam().size, "big.cpp", 9));
        ASSERT_NE(base, nullptr);
        const std::string text = logMemory();
        EXPECT_EQ(count(text, "): pPtr = 0x"), GetParam().commits.size()) << text;
        char* address = base;
        for (DWORD step : GetParam().commits) {
            char line[128];
            std::snprintf(line, sizeof(line), ", DEBUG, os_bigMallocLocal(0x%x, big.cpp, 9): pPtr = 0x%x\r\n", step,
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
            EXPECT_TRUE(contains(text, line)) << line << "\n---\n" << text;
            address += step;
        }
        // The whole region is usable.
        base[0] = 1;
        base[GetParam().size - 1] = 2;
        EXPECT_TRUE(os_bigFreeLocal(base, "big.cpp", 10));
    });
}
INSTANTIATE_TEST_SUITE_P(Sizes, BigRegion,
    ::testing::Values(BigCase { 0x1800000, { 0x1000000, 0x800000 } }, BigCase { 0x1000000, { 0x1000000 } },
        BigCase { 0x200000, { 0x200000 } }, BigCase { 0x2000001, { 0x1000000, 0x1000000, 1 } }));

TEST(Allocator, BigRegionFailures)
{
    IN_FRESH_PROCESS({
        ASSERT_NE(allocate(16), nullptr);
        platform_test::resetLog();
        EXPECT_EQ(os_bigMallocLocal(0, "big.cpp", 1), nullptr);
        EXPECT_TRUE(contains(logMemory(), ", ERROR, os_bigMallocLocal(0x0, big.cpp, 1): VirtualAlloc(MEM_RESERVE) failed, error "))
            << logMemory();
        // The second 16 MB commit fails: the whole reservation goes back.
        platform_test::resetLog();
        wince::fault::set("VirtualAlloc", 2, ERROR_NOT_ENOUGH_MEMORY, 1);
        EXPECT_EQ(os_bigMallocLocal(0x2800000, "big.cpp", 2), nullptr);
        const std::string text = logMemory();
        EXPECT_TRUE(contains(text, ", ERROR, os_bigMallocLocal(0x1800000, big.cpp, 2): VirtualAlloc(MEM_COMMIT) failed, error 8\r\n"))
            << text;
        EXPECT_FALSE(contains(text, "VirtualFree(MEM_RELEASE) failed")) << text;
        EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        wince::fault::clear();
        int local = 0;
        EXPECT_FALSE(os_bigFreeLocal(&local, "big.cpp", 3));
        EXPECT_TRUE(contains(logMemory(), "): VirtualFree(MEM_RELEASE) failed, error ")) << logMemory();
    });
}

TEST(Allocator, SharedPartitionFailureLines)
{
    IN_FRESH_PROCESS({
        fake_bootstrap::sharedMemHeap = TRUE;
        wince::fault::set("VirtualAlloc", 0, ERROR_NOT_ENOUGH_MEMORY, 1);
        EXPECT_EQ(allocate(16), nullptr);
        const std::string text = logMemory();
        EXPECT_TRUE(contains(text, "VirtualAlloc(MEM_RESERVE) failed, error 8\r\n")) << text;
        EXPECT_TRUE(contains(text, "allocSharedMemHeapPartition(allocator, 0x200000, 0x0): failed to allocate requested memory.\r\n")) << text;
        EXPECT_TRUE(contains(text, ", ERROR, os_mallocLocal_shared(caller.cpp, 77): Failed to allocate 16 bytes in shared memory heap\r\n"))
            << text;
        EXPECT_EQ(g_osMalloc, os_mallocLocal_shared);
        EXPECT_NE(allocate(16), nullptr) << "the next request gets a partition";
    });
}

TEST(Allocator, SmallRequestsUseTheProcessHeapBelowTheBound)
{
    IN_FRESH_PROCESS({
        fake_bootstrap::sharedMemHeap = TRUE;
        fake_bootstrap::bigMallocBound = 0x10000;
        void* small = allocate(0xFFFF);
        void* large = allocate(0x10000);
        void* flagged = os_malloc(16, 1, "caller.cpp", 1);
        EXPECT_EQ(CMemHeap::owner(small), g_processMemHeap);
        EXPECT_TRUE(os_isProcessHeapBlock(small));
        EXPECT_EQ(CMemHeap::owner(large), g_sharedMemHeap);
        EXPECT_EQ(CMemHeap::owner(flagged), g_sharedMemHeap) << "nonzero flags go to the shared heap";
        // Frees go to the heap that owns the block.
        DWORD total, freeBefore, used;
        g_processMemHeap->getStatistics(&total, &freeBefore, &used);
        os_free(small, __FILE__, __LINE__);
        DWORD freeAfter;
        g_processMemHeap->getStatistics(&total, &freeAfter, &used);
        EXPECT_EQ(freeAfter - freeBefore, 0x10000u + MEMHEAP_BLOCK_HEADER);
        os_free(large, __FILE__, __LINE__);
        os_free(flagged, __FILE__, __LINE__);
        os_free(nullptr, __FILE__, __LINE__);
        EXPECT_EQ(g_processHeapRetrySize, 0u);
    });
}

TEST(Allocator, FailedProcessAttemptSkipsTheProcessHeapUntilEnoughIsFreed)
{
    IN_FRESH_PROCESS({
        fake_bootstrap::sharedMemHeap = TRUE;
        fake_bootstrap::bigMallocBound = 0x100000;
        // Three process blocks, one standard partition each.
        std::vector<void*> process;
        for (int i = 0; i < 3; ++i) {
            process.push_back(allocate(0xC000));
            ASSERT_EQ(CMemHeap::owner(process.back()), g_processMemHeap);
        }
        // The platform heap refuses the next partition, retries included.
        wince::fault::set("HeapAlloc", 0, ERROR_NOT_ENOUGH_MEMORY, 12);
        void* spilled = allocate(0x20000);
        wince::fault::clear();
        EXPECT_EQ(CMemHeap::owner(spilled), g_sharedMemHeap);
        EXPECT_EQ(g_processHeapRetrySize, 1u);
        EXPECT_TRUE(contains(logMemory(), ", ERROR, os_mallocLocal_shared(caller.cpp, 77): HeapAlloc(131072) failed, allocating from shared memory heap...\r\n"))
            << logMemory();
        // Until 128 KB come back to the process heap, small requests skip it.
        EXPECT_EQ(CMemHeap::owner(allocate(0x100)), g_sharedMemHeap);
        os_free(process[0], __FILE__, __LINE__);
        os_free(process[1], __FILE__, __LINE__);
        EXPECT_EQ(g_processHeapRetrySize, 0xC000u);
        EXPECT_EQ(g_processHeapFreedSince, 0x18000u);
        EXPECT_EQ(CMemHeap::owner(allocate(0x100)), g_sharedMemHeap);
        os_free(process[2], __FILE__, __LINE__);
        EXPECT_EQ(g_processHeapFreedSince, 0x24000u);
        // Larger than the largest block freed since: still the shared heap.
        EXPECT_EQ(CMemHeap::owner(allocate(0xC010)), g_sharedMemHeap);
        // Small enough: the process heap again, and the state is back to normal.
        void* back = allocate(0x100);
        EXPECT_EQ(CMemHeap::owner(back), g_processMemHeap);
        EXPECT_EQ(g_processHeapRetrySize, 0u);
        EXPECT_EQ(g_processHeapFreedSince, 0u);
    });
}

TEST(Allocator, ReallocationEdgeCases)
{
    IN_FRESH_PROCESS({
        char* p = static_cast<char*>(os_reallocLocal(nullptr, 40, "r.cpp", 1));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(g_osMalloc, os_mallocLocal_process) << "a null block allocates through os_malloc";
        std::strcpy(p, "contents");
        char* q = static_cast<char*>(os_reallocLocal(p, 4000, "r.cpp", 2));
        ASSERT_NE(q, nullptr);
        EXPECT_STREQ(q, "contents");
        EXPECT_EQ(os_reallocLocal(q, 0, "r.cpp", 3), nullptr);
        // A failed reallocation leaves the block and says so.
        char* r = static_cast<char*>(allocate(64));
        std::strcpy(r, "kept");
        EXPECT_EQ(os_reallocLocal(r, 0xFFFFFFF0u, "r.cpp", 4), nullptr);
        EXPECT_STREQ(r, "kept");
        EXPECT_TRUE(contains(logMemory(), ", r.cpp, 4): ProcessHeapAlloc(0) failed, error ")) << logMemory();
    });
}

TEST(Allocator, ReallocationMovesBetweenTheHeaps)
{
    IN_FRESH_PROCESS({
        fake_bootstrap::sharedMemHeap = TRUE;
        fake_bootstrap::bigMallocBound = 0x1000;
        char* p = static_cast<char*>(allocate(100));
        ASSERT_EQ(CMemHeap::owner(p), g_processMemHeap);
        std::memset(p, 'p', 100);
        // Growing past the bound moves the block into the shared heap.
        char* q = static_cast<char*>(os_reallocLocal(p, 0x2000, "r.cpp", 1));
        ASSERT_EQ(CMemHeap::owner(q), g_sharedMemHeap);
        EXPECT_EQ(std::string(q, 100), std::string(100, 'p'));
        // A shared block that cannot grow in place or in its heap moves to the process heap.
        wince::fault::set("VirtualAlloc", 0, ERROR_NOT_ENOUGH_MEMORY);
        char* r = static_cast<char*>(os_reallocLocal(q, 0x300000, "r.cpp", 2));
        wince::fault::clear();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(CMemHeap::owner(r), g_processMemHeap);
        EXPECT_EQ(std::string(r, 100), std::string(100, 'p'));
        // Neither heap can take it: the block stays and the failure is told.
        char* small = static_cast<char*>(allocate(64));
        EXPECT_EQ(CMemHeap::owner(small), g_processMemHeap);
        std::strcpy(small, "small");
        EXPECT_EQ(os_reallocLocal(small, 0x800, "r.cpp", 3), small) << "grows in place below the bound";
        wince::fault::set("VirtualAlloc", 0, ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(os_reallocLocal(small, 0x300000, "r.cpp", 4), nullptr);
        wince::fault::clear();
        EXPECT_STREQ(small, "small");
        EXPECT_TRUE(contains(logMemory(), ", r.cpp, 4): failed to reallocate in both process and shared memory, error 8\r\n")) << logMemory();
    });
}

TEST(Allocator, ConcurrentCallersKeepBothHeapsSound)
{
    IN_FRESH_PROCESS({
        fake_bootstrap::sharedMemHeap = TRUE;
        fake_bootstrap::bigMallocBound = 0x800;
        ASSERT_NE(allocate(16), nullptr); // the bootstrap runs before other threads exist
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t] {
                std::vector<std::pair<unsigned char*, DWORD>> live;
                for (int i = 0; i < 3000; ++i) {
                    const DWORD size = 16u << ((i + t) % 8);
                    auto* p = static_cast<unsigned char*>(allocate(size));
                    ASSERT_NE(p, nullptr);
                    std::memset(p, t, size);
                    live.emplace_back(p, size);
                    if (i % 3 == 2) {
                        auto [q, qsize] = live[live.size() / 2];
                        ASSERT_EQ(q[qsize - 1], t);
                        q = static_cast<unsigned char*>(os_reallocLocal(q, qsize * 2, __FILE__, __LINE__));
                        ASSERT_NE(q, nullptr);
                        std::memset(q, t, qsize * 2);
                        live[live.size() / 2] = { q, qsize * 2 };
                        os_free(live.front().first, __FILE__, __LINE__);
                        live.erase(live.begin());
                    }
                }
                for (auto [p, size] : live) {
                    ASSERT_EQ(p[0], t);
                    os_free(p, __FILE__, __LINE__);
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
    });
}

TEST(Allocator, ProgramBootstrapsBeforeMain)
{
    pid_t pid = 0;
    char* argv[] = { const_cast<char*>(PLATFORM_STARTUP_PROBE), nullptr };
    ASSERT_EQ(posix_spawn(&pid, PLATFORM_STARTUP_PROBE, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
