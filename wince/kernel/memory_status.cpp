// The memory model of the simulated device: GlobalMemoryStatus, GetStoreInformation and
// the memory division, from device.ini [memory]:
//   total_phys, avail_phys, total_virtual, avail_virtual  bytes (GlobalMemoryStatus)
//   store_pages, ram_pages, page_size                     the memory division
//   store_used                                            bytes held by the object store
// A division change moves its pages between the object store and physical memory.
#include "memory_status.h"

#include <algorithm>
#include <mutex>

#include <wince/device_root.h>
#include <wince/errors.h>
#include <wince/fault.h>
#include <wince/memory.h>
#include <wince/system.h>

namespace wince::kernel::memory {

namespace {

struct Model {
    std::mutex lock;
    bool loaded = false;
    uint64_t totalPhys = 0;
    uint64_t availPhys = 0;
    uint64_t totalVirtual = 0;
    uint64_t availVirtual = 0;
    uint64_t storeUsed = 0;
    DWORD storePages = 0;
    DWORD ramPages = 0;
    DWORD pageSize = 0;
    bool rebootPending = false;
};

Model& model()
{
    static Model* m = new Model;
    return *m;
}

uint64_t number(const char* key, uint64_t fallback)
{
    long value = root::settingNumber("memory", key, static_cast<long>(fallback));
    return value < 0 ? fallback : static_cast<uint64_t>(value);
}

// Under the model's lock.
Model& loaded()
{
    Model& m = model();
    if (m.loaded)
        return m;
    m.totalPhys = number("total_phys", 64u << 20);
    m.availPhys = std::min(number("avail_phys", 40u << 20), m.totalPhys);
    m.totalVirtual = number("total_virtual", 32u << 20);
    m.availVirtual = std::min(number("avail_virtual", 24u << 20), m.totalVirtual);
    m.pageSize = static_cast<DWORD>(std::max<uint64_t>(number("page_size", 4096), 1));
    m.storePages = static_cast<DWORD>(number("store_pages", 4096));
    m.ramPages = static_cast<DWORD>(number("ram_pages", 12288));
    m.storeUsed = number("store_used", 0);
    m.rebootPending = false;
    m.loaded = true;
    return m;
}

DWORD clamp32(uint64_t value)
{
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

} // namespace

Division division()
{
    Model& m = model();
    std::lock_guard guard(m.lock);
    loaded();
    return Division { m.storePages, m.ramPages, m.pageSize };
}

DWORD setDivision(DWORD storePages)
{
    Model& m = model();
    std::lock_guard guard(m.lock);
    loaded();
    if (m.rebootPending)
        return SYSMEM_REBOOTPENDING;
    const uint64_t total = uint64_t(m.storePages) + m.ramPages;
    if (storePages == 0 || storePages >= total) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SYSMEM_FAILED;
    }
    if (uint64_t(storePages) * m.pageSize < m.storeUsed) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return SYSMEM_FAILED;
    }
    if (storePages == m.storePages)
        return SYSMEM_CHANGED;
    if (storePages > m.storePages) {
        const uint64_t taken = uint64_t(storePages - m.storePages) * m.pageSize;
        if (taken > m.availPhys) {
            m.rebootPending = true;
            return SYSMEM_MUSTREBOOT;
        }
        m.totalPhys -= taken;
        m.availPhys -= taken;
    } else {
        const uint64_t given = uint64_t(m.storePages - storePages) * m.pageSize;
        m.totalPhys += given;
        m.availPhys += given;
    }
    m.ramPages = static_cast<DWORD>(total - storePages);
    m.storePages = storePages;
    return SYSMEM_CHANGED;
}

} // namespace wince::kernel::memory

namespace wince::system {

void resetMemory()
{
    root::reload();
    auto& m = kernel::memory::model();
    std::lock_guard guard(m.lock);
    m.loaded = false;
}

} // namespace wince::system

// GlobalMemoryStatus: the device's figures; no page file, as on CE. dwMemoryLoad is the
// used share of physical memory in percent.
void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer)
{
    if (!lpBuffer)
        return;
    using namespace wince::kernel::memory;
    auto& m = model();
    std::lock_guard guard(m.lock);
    loaded();
    lpBuffer->dwLength = sizeof(MEMORYSTATUS);
    lpBuffer->dwMemoryLoad = m.totalPhys ? static_cast<DWORD>((m.totalPhys - m.availPhys) * 100 / m.totalPhys) : 0;
    lpBuffer->dwTotalPhys = clamp32(m.totalPhys);
    lpBuffer->dwAvailPhys = clamp32(m.availPhys);
    lpBuffer->dwTotalPageFile = 0;
    lpBuffer->dwAvailPageFile = 0;
    lpBuffer->dwTotalVirtual = clamp32(m.totalVirtual);
    lpBuffer->dwAvailVirtual = clamp32(m.availVirtual);
}

// GetStoreInformation: the object store is the division's store pages; its free part is
// what store_used leaves.
BOOL GetStoreInformation(LPSTORE_INFORMATION lpsi)
{
    if (wince::fault::shouldFail("GetStoreInformation"))
        return FALSE;
    if (!lpsi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    using namespace wince::kernel::memory;
    auto& m = model();
    std::lock_guard guard(m.lock);
    loaded();
    const uint64_t size = uint64_t(m.storePages) * m.pageSize;
    lpsi->dwStoreSize = clamp32(size);
    lpsi->dwFreeSize = clamp32(size - std::min(size, m.storeUsed));
    return TRUE;
}
