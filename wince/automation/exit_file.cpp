// The exit code file: see exit_file.h.
#include "exit_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace wince::automation {

namespace {

// A fresh name beside `file`; random, so that nothing can be planted there beforehand.
std::string unforeseenName(const std::string& file)
{
    uint64_t bits = 0;
    // GRND_NONBLOCK makes the call fail rather than wait for the entropy pool; a short or failed
    // read then takes its bits from the process id and the clock.
    if (::getrandom(&bits, sizeof(bits), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(bits))) {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        bits = (static_cast<uint64_t>(::getpid()) << 40) ^ static_cast<uint64_t>(now.tv_nsec)
            ^ (static_cast<uint64_t>(now.tv_sec) << 20);
    }
    // A dot, 16 hex digits and the terminator take 18 bytes.
    char suffix[24];
    std::snprintf(suffix, sizeof(suffix), ".%016llx", static_cast<unsigned long long>(bits));
    return file + suffix;
}

// A write may take only part of the text, so the loop advances by what was taken until nothing is
// left.
bool writeWhole(int fd, const char* text, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool writeExitFile(const std::string& file, int status)
{
    // Only a name that already exists leads to another attempt; any other failure ends the call at
    // once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string fresh = unforeseenName(file);
        int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // The longest int, -2147483648, needs 13 bytes with its newline and terminator.
        char text[16];
        int size = std::snprintf(text, sizeof(text), "%d\n", status);
        bool written = writeWhole(fd, text, static_cast<size_t>(size));
        // close comes first in the expression so that it runs even after a failed write.
        written = ::close(fd) == 0 && written;
        if (written && ::rename(fresh.c_str(), file.c_str()) == 0)
            return true;
        ::unlink(fresh.c_str());
        return false;
    }
    return false;
}

} // namespace wince::automation
