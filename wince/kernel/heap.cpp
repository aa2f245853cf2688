// Private heaps and local memory (HeapCreate, HeapAlloc, ..., LocalAlloc, LocalFree).
#include <wince/memory.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <wince/debug.h>
#include <wince/errors.h>
#include <wince/fault.h>

namespace {

// A CE process cannot address more than 2 GB; larger requests fail before reaching the host.
constexpr SIZE_T kLargestBlock = 0x7FFFFFFFu;

// Blocks come from the host allocator (so memory checkers see every overrun); the heap
// knows its own blocks, which lets it refuse foreign pointers and free all at destroy.
class Heap {
public:
    Heap(SIZE_T initial, SIZE_T maximum) : m_initial(initial), m_maximum(maximum) {}
    ~Heap()
    {
        for (auto& [block, size] : m_blocks)
            std::free(block);
    }
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    void* allocate(SIZE_T size, bool zero)
    {
        std::lock_guard guard(m_lock);
        if (!fits(0, size))
            return outOfMemory();
        void* block = zero ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
        if (!block)
            return outOfMemory();
        m_blocks.emplace(block, size);
        m_used += size;
        return block;
    }

    void* reallocate(void* block, SIZE_T size, DWORD flags)
    {
        std::lock_guard guard(m_lock);
        auto it = m_blocks.find(block);
        if (it == m_blocks.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        const SIZE_T old = it->second;
        if (!fits(old, size))
            return outOfMemory();
        void* moved = block;
        if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
            if (size > malloc_usable_size(block))
                return outOfMemory();
        } else {
            moved = std::realloc(block, size ? size : 1);
            if (!moved)
                return outOfMemory();
            m_blocks.erase(it);
            it = m_blocks.emplace(moved, old).first;
        }
        if ((flags & HEAP_ZERO_MEMORY) && size > old)
            std::memset(static_cast<char*>(moved) + old, 0, size - old);
        it->second = size;
        m_used = m_used - old + size;
        return moved;
    }

    bool release(void* block)
    {
        std::lock_guard guard(m_lock);
        auto it = m_blocks.find(block);
        if (it == m_blocks.end())
            return false;
        m_used -= it->second;
        m_blocks.erase(it);
        std::free(block);
        return true;
    }

    // The largest block the heap can still hand out without growing.
    SIZE_T room()
    {
        std::lock_guard guard(m_lock);
        SIZE_T limit = m_maximum ? m_maximum : m_initial;
        return limit > m_used ? limit - m_used : 0;
    }

private:
    bool fits(SIZE_T old, SIZE_T size) const
    {
        if (size > kLargestBlock)
            return false;
        return m_maximum == 0 || m_used - old + size <= m_maximum;
    }
    static void* outOfMemory()
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    std::mutex m_lock;
    std::unordered_map<void*, SIZE_T> m_blocks;
    SIZE_T m_used = 0;
    const SIZE_T m_initial;
    const SIZE_T m_maximum;
};

// Heap handles live apart from kernel handles: CloseHandle must not reach a heap. Their
// values (2 mod 4) never meet a kernel handle's (0 mod 4) and are never reused.
struct HeapTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<Heap>> heaps;
    uintptr_t next = 0x10002;
};
HeapTable& heapTable()
{
    static HeapTable* table = new HeapTable;
    return *table;
}

std::shared_ptr<Heap> findHeap(HANDLE handle)
{
    HeapTable& table = heapTable();
    std::lock_guard guard(table.lock);
    auto it = table.heaps.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.heaps.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

Heap& processHeap()
{
    static Heap* heap = new Heap(0, 0); // blocks may be freed by exit handlers
    return *heap;
}

bool flagsSupported(const char16_t* call, DWORD flags, DWORD allowed)
{
    if (flags & HEAP_GENERATE_EXCEPTIONS) {
        std::u16string line(call);
        line += u": HEAP_GENERATE_EXCEPTIONS is not supported\r\n";
        wince::debug::append(line);
    }
    if (flags & ~allowed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

} // namespace

// HeapCreate: a growable heap when dwMaximumSize is 0, else one that never hands out more
// than dwMaximumSize bytes. HEAP_NO_SERIALIZE is accepted (the heap locks anyway).
HANDLE HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize)
{
    if (wince::fault::shouldFail("HeapCreate"))
        return nullptr;
    if (!flagsSupported(u"HeapCreate", flOptions, HEAP_NO_SERIALIZE))
        return nullptr;
    if (dwMaximumSize && dwInitialSize > dwMaximumSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HeapTable& table = heapTable();
    std::lock_guard guard(table.lock);
    uintptr_t value = table.next;
    table.next += 4;
    table.heaps.emplace(value, std::make_shared<Heap>(dwInitialSize, dwMaximumSize));
    return reinterpret_cast<HANDLE>(value);
}

// HeapDestroy: frees every block of the heap; the handle fails from then on.
BOOL HeapDestroy(HANDLE hHeap)
{
    std::shared_ptr<Heap> heap;
    {
        HeapTable& table = heapTable();
        std::lock_guard guard(table.lock);
        auto it = table.heaps.find(reinterpret_cast<uintptr_t>(hHeap));
        if (it == table.heaps.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        heap = std::move(it->second);
        table.heaps.erase(it);
    }
    return TRUE;
}

// HeapAlloc: HEAP_ZERO_MEMORY zeroes the block; a 0-byte request gets a unique block.
// Deviation: failure also sets ERROR_NOT_ENOUGH_MEMORY (Windows leaves the error alone).
LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes)
{
    if (wince::fault::shouldFail("HeapAlloc"))
        return nullptr;
    if (!flagsSupported(u"HeapAlloc", dwFlags, HEAP_NO_SERIALIZE | HEAP_ZERO_MEMORY))
        return nullptr;
    auto heap = findHeap(hHeap);
    return heap ? heap->allocate(dwBytes, dwFlags & HEAP_ZERO_MEMORY) : nullptr;
}

// HeapReAlloc: the block may move unless HEAP_REALLOC_IN_PLACE_ONLY; HEAP_ZERO_MEMORY
// zeroes the grown part. On failure the old block is untouched. A pointer that is not a
// block of this heap fails with ERROR_INVALID_PARAMETER instead of corrupting the heap.
LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes)
{
    if (wince::fault::shouldFail("HeapReAlloc"))
        return nullptr;
    if (!flagsSupported(u"HeapReAlloc", dwFlags, HEAP_NO_SERIALIZE | HEAP_ZERO_MEMORY | HEAP_REALLOC_IN_PLACE_ONLY))
        return nullptr;
    auto heap = findHeap(hHeap);
    return heap ? heap->reallocate(lpMem, dwBytes, dwFlags) : nullptr;
}

// HeapFree: null is accepted and ignored; a foreign pointer fails with ERROR_INVALID_PARAMETER.
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem)
{
    if (!flagsSupported(u"HeapFree", dwFlags, HEAP_NO_SERIALIZE))
        return FALSE;
    auto heap = findHeap(hHeap);
    if (!heap)
        return FALSE;
    if (!lpMem)
        return TRUE;
    if (!heap->release(lpMem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// HeapCompact: the largest block the heap can give without growing (the maximum, or for
// a growable heap the initial size, less what is handed out). 0 with NO_ERROR when
// nothing is left, as on Windows.
UINT HeapCompact(HANDLE hHeap, DWORD dwFlags)
{
    if (wince::fault::shouldFail("HeapCompact"))
        return 0;
    if (!flagsSupported(u"HeapCompact", dwFlags, HEAP_NO_SERIALIZE))
        return 0;
    auto heap = findHeap(hHeap);
    if (!heap)
        return 0;
    SIZE_T room = heap->room();
    if (room == 0)
        SetLastError(NO_ERROR);
    return room > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<UINT>(room);
}

// LocalAlloc: fixed memory only, as on CE (LMEM_MOVEABLE fails loudly).
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    if (wince::fault::shouldFail("LocalAlloc"))
        return nullptr;
    if (uFlags & LMEM_MOVEABLE)
        wince::debug::append(u"LocalAlloc: LMEM_MOVEABLE is not supported\r\n");
    if (uFlags & ~LMEM_ZEROINIT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return processHeap().allocate(uBytes, uFlags & LMEM_ZEROINIT);
}

// LocalFree: null on success (and for null); the block itself, with ERROR_INVALID_HANDLE,
// when it was not handed out by LocalAlloc.
HLOCAL LocalFree(HLOCAL hMem)
{
    if (!hMem)
        return nullptr;
    if (!processHeap().release(hMem)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    return nullptr;
}
