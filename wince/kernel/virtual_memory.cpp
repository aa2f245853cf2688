// Virtual memory: reservations and commits over host mappings (VirtualAlloc, VirtualFree).
#include <wince/memory.h>

#include <map>
#include <mutex>
#include <string>
#include <sys/mman.h>

#include <wince/debug.h>
#include <wince/errors.h>
#include <wince/fault.h>

namespace {

constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kGranularity = 0x10000; // reservations start on 64 KB, as on Windows
constexpr SIZE_T kLargestRegion = 0x80000000u;

struct Regions {
    std::mutex lock;
    std::map<uintptr_t, uintptr_t> sizes; // base -> reserved bytes
};
Regions& regions()
{
    static Regions* r = new Regions;
    return *r;
}

uintptr_t pageDown(uintptr_t value) { return value & ~(kPage - 1); }
uintptr_t pageUp(uintptr_t value) { return (value + kPage - 1) & ~(kPage - 1); }

void unsupported(const char16_t* call, const std::u16string& what)
{
    std::u16string line(call);
    line += u": ";
    line += what;
    line += u" is not supported\r\n";
    wince::debug::append(line);
    SetLastError(ERROR_INVALID_PARAMETER);
}

int hostProtection(DWORD protect)
{
    switch (protect) {
    case PAGE_NOACCESS:
        return PROT_NONE;
    case PAGE_READONLY:
        return PROT_READ;
    case PAGE_READWRITE:
        return PROT_READ | PROT_WRITE;
    default:
        return -1;
    }
}

// The reservation that holds [start, end), under the lock; end() when none does.
std::map<uintptr_t, uintptr_t>::iterator regionHolding(Regions& r, uintptr_t start, uintptr_t end)
{
    auto it = r.sizes.upper_bound(start);
    if (it == r.sizes.begin())
        return r.sizes.end();
    --it;
    if (end > it->first + it->second)
        return r.sizes.end();
    return it;
}

LPVOID reserve(uintptr_t size)
{
    // Map more than asked so that the base can be moved to the next 64 KB boundary.
    const uintptr_t span = size + kGranularity;
    void* mapped = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const uintptr_t raw = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t base = (raw + kGranularity - 1) & ~(kGranularity - 1);
    if (base > raw)
        munmap(mapped, base - raw);
    if (raw + span > base + size)
        munmap(reinterpret_cast<void*>(base + size), raw + span - (base + size));
    Regions& r = regions();
    std::lock_guard guard(r.lock);
    r.sizes[base] = size;
    return reinterpret_cast<LPVOID>(base);
}

void release(uintptr_t base)
{
    Regions& r = regions();
    std::lock_guard guard(r.lock);
    auto it = r.sizes.find(base);
    munmap(reinterpret_cast<void*>(base), it->second);
    r.sizes.erase(it);
}

} // namespace

// VirtualAlloc: MEM_RESERVE (with or without MEM_COMMIT) takes a new region, page-rounded
// and 64 KB aligned; MEM_COMMIT alone commits the pages of a reserved range and answers
// the first page's address (a null address reserves too, as on Windows). Committed pages
// read as zero at first. Deviation: a reservation at a chosen address, MEM_TOP_DOWN and
// protections other than PAGE_NOACCESS/READONLY/READWRITE are not supported.
LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect)
{
    if (wince::fault::shouldFail("VirtualAlloc"))
        return nullptr;
    const int protection = hostProtection(flProtect);
    if (protection < 0) {
        unsupported(u"VirtualAlloc", u"this page protection");
        return nullptr;
    }
    if (flAllocationType & MEM_TOP_DOWN) {
        unsupported(u"VirtualAlloc", u"MEM_TOP_DOWN");
        return nullptr;
    }
    if ((flAllocationType & ~(MEM_RESERVE | MEM_COMMIT)) || !(flAllocationType & (MEM_RESERVE | MEM_COMMIT)) || dwSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (dwSize > kLargestRegion) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool commit = flAllocationType & MEM_COMMIT;
    if ((flAllocationType & MEM_RESERVE) || !lpAddress) {
        if (lpAddress) {
            unsupported(u"VirtualAlloc", u"a reservation at a chosen address");
            return nullptr;
        }
        LPVOID base = reserve(pageUp(dwSize));
        if (base && commit && mprotect(base, pageUp(dwSize), protection) != 0) {
            release(reinterpret_cast<uintptr_t>(base));
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        return base;
    }
    const uintptr_t start = pageDown(reinterpret_cast<uintptr_t>(lpAddress));
    const uintptr_t end = pageUp(reinterpret_cast<uintptr_t>(lpAddress) + dwSize);
    Regions& r = regions();
    std::lock_guard guard(r.lock);
    if (regionHolding(r, start, end) == r.sizes.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return nullptr;
    }
    if (mprotect(reinterpret_cast<void*>(start), end - start, protection) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return reinterpret_cast<LPVOID>(start);
}

// VirtualFree: MEM_RELEASE takes the base of a reservation and size 0 and gives the whole
// region back; MEM_DECOMMIT discards the pages of a range inside one (size 0 from the
// base: the whole region), which read as zero when committed again.
BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType)
{
    if (wince::fault::shouldFail("VirtualFree"))
        return FALSE;
    const uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
    Regions& r = regions();
    std::lock_guard guard(r.lock);
    if (dwFreeType == MEM_RELEASE) {
        auto it = r.sizes.find(address);
        if (it == r.sizes.end() || dwSize != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        munmap(lpAddress, it->second);
        r.sizes.erase(it);
        return TRUE;
    }
    if (dwFreeType == MEM_DECOMMIT) {
        uintptr_t start = pageDown(address);
        uintptr_t end = pageUp(address + dwSize);
        if (dwSize == 0) {
            auto it = r.sizes.find(address);
            if (it == r.sizes.end()) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            end = address + it->second;
        }
        if (regionHolding(r, start, end) == r.sizes.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        void* pages = reinterpret_cast<void*>(start);
        madvise(pages, end - start, MADV_DONTNEED);
        mprotect(pages, end - start, PROT_NONE);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
