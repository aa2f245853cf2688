// CMemHeap over a partition source of the test's own: first fit, splitting, merging,
// the reserve partition, in-place resizing and statistics.
#include "platform_test_support.h"

#include <memheap.h>
#include <platform.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// Checks the heap's choices and bookkeeping from outside, by reading its partitions, blocks and
// index between ordinary calls. The heap draws partitions through two callbacks that record their
// work in the running test's Source, so a test can count partitions or cut off the supply.
// checkLayout compares the blocks in memory with the free lists, then has checkIndex compare the
// search index with the partition list. expectedChoice predicts the first fit by a plain scan and
// must run before the allocation it predicts, because allocating changes the free lists. Scripted
// tests pin exact addresses and sizes; the two random ones lean on these helpers.
constexpr DWORD GRANULARITY = 0x10400;
constexpr size_t H = MEMHEAP_BLOCK_HEADER;

// The partition source: aligned host memory, with a switch to refuse.
struct Source {
    // Partitions handed out and not yet returned. sourceFree removes entries, and TearDown frees
    // whatever is left.
    std::set<void*> live;
    int allocations = 0;
    int releases = 0;
    bool refuse = false;
    // Sizes in the order they were granted. Entries stay after a release, so their sum equals the
    // heap's total only while nothing has been given back.
    std::vector<DWORD> sizes;
};
// The callbacks ignore their context argument and find the current test's Source here. It is null
// outside SetUp to TearDown, so the heap must not ask for a partition while it is being
// constructed.
Source* g_source = nullptr;

void* sourceAlloc(void*, DWORD size, DWORD)
{
    // A refusal returns before anything is recorded, so the counters and sizes cover granted
    // requests only.
    if (g_source->refuse)
        return nullptr;
    // std::aligned_alloc expects a size that is a multiple of the alignment. Multiples of
    // GRANULARITY meet this for 16-byte alignment, as 0x10400 is 4160 * 16.
    void* memory = std::aligned_alloc(MEMHEAP_ALIGN, size);
    g_source->live.insert(memory);
    g_source->sizes.push_back(size);
    ++g_source->allocations;
    return memory;
}

void sourceFree(void*, void* partition)
{
    // A pointer that is not live, such as one released twice, fails here, and the ASSERT returns
    // before std::free can see it.
    ASSERT_EQ(g_source->live.erase(partition), 1u);
    ++g_source->releases;
    std::free(partition);
}

// Measures a block with its header, as the distance to the next header; the usable size is H less.
// The end sentinel has no next block and must not be passed.
size_t totalOf(const MemHeapBlock* block)
{
    return reinterpret_cast<const char*>(block->next) - reinterpret_cast<const char*>(block);
}

class MemHeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform_test::resetLog();
        g_source = &m_source;
    }
    void TearDown() override
    {
        // Nothing destroys a heap; hand the partitions back here.
        for (void* memory : m_source.live)
            std::free(memory);
        // The heap still holds pointers into the partitions just freed, so no heap call may follow
        // this point.
        g_source = nullptr;
    }

    char* at(const void* p) { return static_cast<char*>(const_cast<void*>(p)); }

    // Walks every partition and checks the layout invariants; returns the free blocks.
    std::vector<const MemHeapBlock*> checkLayout()
    {
        // Filled partition by partition in list order, and in free-list order within each. Tests
        // that look at front() rely on that: it is the head of the first partition's free list
        // that has any block.
        std::vector<const MemHeapBlock*> freeBlocks;
        size_t previousSize = 0;
        DWORD count = 0;
        // Address of the pointer that should lead to the current partition. It is null for the
        // first one, whose backLink is therefore not compared.
        MemHeapPartition* const* link = nullptr;
        for (const MemHeapPartition* p = m_heap.partitions(); p; p = p->next, ++count) {
            EXPECT_GE(p->size, previousSize) << "list not in ascending size";
            previousSize = p->size;
            EXPECT_EQ(p->size % GRANULARITY, 0u);
            EXPECT_EQ(p->heap, &m_heap);
            if (link) {
                EXPECT_EQ(p->backLink, link);
            }
            link = &p->next;
            const auto* start = reinterpret_cast<const MemHeapBlock*>(reinterpret_cast<const char*>(p) + MEMHEAP_PARTITION_HEADER);
            EXPECT_EQ(start->previous, nullptr);
            std::set<const MemHeapBlock*> freeInLayout;
            // The start sentinel is walked like a block in use: its freeBackLink has to be null
            // and its partition field has to name p. The loop stops at the end sentinel, the one
            // header with a null next.
            const MemHeapBlock* block = start;
            bool previousFree = false;
            while (block->next) {
                EXPECT_EQ(block->next->previous, block);
                const bool isFree = block->freeBackLink != nullptr;
                // Freeing must merge neighbours, so two free blocks in a row mean a merge was
                // missed.
                EXPECT_FALSE(isFree && previousFree) << "two free neighbours";
                if (isFree) {
                    freeInLayout.insert(block);
                } else {
                    EXPECT_EQ(block->partition, p);
                }
                previousFree = isFree;
                block = block->next;
            }
            // The end sentinel's header must finish exactly at the partition's last byte; a gap or
            // overrun means that some split or merge got its sizes wrong.
            EXPECT_EQ(reinterpret_cast<const char*>(block) + H, reinterpret_cast<const char*>(p) + p->size);
            std::set<const MemHeapBlock*> freeInList;
            // Each free block stores the address of the pointer that leads to it, either freeHead
            // or the previous block's nextFree. That allows unlinking without a search, so one
            // stale back link would corrupt the list at the next unlink.
            MemHeapBlock* const* backLink = &p->freeHead;
            for (const MemHeapBlock* f = p->freeHead; f; f = f->nextFree) {
                EXPECT_EQ(f->freeBackLink, backLink);
                backLink = &f->nextFree;
                freeInList.insert(f);
                freeBlocks.push_back(f);
            }
            // Blocks marked free in memory and blocks reachable from freeHead must be the same
            // set. A difference means a block was lost from the list or is listed while in use.
            EXPECT_EQ(freeInLayout, freeInList);
            // Every measured free block (before the cursor) is within `largest`.
            for (const MemHeapBlock* f = p->freeHead; f && f != p->cursor; f = f->nextFree)
                EXPECT_LE(totalOf(f), p->largest);
        }
        EXPECT_EQ(count, m_heap.partitionCount());
        checkIndex();
        return freeBlocks;
    }

    // The search index holds the list's partitions in list order, with sound bounds.
    void checkIndex()
    {
        std::vector<const MemHeapPartition*> inOrder;
        // Visits left subtree, node, right subtree, so inOrder receives the partitions in tree
        // order, and returns the largest bound below the slot so the parent can check its own. An
        // absent child counts as 0. It is a std::function because it calls itself.
        std::function<size_t(uint32_t, uint32_t)> walk = [&](uint32_t slot, uint32_t parent) -> size_t {
            if (slot == MEMHEAP_NO_NODE)
                return 0;
            const MemHeapIndexNode& node = m_heap.indexNode(slot);
            EXPECT_EQ(node.parent, parent);
            const size_t left = walk(node.left, slot);
            inOrder.push_back(node.partition);
            const size_t right = walk(node.right, slot);
            const MemHeapPartition* partition = node.partition;
            EXPECT_EQ(partition->indexSlot, slot);
            EXPECT_EQ(node.size, partition->size);
            // A cursor still set means the free list is measured only up to that block, so the
            // partition's full size stands in as an upper limit. With no cursor, largest is the
            // limit. A bound that was too low would make a search skip a partition that fits.
            const size_t bound = partition->cursor ? partition->size : partition->largest;
            EXPECT_EQ(node.bound, bound);
            EXPECT_EQ(partition->indexBound, bound);
            // The maximum over the node and both children lets a search drop a whole subtree whose
            // bound is below the need.
            EXPECT_EQ(node.subtreeBound, std::max({ bound, left, right }));
            return node.subtreeBound;
        };
        walk(m_heap.indexRoot(), MEMHEAP_NO_NODE);
        std::vector<const MemHeapPartition*> listed;
        for (const MemHeapPartition* p = m_heap.partitions(); p; p = p->next)
            listed.push_back(p);
        // Tree order must equal list order, otherwise the leftmost fitting node would not be the
        // first fit of the list.
        EXPECT_EQ(inOrder, listed);
    }

    // The block the heap must choose: the first fitting free block, in free-list order, of
    // the first large-enough partition in list order; null when a partition must be added.
    const MemHeapBlock* expectedChoice(DWORD request)
    {
        // Rounds up to the alignment: with 16 bytes, 100 becomes 115, and clearing the low four
        // bits gives 112. A multiple such as 4096 stays as it is.
        const size_t need = (request + MEMHEAP_ALIGN - 1) & ~(MEMHEAP_ALIGN - 1);
        for (const MemHeapPartition* part = m_heap.partitions(); part; part = part->next) {
            // Skips partitions that could not hold the request even when empty. A standard one
            // therefore serves at most GRANULARITY - MEMHEAP_PARTITION_OVERHEAD bytes.
            if (part->size < need + MEMHEAP_PARTITION_OVERHEAD)
                continue;
            for (const MemHeapBlock* f = part->freeHead; f; f = f->nextFree) {
                // totalOf counts the header, so the need has to include one as well.
                if (totalOf(f) >= need + H)
                    return f;
            }
        }
        return nullptr;
    }

    Source m_source;
    CMemHeap m_heap { sourceAlloc, sourceFree, GRANULARITY };
};

struct SizeCase {
    DWORD request;
    DWORD usable;
};
class MemHeapRounding : public MemHeapTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MemHeapRounding, RequestIsRoundedToTheMachineAlignment)
{
    void* p = m_heap.allocate(GetParam().request, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % MEMHEAP_ALIGN, 0u);
    EXPECT_EQ(CMemHeap::blockSize(p), GetParam().usable);
    // The slack is rounding alone here, as the fresh partition leaves plenty to split off; 100
    // gives 112, a slack of 12.
    EXPECT_LT(CMemHeap::blockSize(p) - GetParam().request, H);
    checkLayout();
}
INSTANTIATE_TEST_SUITE_P(Sizes, MemHeapRounding,
    ::testing::Values(SizeCase { 1, 16 }, SizeCase { 16, 16 }, SizeCase { 17, 32 }, SizeCase { 100, 112 }, SizeCase { 4096, 4096 }));

TEST_F(MemHeapTest, FirstAllocationAddsOneStandardPartition)
{
    DWORD total = 0, freeBytes = 0, used = 77;
    m_heap.getStatistics(&total, &freeBytes, &used);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(freeBytes, 0u);
    // With no partitions there is no total to divide by, so the percentage is not written.
    EXPECT_EQ(used, 77u) << "left as the caller set it";

    void* p = m_heap.allocate(100, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_heap.partitionCount(), 1u);
    ASSERT_EQ(m_source.sizes, std::vector<DWORD> { GRANULARITY });
    // The partition header and the start sentinel come first, then the block.
    EXPECT_EQ(at(p), reinterpret_cast<char*>(*m_source.live.begin()) + MEMHEAP_PARTITION_HEADER + 2 * H);
    m_heap.getStatistics(&total, &freeBytes, &used);
    EXPECT_EQ(total, GRANULARITY);
    // The 100 bytes count as 112 after rounding. The free figure includes the remaining free
    // block's own header.
    EXPECT_EQ(freeBytes, GRANULARITY - MEMHEAP_PARTITION_OVERHEAD - 112);
    // The cast drops the fraction, so 1.9 percent in use reads as 1. The expression has to stay in
    // float to match the heap's rounding.
    EXPECT_EQ(used, static_cast<DWORD>(100.0f - (float(freeBytes) / float(total)) * 100.0f));
}

TEST_F(MemHeapTest, SplitPlacesBlocksBackToBack)
{
    void* a = m_heap.allocate(40, 0);
    void* b = m_heap.allocate(40, 0);
    void* c = m_heap.allocate(200, 0);
    // 40 rounds to 48, so the next payload starts 48 bytes plus one header further on.
    EXPECT_EQ(at(b), at(a) + 48 + H);
    EXPECT_EQ(at(c), at(b) + 48 + H);
    EXPECT_EQ(checkLayout().size(), 1u);
}

TEST_F(MemHeapTest, WholeBlockIsTakenWhenTheRestCannotHoldAHeader)
{
    void* a = m_heap.allocate(256, 0);
    // Keeps a from merging with the free rest of the partition when it is freed. Without this
    // block the free space would be far larger than 256 bytes and the remainders below would not
    // arise.
    void* fence = m_heap.allocate(16, 0);
    m_heap.free(a); // a free block of 256 usable bytes in front of an in-use block
    // 256 - 240 = 16 bytes would remain: less than a header, so the whole block is used.
    void* b = m_heap.allocate(240, 0);
    EXPECT_EQ(b, a);
    EXPECT_EQ(CMemHeap::blockSize(b), 256u);
    m_heap.free(b);
    // 256 - 208 = 48 bytes remain: room for a header, so the block is split.
    void* c = m_heap.allocate(208, 0);
    EXPECT_EQ(c, a);
    EXPECT_EQ(CMemHeap::blockSize(c), 208u);
    checkLayout();
    m_heap.free(fence);
}

TEST_F(MemHeapTest, FirstFitFollowsTheFreeListFromItsHead)
{
    void* a = m_heap.allocate(64, 0);
    // The fences keep a and c from merging with each other or with the rest, so both stay separate
    // free blocks of equal size and only list order decides between them.
    void* fence1 = m_heap.allocate(16, 0);
    void* c = m_heap.allocate(64, 0);
    void* fence2 = m_heap.allocate(16, 0);
    m_heap.free(a);
    m_heap.free(c); // the newest free block heads the list
    EXPECT_EQ(m_heap.allocate(64, 0), c);
    EXPECT_EQ(m_heap.allocate(64, 0), a);
    checkLayout();
    m_heap.free(fence1);
    m_heap.free(fence2);
}

TEST_F(MemHeapTest, FreeingBetweenTwoFreeBlocksLeavesOneCoveringAllThree)
{
    void* a = m_heap.allocate(64, 0);
    void* b = m_heap.allocate(64, 0);
    void* c = m_heap.allocate(64, 0);
    void* fence = m_heap.allocate(16, 0);
    m_heap.free(a);
    m_heap.free(c);
    ASSERT_EQ(checkLayout().size(), 3u); // a, c and the rest of the partition
    m_heap.free(b);
    auto freeBlocks = checkLayout();
    ASSERT_EQ(freeBlocks.size(), 2u);
    // The merged block starts at a's header, H bytes before a's payload.
    EXPECT_EQ(at(freeBlocks.front()) + H, at(a));
    EXPECT_EQ(totalOf(freeBlocks.front()), 3 * (64 + H));
    // The merged block serves a request for all three at the same address.
    EXPECT_EQ(m_heap.allocate(3 * 64 + 2 * H, 0), a);
    m_heap.free(fence);
}

TEST_F(MemHeapTest, RequestAboveAStandardPartitionGetsItsOwnAndReleasesItAtOnce)
{
    // The largest request a standard partition holds.
    void* q = m_heap.allocate(GRANULARITY - MEMHEAP_PARTITION_OVERHEAD, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(m_source.sizes, std::vector<DWORD> { GRANULARITY });
    // One alignment step above the limit no longer fits, so the partition size goes up to the next
    // multiple of GRANULARITY.
    void* p = m_heap.allocate(GRANULARITY - MEMHEAP_PARTITION_OVERHEAD + 16, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_source.sizes.back(), 2 * GRANULARITY);
    EXPECT_EQ(m_heap.partitionCount(), 2u);
    EXPECT_EQ(m_heap.partitions()->size, GRANULARITY) << "smallest first";
    m_heap.free(p);
    EXPECT_EQ(m_source.releases, 1);
    EXPECT_EQ(m_heap.partitionCount(), 1u);
    m_heap.free(q);
    EXPECT_EQ(m_source.releases, 1) << "the only empty standard partition is the reserve";
    checkLayout();
}

TEST_F(MemHeapTest, SecondEmptyStandardPartitionIsReleased)
{
    const DWORD fill = GRANULARITY - MEMHEAP_PARTITION_OVERHEAD;
    void* p1 = m_heap.allocate(fill, 0);
    // The first block fills its partition completely, so the second needs a partition of its own.
    void* p2 = m_heap.allocate(fill, 0);
    ASSERT_EQ(m_heap.partitionCount(), 2u);
    m_heap.free(p1);
    EXPECT_EQ(m_source.releases, 0);
    // One empty standard partition is already held back, so emptying another gives one back to the
    // source.
    m_heap.free(p2);
    EXPECT_EQ(m_source.releases, 1);
    EXPECT_EQ(m_heap.partitionCount(), 1u);
    // The reserve serves the next request without a new partition.
    EXPECT_NE(m_heap.allocate(fill, 0), nullptr);
    EXPECT_EQ(m_source.allocations, 2);
    checkLayout();
}

TEST_F(MemHeapTest, ReserveMovesJustBeforeTheFirstLargerPartition)
{
    const DWORD fill = GRANULARITY - MEMHEAP_PARTITION_OVERHEAD;
    void* s1 = m_heap.allocate(fill, 0);
    void* s2 = m_heap.allocate(fill, 0);
    void* big = m_heap.allocate(fill + 64, 0);
    // These pointers stay valid across free(s1), because the emptied partition is kept as the
    // reserve and only changes its place in the list.
    const MemHeapPartition* first = m_heap.partitions();
    const MemHeapPartition* second = first->next;
    ASSERT_EQ(second->next->size, 2 * GRANULARITY);
    m_heap.free(s1); // s1's partition leads the list and becomes the reserve
    EXPECT_EQ(m_source.releases, 0);
    EXPECT_EQ(m_heap.partitions(), second);
    // The reserve now comes last among the standard partitions, so the first-fit scan reaches the
    // one still in use earlier.
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->next->size, 2 * GRANULARITY);
    checkLayout();
    m_heap.free(s2);
    m_heap.free(big);
    EXPECT_EQ(m_heap.partitionCount(), 1u);
    checkLayout();
}

TEST_F(MemHeapTest, RefusedPartitionLeavesTheHeapUnchanged)
{
    m_source.refuse = true;
    EXPECT_EQ(m_heap.allocate(16, 0), nullptr);
    EXPECT_EQ(m_heap.partitionCount(), 0u);
    m_source.refuse = false;
    void* p = m_heap.allocate(16, 0);
    ASSERT_NE(p, nullptr);
    m_source.refuse = true;
    DWORD total = 0, freeBytes = 0, used = 0;
    m_heap.getStatistics(&total, &freeBytes, &used);
    // A request of GRANULARITY bytes plus the overhead cannot fit the existing standard partition,
    // so the heap has to ask the source and is refused.
    EXPECT_EQ(m_heap.allocate(GRANULARITY, 0), nullptr);
    DWORD total2 = 0, freeBytes2 = 0, used2 = 0;
    m_heap.getStatistics(&total2, &freeBytes2, &used2);
    EXPECT_EQ(total, total2);
    EXPECT_EQ(freeBytes, freeBytes2);
    checkLayout();
}

TEST_F(MemHeapTest, HugeRequestIsRefusedWithoutAskingForAnOversizedPartition)
{
    // Already a multiple of 16, but adding the overhead passes 32 bits. A wrapped sum would ask
    // for a partition far smaller than the request; the zero count shows the source was not asked
    // at all.
    EXPECT_EQ(m_heap.allocate(0xFFFFFFF0u, 0), nullptr);
    EXPECT_EQ(m_source.allocations, 0);
}

TEST_F(MemHeapTest, ReallocateInPlace)
{
    void* p = m_heap.allocate(100, 0); // 112 usable
    std::memset(p, 0x5A, 100);
    // 100 and 110 both round to 112, so the block needs no change.
    EXPECT_EQ(m_heap.reallocate(p, 110), p) << "same rounded size";
    // Grows into the free rest of the partition without moving.
    EXPECT_EQ(m_heap.reallocate(p, 1000), p);
    EXPECT_EQ(CMemHeap::blockSize(p), 1008u);
    // Shrinks; the free neighbour's header moves down behind it.
    EXPECT_EQ(m_heap.reallocate(p, 500), p);
    EXPECT_EQ(CMemHeap::blockSize(p), 512u);
    EXPECT_EQ(static_cast<unsigned char*>(p)[99], 0x5A);
    auto freeBlocks = checkLayout();
    // The space given up by shrinking joins the free neighbour; a second free block here would
    // mean it was split off without merging.
    ASSERT_EQ(freeBlocks.size(), 1u);
    EXPECT_EQ(at(freeBlocks.front()), at(p) + 512);
}

TEST_F(MemHeapTest, ShrinkInFrontOfAnInUseBlock)
{
    void* p = m_heap.allocate(256, 0);
    void* fence = m_heap.allocate(16, 0);
    // By less than a header: nothing changes.
    EXPECT_EQ(m_heap.reallocate(p, 256 - H + 16), p);
    EXPECT_EQ(CMemHeap::blockSize(p), 256u);
    // By a header or more: the rest becomes a free block.
    EXPECT_EQ(m_heap.reallocate(p, 128), p);
    EXPECT_EQ(CMemHeap::blockSize(p), 128u);
    auto freeBlocks = checkLayout();
    // The tail cut from p and the rest behind the fence. The tail was freed last, so it heads the
    // list.
    ASSERT_EQ(freeBlocks.size(), 2u);
    EXPECT_EQ(at(freeBlocks.front()), at(p) + 128);
    // The next small request lands there.
    EXPECT_EQ(at(m_heap.allocate(64, 0)), at(p) + 128 + H);
    m_heap.free(fence);
}

TEST_F(MemHeapTest, GrowthThatDoesNotFitMovesAndKeepsTheContents)
{
    void* p = m_heap.allocate(64, 0);
    void* fence = m_heap.allocate(16, 0);
    for (int i = 0; i < 64; ++i)
        static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(i);
    // The fence leaves no room behind p, so the contents are copied to a new block. p no longer
    // belongs to the caller afterwards.
    void* q = m_heap.reallocate(p, 300);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(static_cast<unsigned char*>(q)[i], i);
    checkLayout();
    // Failure of the move leaves the old block untouched.
    m_source.refuse = true;
    // Three times GRANULARITY fits no standard partition, so the move depends on the refused
    // source. q stays allocated and is still the caller's to free.
    EXPECT_EQ(m_heap.reallocate(q, GRANULARITY * 3), nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(q)[63], 63);
    EXPECT_EQ(m_heap.reallocate(nullptr, 0), nullptr);
    m_source.refuse = false;
    void* fresh = m_heap.reallocate(nullptr, 32);
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(m_heap.reallocate(fresh, 0), nullptr);
    m_heap.free(fence);
    m_heap.free(q);
    checkLayout();
}

TEST_F(MemHeapTest, StatisticsAfterAScriptedSequence)
{
    std::vector<void*> blocks;
    for (DWORD size : { 100u, 2000u, 30000u, 50000u, 5u })
        blocks.push_back(m_heap.allocate(size, 0));
    // Its neighbours of 100 and 30000 bytes are in use, so this becomes a free block of its own,
    // and the free total has to add up several blocks.
    m_heap.free(blocks[1]);
    DWORD total = 0, freeBytes = 0, used = 0;
    m_heap.getStatistics(&total, &freeBytes, &used);
    size_t expectedFree = 0;
    for (const MemHeapBlock* f : checkLayout())
        expectedFree += totalOf(f);
    size_t expectedTotal = 0;
    // Summing the source's record works because both partitions still hold blocks and none has
    // been released. The 50000 bytes needed the second one, as about 32000 were already taken from
    // the first.
    for (DWORD size : m_source.sizes)
        expectedTotal += size;
    EXPECT_EQ(total, expectedTotal);
    EXPECT_EQ(freeBytes, expectedFree);
    EXPECT_EQ(used, static_cast<DWORD>(100.0f - (float(expectedFree) / float(expectedTotal)) * 100.0f));
}

TEST_F(MemHeapTest, StatisticsPrintNeedsLevelSixAndTheFullMask)
{
    g_logLevel = 5;
    void* p = m_heap.allocate(16, 0);
    EXPECT_EQ(platform_test::logMemory(), "");
    g_logLevel = 6;
    m_heap.printStatistics();
    const std::string text = platform_test::logMemory();
    EXPECT_NE(text.find(", INFO, Print the current memory statistics for CMemHeap\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(", partition size = 0x10400\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(", free block size = 0x"), std::string::npos) << text;
    EXPECT_NE(text.find(", INFO, Finished printing the current memory statistics for CMemHeap\r\n"), std::string::npos) << text;
    platform_test::resetLog();
    g_logLevel = 6;
    // The level is high enough again, so the cleared lowest bit of the mask is what must keep the
    // log empty.
    g_logModuleMask = 0xFFFE;
    m_heap.free(p);
    EXPECT_EQ(platform_test::logMemory(), "");
    platform_test::resetLog();
}

// A random workload with a model: every live block keeps its contents, the layout stays
// sound, and a refused partition source makes allocate fail only when no free block of
// any large-enough partition could hold the request.
TEST_F(MemHeapTest, RandomWorkloadKeepsLayoutContentsAndFirstFit)
{
    std::mt19937 random(1234);
    // The model: payload address to requested size and fill byte. A block that overlaps another or
    // is moved wrongly shows up as a changed byte.
    std::map<void*, std::pair<DWORD, unsigned char>> live;
    auto fill = [](void* p, DWORD size, unsigned char value) { std::memset(p, value, size); };
    auto intact = [](void* p, DWORD size, unsigned char value) {
        const auto* bytes = static_cast<const unsigned char*>(p);
        return std::all_of(bytes, bytes + size, [&](unsigned char b) { return b == value; });
    };
    for (int step = 0; step < 20000; ++step) {
        const int action = random() % 10;
        // Half the steps allocate, three in ten free and two in ten resize. With nothing live
        // there is nothing to pick, so the step allocates.
        if (action < 5 || live.empty()) {
            const DWORD size = 1u << (random() % 17);
            // Picks a power of two up to 65536 and adds less than that again, giving 1 to 131071
            // bytes. Small sizes are as likely as large ones, zero does not occur, and some
            // requests exceed a standard partition.
            const DWORD request = size + random() % size;
            m_source.refuse = random() % 4 == 0;
            // Taken before allocate, which may split or unlink the very block this names.
            const MemHeapBlock* expected = expectedChoice(request);
            const int partitionsBefore = m_source.allocations;
            void* p = m_heap.allocate(request, 0);
            if (expected) {
                // The payload starts one header behind the block. A fitting free block must be
                // used even while the source refuses.
                ASSERT_EQ(p, expected + 1) << "not the first fit";
            } else if (p) {
                ASSERT_EQ(m_source.allocations, partitionsBefore + 1) << "a new partition was due";
            }
            if (!p) {
                ASSERT_TRUE(m_source.refuse);
                const size_t need = (request + MEMHEAP_ALIGN - 1) & ~(MEMHEAP_ALIGN - 1);
                for (const MemHeapPartition* part = m_heap.partitions(); part; part = part->next) {
                    if (part->size < need + MEMHEAP_PARTITION_OVERHEAD)
                        continue;
                    for (const MemHeapBlock* f = part->freeHead; f; f = f->nextFree)
                        ASSERT_LT(totalOf(f), need + H) << "a fitting free block was missed";
                }
                continue;
            }
            const auto value = static_cast<unsigned char>(random());
            fill(p, request, value);
            live[p] = { request, value };
        } else if (action < 8) {
            auto it = std::next(live.begin(), random() % live.size());
            ASSERT_TRUE(intact(it->first, it->second.first, it->second.second));
            m_heap.free(it->first);
            live.erase(it);
        } else {
            auto it = std::next(live.begin(), random() % live.size());
            // Copies both values, since they are still needed after the map entry is erased below.
            const auto [oldSize, value] = it->second;
            ASSERT_TRUE(intact(it->first, oldSize, value));
            const DWORD newSize = 1 + random() % (2 * oldSize + 64);
            m_source.refuse = false;
            void* q = m_heap.reallocate(it->first, newSize);
            ASSERT_NE(q, nullptr);
            ASSERT_TRUE(intact(q, std::min(oldSize, newSize), value));
            // Erased before the new entry is stored, because q may be the same address as before.
            live.erase(it);
            fill(q, newSize, value);
            live[q] = { newSize, value };
        }
        if (step % 100 == 0) {
            checkLayout();
            // The layout checks only record failures and carry on, so the run is stopped here,
            // close to the step that caused them.
            ASSERT_FALSE(HasFailure());
        }
    }
    for (auto& [p, info] : live) {
        ASSERT_TRUE(intact(p, info.first, info.second));
        m_heap.free(p);
    }
    checkLayout();
    EXPECT_EQ(m_heap.partitionCount(), 1u) << "only the reserve stays";
}

// Hundreds of partitions, released and added again, with now and then a request above a
// standard partition: every allocation is the plain list walk's first fit, and the
// statistics are the sums over the layout.
TEST_F(MemHeapTest, ManyPartitionsFollowThePlainFirstFit)
{
    std::mt19937 random(2024);
    // Uniform in the logarithm, so each doubling from 16 to 16384 is equally likely. The mean is
    // about 2360 bytes, so 3000 blocks need some 7 MB, or more than 100 standard partitions.
    std::uniform_real_distribution<double> exponent(std::log(16.0), std::log(16384.0));
    std::vector<void*> live;
    auto allocateChecked = [&](DWORD request) {
        const MemHeapBlock* expected = expectedChoice(request);
        const int partitionsBefore = m_source.allocations;
        void* p = m_heap.allocate(request, 0);
        EXPECT_NE(p, nullptr);
        if (expected)
            EXPECT_EQ(p, expected + 1) << "not the first fit";
        else
            EXPECT_EQ(m_source.allocations, partitionsBefore + 1) << "a new partition was due";
        live.push_back(p);
    };
    auto checkStatistics = [&] {
        DWORD total = 0, freeBytes = 0, used = 0;
        m_heap.getStatistics(&total, &freeBytes, &used);
        size_t expectedFree = 0;
        for (const MemHeapBlock* f : checkLayout())
            expectedFree += totalOf(f);
        size_t expectedTotal = 0;
        // Sums the partitions in the list now, not the source's record, which also keeps the
        // released ones.
        for (const MemHeapPartition* p = m_heap.partitions(); p; p = p->next)
            expectedTotal += p->size;
        EXPECT_EQ(total, expectedTotal);
        EXPECT_EQ(freeBytes, expectedFree);
    };
    for (int round = 0; round < 3; ++round) {
        // Grow to a live set of some hundred partitions, churn it, then shrink it.
        while (live.size() < 3000)
            allocateChecked(static_cast<DWORD>(std::exp(exponent(random))));
        for (int step = 0; step < 3000; ++step) {
            const size_t slot = random() % live.size();
            m_heap.free(live[slot]);
            // Fills the gap with the last entry, so removal costs no shifting; the order of live
            // does not matter.
            live[slot] = live.back();
            live.pop_back();
            const bool large = random() % 200 == 0;
            // The large sizes run from one GRANULARITY to just under three, so with the overhead
            // they need a partition above the standard size.
            allocateChecked(large ? GRANULARITY + static_cast<DWORD>(random() % (2 * GRANULARITY)) : static_cast<DWORD>(std::exp(exponent(random))));
            if (step % 500 == 0)
                checkStatistics();
            ASSERT_FALSE(HasFailure());
        }
        EXPECT_GT(m_heap.partitionCount(), 64u) << "enough partitions to grow the index";
        // Frees blocks in random order, so partitions empty at scattered places in the list and
        // index instead of one after another.
        std::shuffle(live.begin(), live.end(), random);
        while (live.size() > 200) {
            m_heap.free(live.back());
            live.pop_back();
        }
        checkStatistics();
        ASSERT_FALSE(HasFailure());
    }
    for (void* p : live)
        m_heap.free(p);
    checkStatistics();
    EXPECT_EQ(m_heap.partitionCount(), 1u) << "only the reserve stays";
}

} // namespace
