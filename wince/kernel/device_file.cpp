// Reading the device root's own files: regular files only, opened without blocking.
#include <wince/device_file.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wince::root {

namespace {

// Why a file that is not a regular one is refused, for the reader's debug line.
std::string notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder, not a regular file";
    if (S_ISFIFO(mode))
        return "a FIFO, not a regular file";
    if (S_ISCHR(mode))
        return "a character device, not a regular file";
    if (S_ISBLK(mode))
        return "a block device, not a regular file";
    if (S_ISSOCK(mode))
        return "a socket, not a regular file";
    return "not a regular file";
}

} // namespace

OpenedDeviceFile openDeviceFile(const std::filesystem::path& file)
{
    OpenedDeviceFile opened;
    int fd;
    do {
        // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; a regular
        // file ignores it. O_NOCTTY: a terminal never becomes the controlling one.
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) {
            opened.state = FileState::Missing;
        } else {
            opened.state = FileState::Unreadable;
            opened.problem = std::strerror(errno);
        }
        return opened;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        opened.state = FileState::Unreadable;
        opened.problem = std::strerror(errno);
        ::close(fd);
        return opened;
    }
    if (!S_ISREG(info.st_mode)) {
        opened.state = FileState::Unreadable;
        opened.problem = notRegular(info.st_mode);
        ::close(fd);
        return opened;
    }
    opened.state = FileState::Ready;
    opened.fd = fd;
    return opened;
}

DeviceFileText readDeviceFile(const std::filesystem::path& file)
{
    DeviceFileText result;
    OpenedDeviceFile opened = openDeviceFile(file);
    result.state = opened.state;
    result.problem = std::move(opened.problem);
    if (opened.state != FileState::Ready)
        return result;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(opened.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.state = FileState::Unreadable;
            result.problem = std::strerror(errno);
            result.text.clear();
            break;
        }
        if (n == 0)
            break;
        result.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(opened.fd);
    return result;
}

} // namespace wince::root
