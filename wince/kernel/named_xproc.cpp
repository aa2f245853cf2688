// Cross-process names through lock files: run/names/<name>.lock holds a shared flock for
// every process that holds the name. Under the folder's guard lock (run/names/.guard,
// exclusive), a process that can take the file's lock exclusively knows no other process
// holds it, then keeps a shared lock like every other holder; the last holder to let go
// removes the file. A named mutex also has run/names/<name>.owner, locked exclusively by
// the process that owns the mutex. A process that ends drops its locks with it.
#include "named_xproc.h"
#include "run_folder_guard.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wince/debug.h>
#include <wince/device_root.h>

namespace wince::kernel::xproc {

namespace {

// The folder's guard lock, held while a name's lock file is opened, locked or removed.
std::filesystem::path namesFolder()
{
    return root::runPath() / "names";
}

std::filesystem::path ownershipPath(std::filesystem::path lockPath)
{
    return lockPath.replace_extension(".owner");
}

} // namespace

class NameHold {
public:
    NameHold(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}
    // The last holder on the device removes the lock file (and a mutex's ownership file),
    // so the folder does not fill up.
    ~NameHold()
    {
        RunFolderGuard guard(namesFolder());
        if (guard.held() && flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
            std::filesystem::remove(ownershipPath(m_path), ignored);
        }
        ::close(m_fd);
    }
    NameHold(const NameHold&) = delete;
    NameHold& operator=(const NameHold&) = delete;

private:
    int m_fd;
    std::filesystem::path m_path;
};

namespace {

// A file name that no caller's name can turn into another path: hex of the UTF-16 units
// when short, else a 64-bit FNV-1a hash of them with the length.
std::string fileNameFor(const std::u16string& name)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    if (name.size() <= 60) {
        for (char16_t unit : name)
            for (int shift = 12; shift >= 0; shift -= 4)
                text += digits[(unit >> shift) & 0xF];
        return text + ".lock";
    }
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char16_t unit : name) {
        hash = (hash ^ (unit & 0xFF)) * 0x100000001b3ull;
        hash = (hash ^ (unit >> 8)) * 0x100000001b3ull;
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "h%016llx-%zu.lock", static_cast<unsigned long long>(hash), name.size());
    return buffer;
}

void debugLine(const char16_t* first, const char16_t* second = u"")
{
    std::u16string line = u"wince: ";
    line += first;
    line += second;
    line += u"\r\n";
    debug::append(line);
}

void warn(const char16_t* what)
{
    debugLine(u"named objects stay within this process: ", what);
}

} // namespace

Ownership::~Ownership()
{
    // A lock still held goes with the descriptor and the record stays: a process that
    // closes its last handle to a mutex it owns leaves the mutex abandoned.
    ::close(m_fd);
}

bool Ownership::tryTake()
{
    while (flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

bool Ownership::recordOwner()
{
    struct stat status {};
    const bool abandoned = fstat(m_fd, &status) == 0 && status.st_size > 0;
    const std::string owner = std::to_string(getpid());
    if (::ftruncate(m_fd, 0) != 0
        || ::pwrite(m_fd, owner.data(), owner.size(), 0) != static_cast<ssize_t>(owner.size()))
        debugLine(u"a mutex's owner cannot be recorded; should it end owning the mutex, the next owner is not told");
    return abandoned;
}

void Ownership::giveBack(bool abandoned)
{
    if (!abandoned && ::ftruncate(m_fd, 0) != 0)
        debugLine(u"a released mutex's owner record cannot be cleared; its next owner is told it was abandoned");
    flock(m_fd, LOCK_UN);
}

namespace {

Claim claimName(const std::u16string& name, bool mutex, bool own)
{
    Claim result;
    const auto folder = namesFolder();
    RunFolderGuard guard(folder);
    if (!guard.held()) {
        warn(u"the run folder cannot be used");
        return result;
    }
    const auto path = folder / fileNameFor(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        result.heldElsewhere = flock(fd, LOCK_EX | LOCK_NB) != 0;
        // Every holder keeps a shared lock; the conversion is safe under the guard.
        if (flock(fd, LOCK_SH) == 0)
            result.hold = std::make_shared<NameHold>(fd, path);
        else
            ::close(fd);
    }
    if (!result.hold) {
        warn(u"a lock file cannot be made");
        result.heldElsewhere = false;
        return result;
    }
    if (!mutex)
        return result;
    const int ownerFd = ::open(ownershipPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (ownerFd < 0) {
        debugLine(u"a named mutex's ownership stays within this process: an ownership file cannot be made");
        return result;
    }
    result.ownership = std::make_shared<Ownership>(ownerFd);
    if (!result.heldElsewhere) {
        // A record left by a process that ended holding the name belongs to an earlier mutex.
        if (::ftruncate(ownerFd, 0) != 0)
            debugLine(u"a stale owner record cannot be cleared; the mutex's first owner is told it was abandoned");
        if (own && result.ownership->tryTake()) {
            result.ownership->recordOwner();
            result.owned = true;
        }
    }
    return result;
}

} // namespace

Claim claim(const std::u16string& name)
{
    return claimName(name, false, false);
}

Claim claimMutex(const std::u16string& name, bool own)
{
    return claimName(name, true, own);
}

} // namespace wince::kernel::xproc
