// Sharing between the opens of one process (file handles and C streams).
#pragma once

#include <optional>
#include <sys/stat.h>

#include <wince/types.h>

namespace wince::kernel {

// One open's claim on a file (identified by host device and inode): its access and the
// sharing it grants. Conflicting claims are refused, as Windows refuses a conflicting open.
class ShareClaim {
public:
    ShareClaim() = default;
    ShareClaim(ShareClaim&& other) noexcept;
    ShareClaim& operator=(ShareClaim&& other) noexcept;
    ShareClaim(const ShareClaim&) = delete;
    ShareClaim& operator=(const ShareClaim&) = delete;
    ~ShareClaim();

    // Null (ERROR_SHARING_VIOLATION set) when an existing open conflicts.
    static std::optional<ShareClaim> acquire(const struct stat& file, DWORD access, DWORD share);
    // Is the file open anywhere in the process (delete and move refuse then)?
    static bool isOpen(const struct stat& file);

private:
    void release();
    dev_t m_device = 0;
    ino_t m_inode = 0;
    unsigned long m_id = 0;
};

} // namespace wince::kernel
