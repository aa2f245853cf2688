// CMemHeap: a partitioned sub-allocator. It takes large partitions from a partition
// source through two callbacks and carves them into blocks: first fit, splitting,
// merging of neighbours, one empty standard partition kept in reserve, in-place resizing.
// It does no locking; its owner calls it under a lock of its own.
//
// Layout on this machine: headers are made of pointer-sized words and every block starts
// on alignof(std::max_align_t), so the device's 16-byte block header is 32 bytes here,
// and the partition header (24 bytes on the device) also carries its owning heap and its
// search-index slot. Sizes that the device derives from its header sizes (the 72-byte
// partition overhead, the "rest can hold a header" test, the 4-byte rounding) follow the
// real sizes and alignment; partition sizes and granularities are unchanged.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class CMemHeap;
struct MemHeapPartition;

// Physical neighbour links, the free-list back-link (null while in use) and a fourth
// word that is the next free block while free and the owning partition while in use.
struct alignas(std::max_align_t) MemHeapBlock {
    MemHeapBlock* previous;
    MemHeapBlock* next;
    MemHeapBlock** freeBackLink;
    union {
        MemHeapBlock* nextFree;
        MemHeapPartition* partition;
    };
};

// Header at the start of every partition; the start sentinel, the blocks and the end
// sentinel follow it.
struct alignas(std::max_align_t) MemHeapPartition {
    size_t size; // total bytes of the area
    MemHeapPartition** backLink; // the link that points to this partition
    MemHeapPartition* next;
    MemHeapBlock* freeHead;
    MemHeapBlock* cursor; // first free block not yet measured, or null
    size_t largest; // largest total size among the measured free blocks
    // The heap that owns the partition. Tells shared-heap blocks from process-heap blocks
    // on a 64-bit address space, where the device's fixed address rule does not hold.
    CMemHeap* heap;
    // Slot of the partition's node in its heap's search index, and the bound that node
    // carries (read here first, so that an unchanged bound does not touch the index).
    size_t indexSlot;
    size_t indexBound; // the cursor's partition size while unmeasured blocks remain, else largest
    // Unused; keeps the header, and so every block address, at its size.
    size_t reserved[5];
};

static_assert(sizeof(MemHeapPartition) == 14 * sizeof(void*), "block addresses depend on the header size");

// Search index over the partition list: a treap in list order whose nodes carry an upper
// bound of their partition's largest free block and the maximum of those bounds below
// them, so that an allocation skips at once the partitions that cannot hold it (the
// device's few partitions needed no index). The nodes lie together in one array, apart
// from the partitions, so that a search touches a few cache lines instead of one
// partition header per visited node.
inline constexpr uint32_t MEMHEAP_NO_NODE = 0xFFFFFFFFu;
struct MemHeapIndexNode {
    uint32_t left;
    uint32_t right;
    uint32_t parent; // MEMHEAP_NO_NODE at the root; the next free slot while unused
    uint32_t priority;
    size_t size; // the partition's size, then
    size_t seq; // its insertion number: the list order
    size_t bound;
    size_t subtreeBound;
    MemHeapPartition* partition;
};

typedef void* (*PartitionAllocFn)(void* context, DWORD size, DWORD hint);
typedef void (*PartitionFreeFn)(void* context, void* partition);

inline constexpr size_t MEMHEAP_ALIGN = alignof(std::max_align_t);
inline constexpr size_t MEMHEAP_BLOCK_HEADER = sizeof(MemHeapBlock);
inline constexpr size_t MEMHEAP_PARTITION_HEADER = sizeof(MemHeapPartition);
// Partition header, two sentinels and the first block's header.
inline constexpr size_t MEMHEAP_PARTITION_OVERHEAD = MEMHEAP_PARTITION_HEADER + 3 * MEMHEAP_BLOCK_HEADER;

class CMemHeap {
public:
    CMemHeap(PartitionAllocFn allocPartition, PartitionFreeFn freePartition, DWORD granularity);

    ~CMemHeap();

    CMemHeap(const CMemHeap&) = delete;
    CMemHeap& operator=(const CMemHeap&) = delete;

    // The caller's pointer, or null when the partition source fails.
    void* allocate(DWORD size, DWORD hint);
    // null is ignored.
    void free(void* ptr);
    // size 0 frees; null ptr allocates; on failure null and ptr stays valid.
    void* reallocate(void* ptr, DWORD size);
    // The percentage is left as the caller set it when the heap has no partitions.
    void getStatistics(DWORD* total, DWORD* freeBytes, DWORD* usedPercent) const;
    void printStatistics() const;
    // Usable bytes of a block, 0 for null.
    static DWORD blockSize(const void* ptr)
    {
        return ptr ? static_cast<DWORD>(reinterpret_cast<const char*>(headerOf(ptr)->next) - static_cast<const char*>(ptr)) : 0;
    }
    // The heap that owns an in-use block of some CMemHeap (null for null).
    static CMemHeap* owner(const void* ptr) { return ptr ? headerOf(ptr)->partition->heap : nullptr; }
    // TRUE when ptr lies inside one of this heap's partitions; safe for any pointer.
    bool contains(const void* ptr) const;
    MemHeapPartition* addPartition(size_t need, DWORD hint, MemHeapBlock** firstFree);

    DWORD granularity() const { return m_granularity; }
    DWORD partitionCount() const { return m_partitionCount; }
    const MemHeapPartition* partitions() const { return m_partitions; }
    // The search index's root slot (MEMHEAP_NO_NODE when empty) and its nodes.
    uint32_t indexRoot() const { return m_indexRoot; }
    const MemHeapIndexNode& indexNode(uint32_t slot) const { return m_indexNodes[slot]; }

private:
    static MemHeapBlock* headerOf(const void* ptr)
    {
        return reinterpret_cast<MemHeapBlock*>(static_cast<char*>(const_cast<void*>(ptr)) - MEMHEAP_BLOCK_HEADER);
    }
    static bool isEmpty(const MemHeapPartition* partition)
    {
        const MemHeapBlock* block = partition->freeHead;
        return block && block->previous->previous == nullptr && block->next->next == nullptr;
    }
    void takeBlock(MemHeapPartition* partition, MemHeapBlock* block, size_t need, size_t maxSeen);
    void releaseOrKeep(MemHeapPartition* partition);
    void unlinkPartition(MemHeapPartition* partition);
    void insertPartition(MemHeapPartition* partition);
    void* move(void* ptr, size_t oldSize, DWORD size);
    bool indexReserve();
    void indexInsert(MemHeapPartition* partition);
    void indexRemove(MemHeapPartition* partition);
    // Most calls leave the bound as it was; only a change walks the tree.
    void indexRefresh(MemHeapPartition* partition)
    {
        const size_t bound = partition->cursor ? partition->size : partition->largest;
        if (bound != partition->indexBound)
            indexSetBound(partition, bound);
    }
    void indexSetBound(MemHeapPartition* partition, size_t bound);
    MemHeapPartition* indexFind(size_t minSize, size_t minSeq, size_t minBound) const;
    // The next partition in list order after `partition` whose bound reaches minBound.
    MemHeapPartition* indexNext(const MemHeapPartition* partition, size_t minBound) const;
    MemHeapPartition* firstCandidate(size_t need) const;

    void* m_context { nullptr };
    PartitionAllocFn m_allocPartition;
    PartitionFreeFn m_freePartition;
    DWORD m_defaultHint { 0 };
    DWORD m_granularity;
    DWORD m_growth { 0 };
    MemHeapPartition* m_partitions { nullptr };
    MemHeapPartition* m_lastStandard { nullptr }; // where the next standard partition is linked
    DWORD m_partitionCount { 0 };
    MemHeapIndexNode* m_indexNodes { nullptr };
    uint32_t m_indexCapacity { 0 };
    uint32_t m_indexFreeSlot { MEMHEAP_NO_NODE };
    uint32_t m_indexRoot { MEMHEAP_NO_NODE };
    size_t m_indexNextSeq { 0 };
    DWORD m_emptyStandardCount { 0 }; // empty partitions of one granularity
};
