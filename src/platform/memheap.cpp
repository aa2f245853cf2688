/*
 * Hands out variable-sized blocks from large partitions, which two callbacks supply and take back.
 * Within a partition the blocks are chained in address order between two markers, and the free
 * ones also form a list whose cursor separates measured blocks from those not yet measured.
 * allocate asks the search index for a partition, cuts the block with takeBlock and adds a
 * partition when none fits; free merges neighbours and lets releaseOrKeep decide about an emptied
 * partition. Changes to a partition's largest or cursor must be followed by an index refresh, or
 * the search works on old bounds. No lock is taken here, so callers must serialise their calls.
 */
#include "memheap.h"

#include "platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t H = MEMHEAP_BLOCK_HEADER;
constexpr size_t OVERHEAD = MEMHEAP_PARTITION_OVERHEAD;

// Works because the alignment is a power of two: with an alignment of 8, 13 becomes (13 + 7) & ~7
// = 16, while 16 stays 16.
size_t roundUp(size_t value)
{
    return (value + MEMHEAP_ALIGN - 1) & ~(MEMHEAP_ALIGN - 1);
}

char* bytes(const void* p)
{
    return static_cast<char*>(const_cast<void*>(p));
}

// Total size of a block, header included.
size_t totalSize(const MemHeapBlock* block)
{
    // The size is not stored but is the distance to the next header, so moving or merging headers
    // resizes blocks by itself. The end marker has a null next and must not be measured.
    return static_cast<size_t>(bytes(block->next) - bytes(block));
}

// A free block's back link points either at the partition's freeHead or at the nextFree of the
// block ahead of it, so null is left to mean "in use".
bool isFree(const MemHeapBlock* block)
{
    return block->freeBackLink != nullptr;
}

// The block's own freeBackLink stays set, so it still reads as free afterwards. The caller must
// mark it in use or let its header vanish inside a neighbour.
void unlinkFree(MemHeapBlock* block)
{
    *block->freeBackLink = block->nextFree;
    if (block->nextFree)
        block->nextFree->freeBackLink = block->freeBackLink;
}

// The new head lies ahead of the cursor and so counts as measured; callers have to raise largest
// to the block's size themselves.
void pushFree(MemHeapPartition* partition, MemHeapBlock* block)
{
    block->nextFree = partition->freeHead;
    if (block->nextFree)
        block->nextFree->freeBackLink = &block->nextFree;
    block->freeBackLink = &partition->freeHead;
    partition->freeHead = block;
}

// The partition pointer is what lets free and reallocate get from a bare block to its partition
// without a search.
void markInUse(MemHeapPartition* partition, MemHeapBlock* block)
{
    block->freeBackLink = nullptr;
    block->partition = partition;
}

// Moves a free block's header to `to`, keeping its neighbours and its free-list place.
MemHeapBlock* moveFreeHeader(MemHeapBlock* from, char* to)
{
    // Only the links of the neighbours and of the free list are repaired here. A partition cursor
    // that pointed at the old header, and the value of largest, are left to the caller.
    MemHeapBlock copy = *from; // the two headers may overlap
    MemHeapBlock* moved = reinterpret_cast<MemHeapBlock*>(to);
    *moved = copy;
    moved->previous->next = moved;
    moved->next->previous = moved;
    *moved->freeBackLink = moved;
    if (moved->nextFree)
        moved->nextFree->freeBackLink = &moved->nextFree;
    return moved;
}

// Pointers are printed by their low 32 bits, as the device's "0x%x" lines show them.
DWORD low32(const void* p)
{
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p));
}

} // namespace

// Rounding makes the size of a standard partition a multiple of the block alignment. No partition
// is requested yet; the first allocation does that.
CMemHeap::CMemHeap(PartitionAllocFn allocPartition, PartitionFreeFn freePartition, DWORD granularity)
    : m_allocPartition(allocPartition)
    , m_freePartition(freePartition)
    , m_granularity(static_cast<DWORD>(roundUp(granularity)))
{
    PLAT_LOG(LEVEL_INFO, u"CMemHeap constructor");
}

// The whole range of a partition counts, its headers included, so a hit does not prove that ptr is
// the start of a block.
bool CMemHeap::contains(const void* ptr) const
{
    for (const MemHeapPartition* partition = m_partitions; partition; partition = partition->next) {
        if (bytes(ptr) >= bytes(partition) && bytes(ptr) < bytes(partition) + partition->size)
            return true;
    }
    return false;
}

void CMemHeap::insertPartition(MemHeapPartition* partition)
{
    // Ascending size; behind every partition of the same or a smaller size. Standard
    // partitions are the smallest (none is smaller than one granularity) and by far the
    // most, so they go straight behind the last of them instead of walking the list.
    MemHeapPartition** link = m_lastStandard ? &m_lastStandard->next : &m_partitions;
    if (partition->size != m_granularity) {
        while (*link && (*link)->size <= partition->size)
            link = &(*link)->next;
    }
    // backLink holds the address of whichever pointer leads here, the list head or the
    // predecessor's next, so a partition can be removed without walking the list.
    partition->next = *link;
    partition->backLink = link;
    if (*link)
        (*link)->backLink = &partition->next;
    *link = partition;
    if (partition->size == m_granularity)
        m_lastStandard = partition;
    indexInsert(partition);
}

void CMemHeap::unlinkPartition(MemHeapPartition* partition)
{
    // Since backLink is the address of the predecessor's next field, subtracting that field's
    // offset gives the predecessor itself. This has to happen before the links are changed.
    if (partition == m_lastStandard) {
        // Its predecessor, if any, is standard too: standard partitions lead the list.
        m_lastStandard = partition->backLink == &m_partitions
            ? nullptr
            : reinterpret_cast<MemHeapPartition*>(reinterpret_cast<char*>(partition->backLink) - offsetof(MemHeapPartition, next));
    }
    *partition->backLink = partition->next;
    if (partition->next)
        partition->next->backLink = partition->backLink;
    indexRemove(partition);
}

MemHeapPartition* CMemHeap::addPartition(size_t need, DWORD hint, MemHeapBlock** firstFree)
{
    *firstFree = nullptr;
    // A request too large for one granularity grows the size in whole steps, rounded up. With a
    // granularity of 65536, no growth and 70000 bytes needed, 4464 are lacking, which makes one
    // step and a partition of 131072.
    const size_t step = size_t(m_granularity) + m_growth;
    size_t size = m_granularity;
    if (size < need + OVERHEAD) {
        if (step == 0)
            return nullptr;
        size += (need + OVERHEAD - size + step - 1) / step * step;
    }
    if (size > MAXDWORD)
        return nullptr; // the partition source takes a 32-bit size
    // Reserved before the partition is requested, so that a failure here leaves no memory to give
    // back.
    if (!indexReserve()) {
        os_debugPrintf("CMemHeap::addPartition(): no memory for the search index\n");
        return nullptr;
    }
    void* memory = m_allocPartition(m_context, static_cast<DWORD>(size), hint ? hint : m_defaultHint);
    if (!memory)
        return nullptr;
    if (reinterpret_cast<uintptr_t>(memory) % MEMHEAP_ALIGN != 0) {
        // Blocks must start on the machine's alignment; refuse a source that cannot give it.
        os_debugPrintf("CMemHeap::addPartition(): partition 0x%p is not aligned\n", memory);
        m_freePartition(m_context, memory);
        return nullptr;
    }

    ++m_partitionCount;
    auto* partition = static_cast<MemHeapPartition*>(memory);
    partition->size = size;
    partition->heap = this;

    // Layout: partition header, start marker, one free block over all the space, end marker. Both
    // markers are in use for good, so merging in free stops at them and needs no test for the
    // partition's edges.
    auto* start = reinterpret_cast<MemHeapBlock*>(bytes(partition) + MEMHEAP_PARTITION_HEADER);
    auto* block = start + 1;
    auto* end = reinterpret_cast<MemHeapBlock*>(bytes(partition) + size - H);
    start->previous = nullptr;
    start->next = block;
    markInUse(partition, start);
    block->previous = start;
    block->next = end;
    block->freeBackLink = &partition->freeHead;
    block->nextFree = nullptr;
    end->previous = block;
    end->next = nullptr;
    markInUse(partition, end);
    partition->freeHead = block;
    // A null cursor means that every free block is measured, which holds as the only one is
    // entered in largest just below.
    partition->cursor = nullptr;
    partition->largest = totalSize(block);
    insertPartition(partition);
    // Counted as empty for the moment; takeBlock, which allocate calls next, takes it off again.
    if (size == m_granularity)
        ++m_emptyStandardCount;
    *firstFree = block;
    return partition;
}

// The block must be free and at least need + H bytes long. maxSeen must cover the free blocks
// ahead of it in the list whenever its size equals largest, because it then replaces largest.
void CMemHeap::takeBlock(MemHeapPartition* partition, MemHeapBlock* block, size_t need, size_t maxSeen)
{
    // Asked before any link changes, while the partition still shows itself as empty.
    if (partition->size == m_granularity && isEmpty(partition))
        --m_emptyStandardCount;
    // With H at 16 and need at 32, a block of 56 bytes is used whole, since 8 would be left over;
    // one of 64 is split and leaves a rest of 16, a header without payload.
    const size_t size = totalSize(block);
    if (size < need + 2 * H) {
        // The rest could not hold a header: the whole block is used.
        if (partition->cursor == block) {
            // A block at the cursor was never counted in largest, so only the cursor moves on.
            partition->cursor = block->nextFree;
        } else if (size == partition->largest) {
            // The largest measured block goes away. Those ahead of it are covered by maxSeen, and
            // those behind it are measured again from the new cursor.
            partition->largest = maxSeen;
            partition->cursor = block->nextFree;
        }
        unlinkFree(block);
    } else {
        auto* rest = reinterpret_cast<MemHeapBlock*>(bytes(block) + H + need);
        rest->previous = block;
        rest->next = block->next;
        block->next->previous = rest;
        block->next = rest;
        // The rest takes the block's place in the free list.
        rest->freeBackLink = block->freeBackLink;
        *rest->freeBackLink = rest;
        rest->nextFree = block->nextFree;
        if (rest->nextFree)
            rest->nextFree->freeBackLink = &rest->nextFree;
        if (partition->cursor == block) {
            partition->cursor = rest;
        } else if (size == partition->largest) {
            partition->largest = maxSeen;
            partition->cursor = rest;
        }
    }
    markInUse(partition, block);
}

MemHeapPartition* CMemHeap::firstCandidate(size_t need) const
{
    // The list head has the lowest key: when it may hold the request, the index would
    // answer it too, so most requests skip the tree.
    MemHeapPartition* head = m_partitions;
    if (head && head->size >= need + OVERHEAD && head->indexBound >= need + H)
        return head;
    return indexFind(need + OVERHEAD, 0, need + H);
}

// A size of 0 still takes a header and returns a non-null pointer. Null comes back only when no
// partition fits and none can be added.
void* CMemHeap::allocate(DWORD size, DWORD hint)
{
    const size_t need = roundUp(size);
    size_t maxSeen = 0;
    // The partitions in list order, smallest first, that are large enough and may hold
    // a fitting block; the index passes over the rest, which the walk would not change.
    for (MemHeapPartition* partition = firstCandidate(need); partition;
         partition = indexNext(partition, need + H)) {
        MemHeapBlock* found = nullptr;
        if (need + H <= partition->largest) {
            // First fit among the measured blocks.
            for (MemHeapBlock* block = partition->freeHead; block && !found; block = block->nextFree) {
                const size_t blockSize = totalSize(block);
                if (blockSize >= need + H)
                    found = block;
                else
                    maxSeen = std::max(maxSeen, blockSize);
            }
        } else {
            // Measure the blocks not yet measured, from the cursor on.
            while (MemHeapBlock* block = partition->cursor) {
                const size_t blockSize = totalSize(block);
                if (blockSize >= need + H) {
                    found = block;
                    break;
                }
                // The result is kept even if nothing fits, so the next request resumes at the
                // cursor instead of measuring the same blocks again.
                partition->largest = std::max(partition->largest, blockSize);
                partition->cursor = block->nextFree;
            }
        }
        if (found)
            takeBlock(partition, found, need, maxSeen);
        // Needed without a hit too, since measuring alone may have changed largest and the cursor.
        indexRefresh(partition);
        if (found) {
            printStatistics();
            return found + 1;
        }
    }
    MemHeapBlock* block = nullptr;
    MemHeapPartition* partition = addPartition(need, hint, &block);
    if (!partition)
        return nullptr;
    takeBlock(partition, block, need, maxSeen);
    indexRefresh(partition);
    printStatistics();
    return block + 1;
}

// ptr must be null or a block of this heap, because the header in front of it is trusted to name
// the partition and the neighbours.
void CMemHeap::free(void* ptr)
{
    if (!ptr)
        return;
    MemHeapBlock* block = headerOf(ptr);
    MemHeapPartition* partition = block->partition;

    MemHeapBlock* previous = block->previous;
    if (isFree(previous)) {
        // The merged block is pushed to the front of the list, so the cursor must step past a
        // neighbour before that neighbour is unlinked. The same holds for the next block below.
        if (partition->cursor == previous)
            partition->cursor = previous->nextFree;
        previous->next = block->next;
        block->next->previous = previous;
        unlinkFree(previous);
        markInUse(partition, previous);
        block = previous;
    }
    MemHeapBlock* next = block->next;
    if (isFree(next)) {
        if (partition->cursor == next)
            partition->cursor = next->nextFree;
        block->next = next->next;
        next->next->previous = block;
        unlinkFree(next);
    }
    pushFree(partition, block);
    partition->largest = std::max(partition->largest, totalSize(block));

    if (isEmpty(partition))
        releaseOrKeep(partition);
    else
        indexRefresh(partition);
    printStatistics();
}

void CMemHeap::releaseOrKeep(MemHeapPartition* partition)
{
    // A standard partition goes only when another empty one stays as the reserve.
    const bool standard = partition->size == m_granularity;
    // The count does not yet include this partition. If two standard partitions empty in turn, the
    // first is kept and the count becomes 1; the second then finds 1 and is given back. This
    // avoids returning and requesting a partition over and over.
    if (!standard || m_emptyStandardCount > 0) {
        --m_partitionCount;
        unlinkPartition(partition);
        m_freePartition(m_context, partition);
        return;
    }
    ++m_emptyStandardCount;
    // Keep it as the reserve, just before the first partition larger than one granularity.
    if (!partition->next || partition->next->size > m_granularity) {
        indexRefresh(partition);
        return;
    }
    // Reinsertion puts it behind the other standard partitions, where the walk in list order
    // reaches it last and it has the best chance of staying empty.
    unlinkPartition(partition);
    insertPartition(partition);
}

// The old block is freed only after the copy, so when the allocation fails it stays valid and the
// caller gets null.
void* CMemHeap::move(void* ptr, size_t oldSize, DWORD size)
{
    void* moved = allocate(size, 0);
    if (moved && ptr) {
        std::memcpy(moved, ptr, std::min<size_t>(oldSize, size));
        free(ptr);
    }
    printStatistics();
    return moved;
}

void* CMemHeap::reallocate(void* ptr, DWORD size)
{
    if (size == 0) {
        free(ptr);
        return nullptr;
    }
    if (!ptr)
        return move(nullptr, 0, size);

    const size_t newSize = roundUp(size);
    // May exceed what was once requested, through rounding or a block that was used whole; growth
    // within that slack stays in place.
    const size_t oldSize = blockSize(ptr);
    if (newSize == oldSize)
        return ptr;
    MemHeapBlock* block = headerOf(ptr);
    MemHeapPartition* partition = block->partition;
    MemHeapBlock* next = block->next;
    char* newEnd = bytes(ptr) + newSize;

    if (newSize < oldSize) {
        // The free neighbour just starts earlier, so even a gain smaller than a header can be
        // returned to it.
        if (isFree(next)) {
            MemHeapBlock* moved = moveFreeHeader(next, newEnd);
            // With everything measured, largest is simply raised. A block at the cursor stays
            // unmeasured under its new address. Otherwise it is unknown on which side of the
            // cursor the block lies, so outgrowing largest forces a new count.
            if (!partition->cursor) {
                partition->largest = std::max(partition->largest, totalSize(moved));
            } else if (partition->cursor == next) {
                partition->cursor = moved;
            } else if (totalSize(moved) > partition->largest) {
                // Count every free block as unmeasured again.
                partition->largest = 0;
                partition->cursor = partition->freeHead;
            }
        } else if (oldSize - newSize >= H) {
            auto* rest = reinterpret_cast<MemHeapBlock*>(newEnd);
            rest->previous = block;
            rest->next = next;
            next->previous = rest;
            block->next = rest;
            pushFree(partition, rest);
            partition->largest = std::max(partition->largest, totalSize(rest));
        }
        indexRefresh(partition);
        return ptr;
    }

    if (isFree(next) && newEnd <= bytes(next->next)) {
        // Size and cursor position are noted first, because the header is about to be moved or
        // absorbed.
        const size_t nextSize = totalSize(next);
        const bool cursorWasNext = partition->cursor == next;
        MemHeapBlock* cursorAfter;
        // Less than a header would remain of the neighbour, so it is absorbed whole and the block
        // ends up slightly larger than asked.
        if (static_cast<size_t>(bytes(next->next) - newEnd) < H) {
            cursorAfter = next->nextFree;
            block->next = next->next;
            next->next->previous = block;
            unlinkFree(next);
        } else {
            cursorAfter = moveFreeHeader(next, newEnd);
        }
        if (cursorWasNext) {
            // If the neighbour was the largest measured block, it has shrunk or gone, and only a
            // new count can tell the next largest.
            partition->cursor = cursorAfter;
        } else if (nextSize == partition->largest) {
            partition->largest = 0;
            partition->cursor = partition->freeHead;
        }
        indexRefresh(partition);
        return ptr;
    }
    return move(ptr, oldSize, static_cast<DWORD>(newSize));
}

// Free bytes include the block headers, while partition headers and markers count as used, so even
// a heap with nothing allocated reports some use.
void CMemHeap::getStatistics(DWORD* total, DWORD* freeBytes, DWORD* usedPercent) const
{
    size_t totalSum = 0;
    size_t freeSum = 0;
    for (const MemHeapPartition* partition = m_partitions; partition; partition = partition->next) {
        totalSum += partition->size;
        for (const MemHeapBlock* block = partition->freeHead; block; block = block->nextFree)
            freeSum += totalSize(block);
    }
    *total = static_cast<DWORD>(std::min<size_t>(totalSum, MAXDWORD));
    *freeBytes = static_cast<DWORD>(std::min<size_t>(freeSum, MAXDWORD));
    // Without partitions usedPercent is left as the caller set it. With 65536 bytes in total and
    // 16384 free, the result is 100 - 25 = 75.
    if (totalSum != 0)
        *usedPercent = static_cast<DWORD>(100.0f - (static_cast<float>(freeSum) / static_cast<float>(totalSum)) * 100.0f);
}

void CMemHeap::printStatistics() const
{
    // Tested first because allocate, free and move end here, and the walk below visits each free
    // block of the heap.
    if (!log_isEnabled(6))
        return;
    PLAT_LOG_AT(6, LEVEL_INFO, u"Print the current memory statistics for CMemHeap");
    for (const MemHeapPartition* partition = m_partitions; partition; partition = partition->next) {
        PLAT_LOG_AT(6, LEVEL_INFO, u"partition = 0x%x, partition size = 0x%x", low32(partition),
            static_cast<DWORD>(partition->size));
        for (const MemHeapBlock* block = partition->freeHead; block; block = block->nextFree)
            PLAT_LOG_AT(6, LEVEL_INFO, u"partition = 0x%x, free block = 0x%x, free block size = 0x%x",
                low32(partition), low32(block), static_cast<DWORD>(totalSize(block)));
    }
    PLAT_LOG_AT(6, LEVEL_INFO, u"Finished printing the current memory statistics for CMemHeap");
}
