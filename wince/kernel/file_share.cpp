// Sharing between the opens of one process: Windows checks every new open's access
// against the sharing granted by the opens already there, and the other way round.
#include <map>
#include <mutex>

#include <wince/errors.h>
#include <wince/files.h>

#include "file_share.h"

namespace wince::kernel {

namespace {
struct Claim {
    unsigned long id;
    DWORD access;
    DWORD share;
};
struct ShareTable {
    std::mutex lock;
    std::multimap<std::pair<dev_t, ino_t>, Claim> claims;
    unsigned long nextId = 1;
};
ShareTable& table()
{
    static ShareTable* t = new ShareTable; // streams and handles may outlive static destruction
    return *t;
}

// Opens without read or write access take part in no sharing check, as on Windows.
bool conflicts(const Claim& held, DWORD access, DWORD share)
{
    const DWORD heldAccess = held.access & (GENERIC_READ | GENERIC_WRITE);
    access &= GENERIC_READ | GENERIC_WRITE;
    if (!access || !heldAccess)
        return false;
    if ((access & GENERIC_READ) && !(held.share & FILE_SHARE_READ))
        return true;
    if ((access & GENERIC_WRITE) && !(held.share & FILE_SHARE_WRITE))
        return true;
    if ((heldAccess & GENERIC_READ) && !(share & FILE_SHARE_READ))
        return true;
    if ((heldAccess & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE))
        return true;
    return false;
}
} // namespace

ShareClaim::ShareClaim(ShareClaim&& other) noexcept
    : m_device(other.m_device)
    , m_inode(other.m_inode)
    , m_id(other.m_id)
{
    other.m_id = 0;
}

ShareClaim& ShareClaim::operator=(ShareClaim&& other) noexcept
{
    if (this != &other) {
        release();
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

ShareClaim::~ShareClaim()
{
    release();
}

std::optional<ShareClaim> ShareClaim::acquire(const struct stat& file, DWORD access, DWORD share)
{
    const auto key = std::make_pair(file.st_dev, file.st_ino);
    ShareTable& t = table();
    std::lock_guard guard(t.lock);
    auto [begin, end] = t.claims.equal_range(key);
    for (auto it = begin; it != end; ++it) {
        if (conflicts(it->second, access, share)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return std::nullopt;
        }
    }
    ShareClaim claim;
    claim.m_device = file.st_dev;
    claim.m_inode = file.st_ino;
    claim.m_id = t.nextId++;
    t.claims.emplace_hint(end, key, Claim { claim.m_id, access, share });
    return claim;
}

bool ShareClaim::isOpen(const struct stat& file)
{
    ShareTable& t = table();
    std::lock_guard guard(t.lock);
    return t.claims.count({ file.st_dev, file.st_ino }) != 0;
}

void ShareClaim::release()
{
    if (m_id == 0)
        return;
    ShareTable& t = table();
    std::lock_guard guard(t.lock);
    auto [begin, end] = t.claims.equal_range({ m_device, m_inode });
    for (auto it = begin; it != end; ++it) {
        if (it->second.id == m_id) {
            t.claims.erase(it);
            break;
        }
    }
    m_id = 0;
}

} // namespace wince::kernel
