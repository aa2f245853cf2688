// Cross-process names through lock files: run/names/<name>.lock holds a shared flock for
// every process that holds the name. Under the folder's guard lock (run/names/.guard,
// exclusive), a process that can take the file's lock exclusively knows no other process
// holds it, then keeps a shared lock like every other holder; the last holder to let go
// removes the file. A process that ends drops its locks with it.
#include "named_xproc.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include <wince/debug.h>
#include <wince/device_root.h>

namespace wince::kernel::xproc {

namespace {

// The folder's guard lock, held while a name's lock file is opened, locked or removed.
class Guard {
public:
    explicit Guard(const std::filesystem::path& folder)
    {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        m_fd = ::open((folder / ".guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~Guard()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the guard lock
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

std::filesystem::path namesFolder()
{
    return root::runPath() / "names";
}

} // namespace

class NameHold {
public:
    NameHold(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}
    // The last holder on the device removes the lock file, so the folder does not fill up.
    ~NameHold()
    {
        Guard guard(namesFolder());
        if (guard.held() && flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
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

void warn(const char16_t* what)
{
    std::u16string line = u"wince: named objects stay within this process: ";
    line += what;
    line += u"\r\n";
    debug::append(line);
}

} // namespace

Claim claim(const std::u16string& name)
{
    Claim result;
    const auto folder = namesFolder();
    Guard guard(folder);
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
    }
    return result;
}

} // namespace wince::kernel::xproc
