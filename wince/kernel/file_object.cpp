// Host files opened for CE paths, and the file object behind a file handle.
#include "file_object.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wince/files.h>

#include "module_file_hold.h"
#include "path_map.h"
#include "respelling_cache.h"

namespace wince::kernel {

namespace {

// Windows' answer to a failed host open.
DWORD openError(int err)
{
    switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ELOOP:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    default: return win32ErrorFromErrno(err);
    }
}

int openHost(const std::filesystem::path& host, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(host.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

bool isReadOnly(const struct stat& info)
{
    return (info.st_mode & S_IWUSR) == 0;
}

DWORD attributesOf(const struct stat& info)
{
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (isReadOnly(info))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

FILETIME fileTimeOf(const struct timespec& time)
{
    int64_t seconds = time.tv_sec;
    uint64_t value = 0;
    if (seconds >= -11644473600ll)
        value = static_cast<uint64_t>(seconds + 11644473600ll) * 10000000ull + static_cast<uint64_t>(time.tv_nsec) / 100u;
    return FILETIME { static_cast<DWORD>(value), static_cast<DWORD>(value >> 32) };
}

FILETIME creationTimeOf(int dirFd, const char* path, const struct stat& info)
{
    struct statx extended;
    int flags = (path && *path) ? 0 : AT_EMPTY_PATH;
    if (statx(dirFd, path ? path : "", flags, STATX_BTIME, &extended) == 0 && (extended.stx_mask & STATX_BTIME))
        return fileTimeOf(timespec { extended.stx_btime.tv_sec, static_cast<long>(extended.stx_btime.tv_nsec) });
    const struct timespec& older = (info.st_ctim.tv_sec < info.st_mtim.tv_sec
                                       || (info.st_ctim.tv_sec == info.st_mtim.tv_sec && info.st_ctim.tv_nsec < info.st_mtim.tv_nsec))
        ? info.st_ctim
        : info.st_mtim;
    return fileTimeOf(older);
}

std::optional<OpenedFile> openCeFile(std::u16string_view cePath, DWORD access, DWORD share, DWORD disposition,
    DWORD attributes, int hostFlags)
{
    CePath parsed;
    DWORD error = ERROR_SUCCESS;
    if (!parseCePath(cePath, parsed, &error)) {
        SetLastError(error);
        return std::nullopt;
    }
    if (parsed.isRoot()) {
        SetLastError(ERROR_ACCESS_DENIED); // the root folder
        return std::nullopt;
    }
    const bool mayCreate = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    // The descriptor may write for a truncation the handle itself is not allowed to do;
    // the file object checks the handle's access on every call. O_NONBLOCK keeps a FIFO
    // from blocking the open; regular files ignore it.
    const int flags = ((access & GENERIC_WRITE) || truncates ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | hostFlags;
    const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    OpenedFile opened;
    // A spelling resolved before opens where it led, while the folders that chose its
    // names are unchanged; anything unusual goes the long way below.
    if (auto respelling = knownRespelling(parsed.relative))
        opened.fd = openBeneath(respelling->hostRelative, flags, 0);
    if (opened.fd < 0)
        opened.fd = openBeneath(parsed.relative, flags, 0);
    opened.existed = opened.fd >= 0;
    if (opened.fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR && errno != EXDEV && errno != ENOSYS && errno != ELOOP) {
            // Any existing object makes CREATE_NEW fail with ERROR_FILE_EXISTS first.
            SetLastError(errno == EISDIR && disposition == CREATE_NEW ? ERROR_FILE_EXISTS : openError(errno));
            return std::nullopt;
        }
        // Another spelling, a link, or a new file: resolve component by component.
        auto mapped = resolveCePath(parsed, &error);
        if (!mapped) {
            SetLastError(error);
            return std::nullopt;
        }
        for (int attempt = 0; attempt < 3 && opened.fd < 0; ++attempt) {
            if (mapped->exists && disposition == CREATE_NEW) {
                SetLastError(ERROR_FILE_EXISTS);
                return std::nullopt;
            }
            if (mapped->exists) {
                opened.fd = openHost(mapped->host, flags, 0);
                opened.existed = opened.fd >= 0;
                if (opened.fd < 0 && errno == ENOENT && mayCreate) {
                    mapped->exists = false; // deleted meanwhile
                    continue;
                }
            } else if (mayCreate) {
                opened.fd = openHost(mapped->host, flags | O_CREAT | O_EXCL, mode);
                if (opened.fd < 0 && errno == EEXIST) {
                    mapped->exists = true; // created meanwhile
                    continue;
                }
            } else {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return std::nullopt;
            }
            if (opened.fd < 0) {
                SetLastError(openError(errno));
                return std::nullopt;
            }
        }
        if (opened.fd < 0) {
            SetLastError(ERROR_ACCESS_DENIED); // a dangling link, or a file that keeps coming and going
            return std::nullopt;
        }
    }

    // A file made by this call stays after a later failure, as on Windows.
    auto fail = [&](DWORD code) -> std::optional<OpenedFile> {
        ::close(opened.fd);
        SetLastError(code);
        return std::nullopt;
    };
    struct stat info;
    if (fstat(opened.fd, &info) != 0)
        return fail(win32ErrorFromErrno(errno));
    if (opened.existed && disposition == CREATE_NEW)
        return fail(ERROR_FILE_EXISTS);
    if (!S_ISREG(info.st_mode))
        return fail(ERROR_ACCESS_DENIED); // folders (and host specials) are not files
    if (opened.existed) {
        if (((access & GENERIC_WRITE) || truncates) && isReadOnly(info))
            return fail(ERROR_ACCESS_DENIED);
    }
    // Writing to or cutting short a loaded module's file is a sharing violation, as on Windows.
    if (((access & GENERIC_WRITE) || truncates) && ModuleFileHold::isHeld(info))
        return fail(ERROR_SHARING_VIOLATION);
    auto claim = ShareClaim::acquire(info, access, share);
    if (!claim)
        return fail(ERROR_SHARING_VIOLATION);
    opened.claim = std::move(*claim);
    if (opened.existed && truncates) {
        if (ftruncate(opened.fd, 0) != 0)
            return fail(win32ErrorFromErrno(errno));
        if (disposition == CREATE_ALWAYS && (attributes & FILE_ATTRIBUTE_READONLY))
            fchmod(opened.fd, info.st_mode & ~0222u & 07777u);
    }
    return opened;
}

FileObject::FileObject(OpenedFile opened, DWORD access)
    : m_fd(opened.fd)
    , m_access(access)
    , m_claim(std::move(opened.claim))
{
}

FileObject::~FileObject()
{
    ::close(m_fd);
}

BOOL FileObject::read(void* buffer, DWORD toRead, DWORD* got)
{
    *got = 0;
    if (!(m_access & GENERIC_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto* bytes = static_cast<char*>(buffer);
    while (*got < toRead) {
        ssize_t n = ::read(m_fd, bytes + *got, toRead - *got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(win32ErrorFromErrno(errno));
            return FALSE;
        }
        if (n == 0)
            break; // end of file: success with fewer bytes
        *got += static_cast<DWORD>(n);
    }
    return TRUE;
}

BOOL FileObject::write(const void* buffer, DWORD toWrite, DWORD* put)
{
    *put = 0;
    if (!(m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    while (*put < toWrite) {
        ssize_t n = ::write(m_fd, bytes + *put, toWrite - *put);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(win32ErrorFromErrno(errno));
            return FALSE;
        }
        *put += static_cast<DWORD>(n);
    }
    return TRUE;
}

DWORD FileObject::setPointer(LONG distance, LONG* distanceHigh, DWORD method)
{
    int64_t move = distanceHigh
        ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) | static_cast<uint32_t>(distance))
        : static_cast<int64_t>(distance);
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = lseek(m_fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat info;
        base = fstat(m_fd, &info) == 0 ? info.st_size : -1;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        SetLastError(win32ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target;
    if (__builtin_add_overflow(base, move, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (!distanceHigh && target > static_cast<int64_t>(0xFFFFFFFFu)) {
        SetLastError(ERROR_INVALID_PARAMETER); // the position would not fit the 32-bit answer
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(m_fd, target, SEEK_SET) < 0) {
        SetLastError(win32ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(target);
}

DWORD FileObject::size(DWORD* high)
{
    struct stat info;
    if (fstat(m_fd, &info) != 0) {
        SetLastError(win32ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    uint64_t bytes = static_cast<uint64_t>(info.st_size);
    if (high)
        *high = static_cast<DWORD>(bytes >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(bytes);
}

BOOL FileObject::flush()
{
    if (!(m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (fsync(m_fd) != 0) {
        SetLastError(win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FileObject::setEnd()
{
    if (!(m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    off_t position = lseek(m_fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(m_fd, position) != 0) {
        SetLastError(win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FileObject::times(FILETIME* creation, FILETIME* access, FILETIME* write)
{
    struct stat info;
    if (fstat(m_fd, &info) != 0) {
        SetLastError(win32ErrorFromErrno(errno));
        return FALSE;
    }
    if (creation)
        *creation = creationTimeOf(m_fd, nullptr, info);
    if (access)
        *access = fileTimeOf(info.st_atim);
    if (write)
        *write = fileTimeOf(info.st_mtim);
    return TRUE;
}

} // namespace wince::kernel
