// The platform allocator: every allocation of the platform library and the framework's
// XML code. Callers pass their own source file and line, repeated in failure lines.
#pragma once

#include <windows.h>

class CMemHeap;
class SALMutex;

// Target of os_malloc: the bootstrap at load, then the process or the shared allocator.
typedef void* (*OsMallocFn)(DWORD size, DWORD flags, const char* file, int line);

// flags is 0 at every call site; it reaches the heap as the partition hint, and a
// nonzero value sends a request of the shared allocator straight to the shared heap.
void* os_malloc(DWORD size, DWORD flags, const char* file, int line);
// ptr may be null; file and line are accepted and not used.
void os_free(void* ptr, const char* file, int line);
// null ptr: os_malloc; size 0: os_free and null; on failure null and the old block stays.
void* os_reallocLocal(void* ptr, DWORD size, const char* file, int line);
void* os_mallocNoFlags(DWORD size, DWORD flags, const char* file, int line);

void* os_mallocBootstrap(DWORD size, DWORD flags, const char* file, int line);
void* os_mallocLocal_process(DWORD size, DWORD flags, const char* file, int line);
void* os_mallocLocal_shared(DWORD size, DWORD flags, const char* file, int line);

// A whole committed virtual-memory region (the shared heap's partitions).
void* os_bigMallocLocal(DWORD size, const char* file, int line);
BOOL os_bigFreeLocal(void* ptr, const char* file, int line);

void os_initMemory();
BOOL allocateProcessMemHeap();
BOOL allocateSharedMemHeap();
void* allocProcessMemHeapPartition(void* context, DWORD size, DWORD hint);
void freeProcessMemHeapPartition(void* context, void* partition);
void* allocSharedMemHeapPartition(void* context, DWORD size, DWORD hint);
void freeSharedMemHeapPartition(void* context, void* partition);

// TRUE when the process heap exists and ptr lies in a process-heap partition.
BOOL os_isProcessHeapBlock(const void* ptr);
// The memory report; titled "[os_bigMalloc" each time a large region is taken.
void os_printMemoryStatus(const char* title);

// Fixed values of the allocator.
inline constexpr DWORD PROCESS_HEAP_GRANULARITY = 0x10400;
inline constexpr DWORD SHARED_HEAP_GRANULARITY = 0x200000;
inline constexpr DWORD PROCESS_HEAP_INITIAL_SIZE = 0x100000;
inline constexpr DWORD BIG_MALLOC_COMMIT_STEP = 0x1000000;
inline constexpr DWORD PROCESS_HEAP_RETRY_FREED = 0x20000;

// Process-wide state of the allocator (zero at load unless said otherwise).
extern OsMallocFn g_osMalloc; // os_mallocBootstrap at load
extern HANDLE g_processHeapHandle;
extern CMemHeap* g_processMemHeap;
extern CMemHeap* g_sharedMemHeap;
extern SALMutex g_processHeapMutex;
extern SALMutex g_sharedHeapMutex;
extern BOOL g_memoryInitDone;
extern DWORD g_bigMallocBound;
extern DWORD g_processHeapRetrySize;
extern DWORD g_processHeapFreedSince;
// Shown by the memory report; nothing in the system changes it from 0.
extern DWORD g_imageCacheSize;
