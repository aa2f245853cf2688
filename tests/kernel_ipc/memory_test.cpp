// Conformance of heaps, local memory, virtual memory, the memory status, the object store
// and the memory division reached through "coredll.dll".
#include <windows.h>

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>
#include <vector>

#include <wince/debug.h>
#include <wince/fault.h>
#include <wince/system.h>

#include "../../wince/kernel/core_exports.h"

namespace {

class Memory : public ::testing::Test {
protected:
    void SetUp() override { wince::system::resetMemory(); }
    void TearDown() override
    {
        wince::fault::clear();
        wince::kernel::restoreCoreExports();
        wince::system::resetMemory();
    }
};

TEST_F(Memory, HeapBlocksKeepTheirContents)
{
    HANDLE heap = HeapCreate(0, 0x100000, 0);
    ASSERT_NE(heap, nullptr);
    auto* zeroed = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(zeroed[i], 0);
    std::memset(zeroed, 0xAB, 100);
    auto* grown = static_cast<BYTE*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, zeroed, 5000));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0], 0xAB);
    EXPECT_EQ(grown[99], 0xAB);
    EXPECT_EQ(grown[100], 0);
    EXPECT_EQ(grown[4999], 0);
    // In place only: shrinking keeps the block, a large growth fails and keeps it too.
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, grown, 10), grown);
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, grown, 1 << 20), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(grown[9], 0xAB);
    void* empty = HeapAlloc(heap, 0, 0);
    EXPECT_NE(empty, nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, empty));
    EXPECT_TRUE(HeapFree(heap, 0, grown));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST_F(Memory, HeapWithAMaximumSize)
{
    HANDLE heap = HeapCreate(0, 0, 4096);
    void* a = HeapAlloc(heap, 0, 4000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(HeapCompact(heap, 0), 96u);
    EXPECT_EQ(HeapAlloc(heap, 0, 200), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(HeapReAlloc(heap, 0, a, 5000), nullptr);
    ASSERT_TRUE(HeapFree(heap, 0, a));
    EXPECT_EQ(HeapCompact(heap, 0), 4096u);
    EXPECT_NE(HeapAlloc(heap, 0, 4096), nullptr);
    SetLastError(123);
    EXPECT_EQ(HeapCompact(heap, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)); // full, not failed
    EXPECT_FALSE(HeapCreate(0, 8192, 4096));
    EXPECT_TRUE(HeapDestroy(heap)); // frees what is left
}

TEST_F(Memory, HeapHandlesAndForeignBlocks)
{
    HANDLE heap = HeapCreate(0, 0, 0);
    HANDLE other = HeapCreate(HEAP_NO_SERIALIZE, 0, 0);
    void* block = HeapAlloc(heap, 0, 16);
    EXPECT_FALSE(HeapFree(other, 0, block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(HeapReAlloc(other, 0, block, 32), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A heap is not a kernel object.
    EXPECT_FALSE(CloseHandle(heap));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(HeapFree(heap, 0, block));
    EXPECT_TRUE(HeapDestroy(heap));
    EXPECT_EQ(HeapAlloc(heap, 0, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(HeapDestroy(heap));
    EXPECT_EQ(HeapAlloc(other, 0, SIZE_T(1) << 40), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    wince::debug::clear();
    EXPECT_EQ(HeapAlloc(other, HEAP_GENERATE_EXCEPTIONS, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_NE(wince::debug::text().find(u"HEAP_GENERATE_EXCEPTIONS is not supported"), std::u16string::npos);
    HeapDestroy(other);
}

struct InjectionCase {
    const char* name;
    unsigned after;
    unsigned times;
    std::vector<bool> results; // successive HeapAlloc calls succeed?
};
void PrintTo(const InjectionCase& c, std::ostream* os) { *os << c.name; }
class HeapInjection : public Memory, public ::testing::WithParamInterface<InjectionCase> {};
TEST_P(HeapInjection, FailNextOrAtStep)
{
    HANDLE heap = HeapCreate(0, 0, 0);
    wince::fault::set("HeapAlloc", GetParam().after, ERROR_NOT_ENOUGH_MEMORY, GetParam().times);
    for (size_t i = 0; i < GetParam().results.size(); ++i) {
        void* block = HeapAlloc(heap, 0, 64);
        EXPECT_EQ(block != nullptr, GetParam().results[i]) << "call " << i + 1;
        if (!block) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        }
    }
    HeapDestroy(heap);
}
INSTANTIATE_TEST_SUITE_P(Table, HeapInjection,
    ::testing::Values(InjectionCase { "FailNextTwo", 0, 2, { false, false, true, true } },
        InjectionCase { "FailAtStepThree", 2, 1, { true, true, false, true } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Memory, LocalMemoryIsFixed)
{
    auto* block = static_cast<BYTE*>(LocalAlloc(LPTR, 64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], 0);
    EXPECT_EQ(LocalFree(block), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    int notLocal = 0;
    EXPECT_EQ(LocalFree(&notLocal), &notLocal);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    wince::debug::clear();
    EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 16), nullptr);
    EXPECT_NE(wince::debug::text().find(u"LMEM_MOVEABLE is not supported"), std::u16string::npos);
}

// The allocator's large regions: reserve, commit in 16 MB steps, release.
TEST_F(Memory, ReserveCommitInStepsAndRelease)
{
    const SIZE_T size = 0x1800000;
    auto* base = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 0x10000, 0u);
    EXPECT_EQ(VirtualAlloc(base, 0x1000000, MEM_COMMIT, PAGE_READWRITE), base);
    EXPECT_EQ(VirtualAlloc(base + 0x1000000, 0x800000, MEM_COMMIT, PAGE_READWRITE), base + 0x1000000);
    EXPECT_EQ(base[0], 0);
    base[0] = 1;
    base[size - 1] = 2;
    EXPECT_EQ(base[size - 1], 2);
    // A commit inside a page answers the page's address.
    EXPECT_EQ(VirtualAlloc(base + 10, 5, MEM_COMMIT, PAGE_READWRITE), base);
    EXPECT_EQ(base[0], 1);
    // Decommitted pages read as zero when committed again.
    EXPECT_TRUE(VirtualFree(base, 4096, MEM_DECOMMIT));
    EXPECT_EQ(VirtualAlloc(base, 4096, MEM_COMMIT, PAGE_READWRITE), base);
    EXPECT_EQ(base[0], 0);

    EXPECT_EQ(VirtualAlloc(base + size, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_EQ(VirtualAlloc(base + size - 4096, 8192, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_FALSE(VirtualFree(base, size, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(VirtualFree(base + 4096, 0, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualAlloc(base, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

struct BadVirtualCase {
    const char* name;
    SIZE_T size;
    DWORD type;
    DWORD protect;
    DWORD error;
};
void PrintTo(const BadVirtualCase& c, std::ostream* os) { *os << c.name; }
class BadVirtual : public Memory, public ::testing::WithParamInterface<BadVirtualCase> {};
TEST_P(BadVirtual, Refused)
{
    auto& c = GetParam();
    EXPECT_EQ(VirtualAlloc(nullptr, c.size, c.type, c.protect), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
}
INSTANTIATE_TEST_SUITE_P(Table, BadVirtual,
    ::testing::Values(BadVirtualCase { "SizeZero", 0, MEM_RESERVE, PAGE_NOACCESS, ERROR_INVALID_PARAMETER },
        BadVirtualCase { "NoType", 4096, 0, PAGE_NOACCESS, ERROR_INVALID_PARAMETER },
        BadVirtualCase { "TopDown", 4096, MEM_RESERVE | MEM_TOP_DOWN, PAGE_NOACCESS, ERROR_INVALID_PARAMETER },
        BadVirtualCase { "Execute", 4096, MEM_RESERVE, 0x10, ERROR_INVALID_PARAMETER },
        BadVirtualCase { "Huge", SIZE_T(1) << 40, MEM_RESERVE, PAGE_NOACCESS, ERROR_NOT_ENOUGH_MEMORY }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Memory, CommitFailsAtTheStepAsked)
{
    // Reserve is step 1; fail the second commit (step 3).
    wince::fault::set("VirtualAlloc", 2, ERROR_NOT_ENOUGH_MEMORY, 1);
    auto* base = static_cast<BYTE*>(VirtualAlloc(nullptr, 0x1800000, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(VirtualAlloc(base, 0x1000000, MEM_COMMIT, PAGE_READWRITE), base);
    EXPECT_EQ(VirtualAlloc(base + 0x1000000, 0x800000, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST_F(Memory, ReserveAndCommitTogether)
{
    auto* block = static_cast<BYTE*>(VirtualAlloc(nullptr, 100, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    block[4095] = 7; // the whole page is committed
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
}

TEST_F(Memory, StatusAndStoreFromTheDevice)
{
    MEMORYSTATUS status {};
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, 32u);
    EXPECT_EQ(status.dwTotalPhys, 67108864u);
    EXPECT_EQ(status.dwAvailPhys, 41943040u);
    EXPECT_EQ(status.dwMemoryLoad, 37u);
    EXPECT_EQ(status.dwTotalPageFile, 0u);
    EXPECT_EQ(status.dwTotalVirtual, 33554432u);
    EXPECT_EQ(status.dwAvailVirtual, 25165824u);
    STORE_INFORMATION store {};
    ASSERT_TRUE(GetStoreInformation(&store));
    EXPECT_EQ(store.dwStoreSize, 4096u * 4096u);
    EXPECT_EQ(store.dwFreeSize, 4096u * 4096u - 2097152u);
    EXPECT_FALSE(GetStoreInformation(nullptr));
    wince::fault::set("GetStoreInformation", 0, ERROR_ACCESS_DENIED, 1);
    EXPECT_FALSE(GetStoreInformation(&store));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The two exports, bound by name at every call as the platform library does.
BOOL getDivision(DWORD* store, DWORD* ram, DWORD* page)
{
    HMODULE core = LoadLibraryW(u"coredll.dll");
    auto get = reinterpret_cast<PFN_GetSystemMemoryDivision>(GetProcAddressW(core, u"GetSystemMemoryDivision"));
    BOOL result = get ? get(store, ram, page) : FALSE;
    FreeLibrary(core);
    return result;
}
DWORD setDivision(DWORD storePages)
{
    HMODULE core = LoadLibraryW(u"coredll.dll");
    auto set = reinterpret_cast<PFN_SetSystemMemoryDivision>(GetProcAddressW(core, u"SetSystemMemoryDivision"));
    DWORD result = set ? set(storePages) : SYSMEM_FAILED;
    FreeLibrary(core);
    return result;
}

struct DivisionCase {
    const char* name;
    std::vector<DWORD> requests;
    std::vector<DWORD> answers;
    DWORD storeAfter;
    DWORD lastError; // after the last request, for a failure
};
void PrintTo(const DivisionCase& c, std::ostream* os) { *os << c.name; }
class Division : public Memory, public ::testing::WithParamInterface<DivisionCase> {};
TEST_P(Division, Answers)
{
    auto& c = GetParam();
    for (size_t i = 0; i < c.requests.size(); ++i) {
        SetLastError(0);
        EXPECT_EQ(setDivision(c.requests[i]), c.answers[i]) << "request " << c.requests[i];
    }
    if (c.answers.back() == SYSMEM_FAILED) {
        EXPECT_EQ(GetLastError(), c.lastError);
    }
    DWORD store = 0, ram = 0, page = 0;
    ASSERT_TRUE(getDivision(&store, &ram, &page));
    EXPECT_EQ(store, c.storeAfter);
    EXPECT_EQ(store + ram, 16384u);
    EXPECT_EQ(page, 4096u);
}
INSTANTIATE_TEST_SUITE_P(Table, Division,
    ::testing::Values(DivisionCase { "Unchanged", { 4096 }, { SYSMEM_CHANGED }, 4096, 0 },
        DivisionCase { "Zero", { 0 }, { SYSMEM_FAILED }, 4096, ERROR_INVALID_PARAMETER },
        DivisionCase { "NoRamLeft", { 16384 }, { SYSMEM_FAILED }, 4096, ERROR_INVALID_PARAMETER },
        DivisionCase { "StoreTooSmallForItsFiles", { 511 }, { SYSMEM_FAILED }, 4096, ERROR_NOT_ENOUGH_MEMORY },
        DivisionCase { "SmallerStore", { 1000 }, { SYSMEM_CHANGED }, 1000, 0 },
        DivisionCase { "LargerStoreFromFreeRam", { 14336 }, { SYSMEM_CHANGED }, 14336, 0 },
        DivisionCase { "LargerStoreNeedsReboot", { 14337, 14337, 1000, 4096 }, { SYSMEM_MUSTREBOOT, SYSMEM_REBOOTPENDING, SYSMEM_REBOOTPENDING, SYSMEM_REBOOTPENDING }, 4096, 0 },
        DivisionCase { "SearchUpwardsAsTheTuningDoes", { 511, 512 }, { SYSMEM_FAILED, SYSMEM_CHANGED }, 512, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Memory, DivisionChangesMovePhysicalMemory)
{
    ASSERT_EQ(setDivision(1000), SYSMEM_CHANGED);
    MEMORYSTATUS status {};
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwTotalPhys, 67108864u + 3096u * 4096u);
    EXPECT_EQ(status.dwAvailPhys, 41943040u + 3096u * 4096u);
    STORE_INFORMATION store {};
    ASSERT_TRUE(GetStoreInformation(&store));
    EXPECT_EQ(store.dwStoreSize, 1000u * 4096u);
}

TEST_F(Memory, DivisionExportsCanBeHiddenAndFailed)
{
    wince::kernel::hideCoreExport("SetSystemMemoryDivision");
    HMODULE core = LoadLibraryW(u"coredll.dll");
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(GetProcAddressW(core, u"SetSystemMemoryDivision"), nullptr);
    EXPECT_NE(GetProcAddressW(core, u"GetSystemMemoryDivision"), nullptr);
    FreeLibrary(core);
    wince::kernel::restoreCoreExports();
    wince::fault::set("SetSystemMemoryDivision", 0, ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(setDivision(1000), SYSMEM_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    wince::fault::set("GetSystemMemoryDivision", 0, ERROR_GEN_FAILURE, 1);
    DWORD store, ram, page;
    EXPECT_FALSE(getDivision(&store, &ram, &page));
    EXPECT_FALSE(getDivision(nullptr, &ram, &page));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Memory, HeapsAreSafeAcrossThreads)
{
    HANDLE heap = HeapCreate(0, 0, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([heap, t] {
            std::vector<void*> blocks;
            for (int i = 0; i < 500; ++i) {
                void* block = HeapAlloc(heap, 0, 16 + (i % 7) * 8);
                ASSERT_NE(block, nullptr);
                std::memset(block, t, 16);
                blocks.push_back(block);
                if (i % 3 == 0) {
                    blocks.back() = HeapReAlloc(heap, 0, block, 64);
                    ASSERT_NE(blocks.back(), nullptr);
                }
            }
            for (void* block : blocks)
                ASSERT_TRUE(HeapFree(heap, 0, block));
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(HeapDestroy(heap));
}

} // namespace
