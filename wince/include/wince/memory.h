// Memory: heaps, local memory, virtual memory, the memory status and the object store.
//
// Addresses. VirtualAlloc and the heaps hand out 64-bit Linux addresses. Code written for
// the device's 32-bit address space must keep them in pointer-sized variables
// (LPVOID, UINT_PTR, DWORD_PTR) and never truncate them to a DWORD. On the device large
// reservations land at 0x42000000 and above; here they land anywhere, so a block is
// told by ownership (which heap or region it came from), never by its address range.
// Only the printed form of an address in a log line may be its low 32 bits.
//
// GetSystemMemoryDivision and SetSystemMemoryDivision are not declared here: as on the
// device they are reached by name through the "coredll.dll" module (LoadLibraryW,
// GetProcAddressW), and tests may remove those exports.
#pragma once

#include <wince/types.h>

// HeapCreate / HeapAlloc / HeapReAlloc / HeapFree flags.
#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

// LocalAlloc flags (CE supports fixed memory only).
#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// VirtualAlloc / VirtualFree.
#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define MEM_TOP_DOWN 0x00100000u
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

// SetSystemMemoryDivision results.
#define SYSMEM_CHANGED 0u
#define SYSMEM_MUSTREBOOT 1u
#define SYSMEM_REBOOTPENDING 2u
#define SYSMEM_FAILED 3u

typedef void* HLOCAL;

// The CE layout: 32-bit fields throughout (dwLength 32).
typedef struct _MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

typedef struct STORE_INFORMATION {
    DWORD dwStoreSize;
    DWORD dwFreeSize;
} STORE_INFORMATION, *LPSTORE_INFORMATION;

// The signatures of the two "coredll.dll" exports, for callers that bind them by name.
typedef BOOL (*PFN_GetSystemMemoryDivision)(LPDWORD lpdwStorePages, LPDWORD lpdwRamPages, LPDWORD lpdwPageSize);
typedef DWORD (*PFN_SetSystemMemoryDivision)(DWORD dwStorePages);

// Private heaps. Handles are never reused; a heap handle is not a kernel handle
// (CloseHandle refuses it). dwMaximumSize 0 makes a growable heap; otherwise the bytes
// handed out never exceed it. HEAP_GENERATE_EXCEPTIONS is not supported. Failed
// allocations answer null with ERROR_NOT_ENOUGH_MEMORY.
HANDLE HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
BOOL HeapDestroy(HANDLE hHeap);
LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
UINT HeapCompact(HANDLE hHeap, DWORD dwFlags);

// Fixed local memory from the process heap. LocalFree answers null on success and the
// block itself on failure.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL LocalFree(HLOCAL hMem);

// Reservations are page-aligned regions of the host's address space; commits make
// pages of a reservation readable and writable. See the note on addresses above.
LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);

// Figures of the simulated device (device.ini [memory]).
void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);
BOOL GetStoreInformation(LPSTORE_INFORMATION lpsi);
