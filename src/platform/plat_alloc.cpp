// The platform allocator: the process heap over a platform heap, the shared-memory heap
// over whole virtual-memory regions, and the retry state between them.
#include "plat_alloc.h"

#include "memheap.h"
#include "platform.h"

#include <salmutex.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

// Serves allocations from two heaps and moves a block to the other heap when its own cannot resize
// it. Requests go through a function pointer to an allocation routine; the shared one tries the
// process heap first for small requests without flags and otherwise uses the shared heap. Each
// heap works under its own mutex and gets its partitions from callbacks defined here, one drawing
// on a platform heap, the other on committed virtual memory. Freeing and resizing find the heap
// through the block's header. The process heap has to be built before the shared one.
OsMallocFn g_osMalloc = os_mallocBootstrap;
HANDLE g_processHeapHandle = nullptr;
CMemHeap* g_processMemHeap = nullptr;
CMemHeap* g_sharedMemHeap = nullptr;
BOOL g_memoryInitDone = FALSE;
// While this is 0 no size lies below it, so os_mallocLocal_shared goes straight to the shared
// heap. Raise it only once g_processMemHeap is set, because that routine then calls the process
// heap without a null test.
DWORD g_bigMallocBound = 0;
// 0 means that the process heap is tried for every small request. A failure sets it to 1, and
// frees then raise it to the usable size of the largest block given back; larger requests skip the
// process heap.
DWORD g_processHeapRetrySize = 0;
// Usable bytes freed to the process heap, counted only while g_processHeapRetrySize is not 0.
DWORD g_processHeapFreedSince = 0;
DWORD g_imageCacheSize = 0;

namespace {

// Pointers are printed by their low 32 bits, as the device's "0x%x" lines show them.
DWORD low32(const void* p)
{
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p));
}

// On the device shared blocks lie at 0x42000000 and above. Linux places regions
// anywhere, so a block is told by the heap whose partition holds it.
bool isSharedBlock(const void* ptr)
{
    // ptr must be null or a block in use: owner reads the header in front of it, and there a free
    // block keeps a list link in place of its partition. Once the process heap handle exists, null
    // counts as not shared.
    return !g_processHeapHandle || (ptr && CMemHeap::owner(ptr) == g_sharedMemHeap);
}

void* allocateIn(CMemHeap* heap, SALMutex& mutex, DWORD size, DWORD hint)
{
    if (!heap)
        return nullptr;
    SALMutexLock guard(&mutex);
    return heap->allocate(size, hint);
}

// Copies into the new block, then frees the old one; no heap lock is held here.
void* moveBlock(void* ptr, void* moved, DWORD size, const char* file, int line)
{
    // Growing from 100 usable bytes to 300 copies 100; shrinking to 40 copies 40. The old size
    // must be read before the block is freed.
    std::memcpy(moved, ptr, std::min(CMemHeap::blockSize(ptr), size));
    os_free(ptr, file, line);
    return moved;
}

} // namespace

void* os_malloc(DWORD size, DWORD flags, const char* file, int line)
{
    return g_osMalloc(size, flags, file, line);
}

void* os_mallocNoFlags(DWORD size, DWORD /*flags*/, const char* file, int line)
{
    return os_malloc(size, 0, file, line);
}

BOOL allocateProcessMemHeap()
{
    if (!g_processHeapHandle) {
        HANDLE heap = HeapCreate(0, PROCESS_HEAP_INITIAL_SIZE, 0);
        if (!heap) {
            g_lastError = GetLastError();
            PLAT_LOG(LEVEL_ERROR, u"%hs(): HeapCreate() failed, error %d\n", "allocateProcessMemHeap", g_lastError);
            return FALSE;
        }
        // The handle is kept even if the HeapAlloc below fails, so a later call goes on with the
        // same platform heap.
        g_processHeapHandle = heap;
    }
    PLAT_LOG(LEVEL_DEBUG, u"%hs(): HeapCreate() returned 0x%x\n", "allocateProcessMemHeap", low32(g_processHeapHandle));
    void* memory = HeapAlloc(g_processHeapHandle, 0, sizeof(CMemHeap));
    if (!memory)
        return FALSE;
    g_processMemHeap = new (memory) CMemHeap(allocProcessMemHeapPartition, freeProcessMemHeapPartition, PROCESS_HEAP_GRANULARITY);
    return TRUE;
}

BOOL allocateSharedMemHeap()
{
    if (!g_processMemHeap)
        return FALSE;
    void* memory = g_processHeapHandle ? HeapAlloc(g_processHeapHandle, 0, sizeof(CMemHeap))
                                       : LocalAlloc(LMEM_FIXED, sizeof(CMemHeap));
    if (!memory)
        return FALSE;
    // Published only once built: os_free looks at g_sharedMemHeap.
    g_sharedMemHeap = new (memory) CMemHeap(allocSharedMemHeapPartition, freeSharedMemHeapPartition, SHARED_HEAP_GRANULARITY);
    return TRUE;
}

void* allocProcessMemHeapPartition(void* /*context*/, DWORD size, DWORD hint)
{
    if (!g_processHeapHandle) {
        os_debugPrintf("allocProcessMemHeapPartition( Size=%d Hint=0x%x ): failed to allocate requested memory!!! even after re-trying\n", size, hint);
        return nullptr;
    }
    void* memory = HeapAlloc(g_processHeapHandle, 0, size);
    if (!memory) {
        HeapCompact(g_processHeapHandle, 0);
        memory = HeapAlloc(g_processHeapHandle, 0, size);
    }
    if (memory)
        return memory;
    os_debugPrintf("allocProcessMemHeapPartition( Size=%d Hint=0x%x): failed to allocate requested memory. trying to wait and see\n", size, hint);
    // The waits add up to about 100 ms. The allocation that needs the partition holds
    // g_processHeapMutex all that time, so other threads wait for the process heap too.
    for (int tries = 1; tries <= 10; ++tries) {
        Sleep(10);
        memory = HeapAlloc(g_processHeapHandle, 0, size);
        if (memory) {
            os_debugPrintf("allocProcessMemHeapPartition - Found some memory after %d tries\n", tries);
            return memory;
        }
    }
    os_debugPrintf("allocProcessMemHeapPartition( Size=%d Hint=0x%x ): failed to allocate requested memory!!! even after re-trying\n", size, hint);
    return nullptr;
}

void freeProcessMemHeapPartition(void* /*context*/, void* partition)
{
    HeapFree(g_processHeapHandle, 0, partition);
}

void* allocSharedMemHeapPartition(void* /*context*/, DWORD size, DWORD hint)
{
    void* memory = os_bigMallocLocal(size, __FILE__, __LINE__);
    if (!memory)
        os_debugPrintf("allocSharedMemHeapPartition(allocator, 0x%x, 0x%x): failed to allocate requested memory.\n", size, hint);
    return memory;
}

void freeSharedMemHeapPartition(void* /*context*/, void* partition)
{
    os_bigFreeLocal(partition, __FILE__, __LINE__);
}

void* os_bigMallocLocal(DWORD size, const char* file, int line)
{
    static const char name[] = "os_bigMallocLocal";
    if (!g_memoryInitDone)
        os_initMemory();
    PLAT_LOG(LEVEL_TRACE, u"%hs(0x%x, %hs, %d) called.\n", name, size, file, line);
    // The report locks each heap in turn. Coming from a shared-heap allocation, this thread takes
    // g_processHeapMutex while it holds g_sharedHeapMutex, so code that holds the process lock
    // must not ask for the shared one.
    os_printMemoryStatus("[os_bigMalloc");

    // Reserving the whole range first keeps the steps committed below contiguous.
    char* base = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
    if (!base) {
        g_lastError = GetLastError();
        PLAT_LOG(LEVEL_ERROR, u"%hs(0x%x, %hs, %d): VirtualAlloc(MEM_RESERVE) failed, error %ld\n", name, size, file, line, g_lastError);
        return nullptr;
    }
    DWORD remaining = size;
    char* address = base;
    while (remaining > 0) {
        const DWORD step = std::min(remaining, BIG_MALLOC_COMMIT_STEP);
        void* committed = VirtualAlloc(address, step, MEM_COMMIT, PAGE_READWRITE);
        // VirtualAlloc returns the start of the page, so the addresses match only if
        // BIG_MALLOC_COMMIT_STEP is a multiple of the page size. The null of a failed commit ends
        // up here as well.
        if (committed != address) {
            g_lastError = GetLastError();
            PLAT_LOG(LEVEL_ERROR, u"%hs(0x%x, %hs, %d): VirtualAlloc(MEM_COMMIT) failed, error %ld\n", name, remaining, file, line, g_lastError);
            // Size 0 with MEM_RELEASE gives back the whole reservation, including the steps
            // already committed.
            if (!VirtualFree(base, 0, MEM_RELEASE)) {
                g_lastError = GetLastError();
                PLAT_LOG(LEVEL_ERROR, u"%hs(0x%x, %hs, %d): VirtualFree(MEM_RELEASE) failed, error %ld\n", name, size, file, line, g_lastError);
            }
            return nullptr;
        }
        PLAT_LOG(LEVEL_DEBUG, u"%hs(0x%x, %hs, %d): pPtr = 0x%x\n", name, step, file, line, low32(committed));
        address += step;
        remaining -= step;
    }
    return base;
}

// ptr must be the base address that os_bigMallocLocal returned, because MEM_RELEASE does not
// accept an address inside the region.
BOOL os_bigFreeLocal(void* ptr, const char* file, int line)
{
    if (VirtualFree(ptr, 0, MEM_RELEASE))
        return TRUE;
    g_lastError = GetLastError();
    PLAT_LOG(LEVEL_ERROR, u"%hs(0x%x, %hs, %d): VirtualFree(MEM_RELEASE) failed, error %d\n", "os_bigFreeLocal", low32(ptr), file, line, g_lastError);
    return FALSE;
}

void* os_mallocLocal_process(DWORD size, DWORD flags, const char* file, int line)
{
    void* block = allocateIn(g_processMemHeap, g_processHeapMutex, size, flags);
    if (!block)
        PLAT_LOG(LEVEL_ERROR, u"%hs(%hs, %d): HeapAlloc(%d) failed\n", "os_mallocLocal_process", file, line, size);
    return block;
}

void* os_mallocLocal_shared(DWORD size, DWORD flags, const char* file, int line)
{
    if (size < g_bigMallocBound && flags == 0) {
        bool failed = false;
        {
            // The retry state is read and updated under the process heap's lock.
            SALMutexLock guard(&g_processHeapMutex);
            // After a failure, a request for 200 bytes is tried here again only when a block of at
            // least 200 usable bytes has been freed and the freed total has reached
            // PROCESS_HEAP_RETRY_FREED.
            if (g_processHeapRetrySize == 0
                || (size <= g_processHeapRetrySize && g_processHeapFreedSince >= PROCESS_HEAP_RETRY_FREED)) {
                if (void* block = g_processMemHeap->allocate(size, 0)) {
                    g_processHeapRetrySize = 0;
                    g_processHeapFreedSince = 0;
                    return block;
                }
                // A failed retry also falls back to 1 but keeps the freed total, so the next retry
                // waits for another large enough block to be freed.
                g_processHeapRetrySize = 1;
                failed = true;
            }
        }
        if (failed)
            PLAT_LOG(LEVEL_ERROR, u"%hs(%hs, %d): HeapAlloc(%d) failed, allocating from shared memory heap...\n", "os_mallocLocal_shared", file, line, size);
    }
    void* block = allocateIn(g_sharedMemHeap, g_sharedHeapMutex, size, flags);
    if (!block)
        PLAT_LOG(LEVEL_ERROR, u"%hs(%hs, %d): Failed to allocate %d bytes in shared memory heap\n", "os_mallocLocal_shared", file, line, size);
    return block;
}

void os_free(void* ptr, const char* /*file*/, int /*line*/)
{
    if (g_sharedMemHeap && isSharedBlock(ptr)) {
        SALMutexLock guard(&g_sharedHeapMutex);
        g_sharedMemHeap->free(ptr);
        return;
    }
    if (!g_processMemHeap)
        return; // nothing was ever allocated, so ptr can only be null
    SALMutexLock guard(&g_processHeapMutex);
    if (g_processHeapRetrySize != 0) {
        // The size comes from the block's header, so it has to be read before free can merge the
        // block or release its partition. For null it is 0 and changes nothing.
        const DWORD usable = CMemHeap::blockSize(ptr);
        g_processHeapRetrySize = std::max(g_processHeapRetrySize, usable);
        g_processHeapFreedSince += usable;
    }
    g_processMemHeap->free(ptr);
}

void* os_reallocLocal(void* ptr, DWORD size, const char* file, int line)
{
    if (!ptr)
        return os_malloc(size, 0, file, line);
    // This null is not a failure: ptr is gone. After the null at the end of the function, ptr is
    // still valid and still the caller's.
    if (size == 0) {
        os_free(ptr, file, line);
        return nullptr;
    }
    if (!g_sharedMemHeap) {
        void* block;
        {
            SALMutexLock guard(&g_processHeapMutex);
            block = g_processMemHeap->reallocate(ptr, size);
        }
        if (!block) {
            g_lastError = GetLastError();
            os_debugPrintf("os_reallocLocal(0x%x, 0x%x, %hs, %d): ProcessHeapAlloc(0) failed, error %ld\n", low32(ptr), size, file, line, g_lastError);
        }
        return block;
    }
    // The inner scopes drop one heap's lock before the other heap is tried, which also lets
    // os_free take the lock it needs inside moveBlock.
    if (isSharedBlock(ptr)) {
        {
            SALMutexLock guard(&g_sharedHeapMutex);
            if (void* block = g_sharedMemHeap->reallocate(ptr, size))
                return block;
        }
        if (void* moved = allocateIn(g_processMemHeap, g_processHeapMutex, size, 0))
            return moveBlock(ptr, moved, size, file, line);
    } else {
        // A process block resized to the bound or above skips its own heap and moves to the shared
        // one. The retry state is not consulted here.
        if (size < g_bigMallocBound) {
            {
                SALMutexLock guard(&g_processHeapMutex);
                if (void* block = g_processMemHeap->reallocate(ptr, size))
                    return block;
            }
            g_lastError = GetLastError();
            os_debugPrintf("os_reallocLocal(0x%x, 0x%x, %hs, %d): HeapReAlloc(0) failed, error %ld\n", low32(ptr), size, file, line, g_lastError);
        }
        if (void* moved = allocateIn(g_sharedMemHeap, g_sharedHeapMutex, size, 0))
            return moveBlock(ptr, moved, size, file, line);
    }
    g_lastError = GetLastError();
    os_debugPrintf("os_reallocLocal(0x%x, 0x%x, %hs, %d): failed to reallocate in both process and shared memory, error %ld\n", low32(ptr), size, file, line, g_lastError);
    return nullptr;
}

BOOL os_isProcessHeapBlock(const void* ptr)
{
    if (!g_processHeapHandle || !g_processMemHeap)
        return FALSE;
    SALMutexLock guard(&g_processHeapMutex);
    // This looks for ptr within the heap's partitions, so unlike isSharedBlock it does not need
    // the start of a block in use. The lock keeps the partition list from changing during the
    // search.
    return g_processMemHeap->contains(ptr);
}
