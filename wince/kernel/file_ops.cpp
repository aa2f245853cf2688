// Operations on files and folders by name: delete, move, copy, folders, attributes.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wince/debug.h>
#include <wince/fault.h>
#include <wince/files.h>

#include "file_object.h"
#include "module_file_hold.h"
#include "path_map.h"

using namespace wince::kernel;

namespace {

// A path argument parsed and resolved; null with the last error set.
struct Located {
    CePath parsed;
    MappedPath mapped;
};
std::optional<Located> locate(LPCWSTR path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    Located located;
    DWORD error = ERROR_SUCCESS;
    if (!parseCePath(path, located.parsed, &error)) {
        SetLastError(error);
        return std::nullopt;
    }
    auto mapped = resolveCePath(located.parsed, &error);
    if (!mapped) {
        SetLastError(error);
        return std::nullopt;
    }
    located.mapped = std::move(*mapped);
    return located;
}

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL failErrno()
{
    return fail(wince::win32ErrorFromErrno(errno));
}

// Copies the whole contents between two descriptors.
bool copyContents(int from, int to)
{
    bool plain = false;
    for (;;) {
        ssize_t n;
        if (!plain) {
            n = copy_file_range(from, nullptr, to, nullptr, 1u << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                plain = true;
                continue;
            }
        } else {
            char buffer[65536];
            n = read(from, buffer, sizeof buffer);
            for (ssize_t done = 0; n > 0 && done < n;) {
                ssize_t put = write(to, buffer + done, static_cast<size_t>(n - done));
                if (put < 0) {
                    if (errno == EINTR)
                        continue;
                    return false;
                }
                done += put;
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
    }
}

// Contents, read-only attribute and last write time, as CopyFile carries them.
bool copyFileData(int from, int to)
{
    struct stat info;
    if (fstat(from, &info) != 0 || !copyContents(from, to))
        return false;
    const struct timespec times[2] = { { 0, UTIME_NOW }, info.st_mtim };
    futimens(to, times);
    if (isReadOnly(info)) {
        struct stat target;
        if (fstat(to, &target) == 0)
            fchmod(to, target.st_mode & ~0222u & 07777u);
    }
    return true;
}

} // namespace

// DeleteFileW: ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when missing; a folder or a
// read-only file fails with ERROR_ACCESS_DENIED. CE knows no FILE_SHARE_DELETE, so a file
// open anywhere in the process fails with ERROR_SHARING_VIOLATION; a loaded module's file
// with ERROR_ACCESS_DENIED, as on Windows.
BOOL DeleteFileW(LPCWSTR lpFileName)
{
    if (wince::fault::shouldFail("DeleteFileW"))
        return FALSE;
    auto located = locate(lpFileName);
    if (!located)
        return FALSE;
    if (located->parsed.isRoot())
        return fail(ERROR_ACCESS_DENIED);
    if (!located->mapped.exists)
        return fail(ERROR_FILE_NOT_FOUND);
    struct stat info;
    if (stat(located->mapped.host.c_str(), &info) != 0)
        return failErrno();
    if (S_ISDIR(info.st_mode) || isReadOnly(info))
        return fail(ERROR_ACCESS_DENIED);
    if (ShareClaim::isOpen(info))
        return fail(ERROR_SHARING_VIOLATION);
    if (ModuleFileHold::isHeld(info))
        return fail(ERROR_ACCESS_DENIED);
    if (unlink(located->mapped.host.c_str()) != 0)
        return failErrno();
    return TRUE;
}

// MoveFileW: files and folders; an existing target fails with ERROR_ALREADY_EXISTS
// (a change of case only renames). An open file fails with ERROR_SHARING_VIOLATION. A
// loaded module's file does not move (ERROR_ACCESS_DENIED, as deleting it), although
// Windows NT renames it: the module keeps the CE path it was loaded from.
// Across host file systems a file is copied and the original deleted, as Windows moves
// between volumes; a folder cannot move there (ERROR_NOT_SAME_DEVICE).
BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName)
{
    if (wince::fault::shouldFail("MoveFileW"))
        return FALSE;
    if (!lpExistingFileName || !lpNewFileName)
        return fail(ERROR_INVALID_PARAMETER);
    auto from = locate(lpExistingFileName);
    if (!from)
        return FALSE;
    if (from->parsed.isRoot())
        return fail(ERROR_ACCESS_DENIED);
    if (!from->mapped.exists)
        return fail(ERROR_FILE_NOT_FOUND);
    auto to = locate(lpNewFileName);
    if (!to)
        return FALSE;
    struct stat source;
    if (stat(from->mapped.host.c_str(), &source) != 0)
        return failErrno();
    if (!S_ISDIR(source.st_mode) && ShareClaim::isOpen(source))
        return fail(ERROR_SHARING_VIOLATION);
    if (!S_ISDIR(source.st_mode) && ModuleFileHold::isHeld(source))
        return fail(ERROR_ACCESS_DENIED);

    std::filesystem::path target = to->mapped.host;
    if (to->mapped.exists || to->parsed.isRoot()) {
        struct stat existing;
        const bool sameObject = !to->parsed.isRoot() && stat(target.c_str(), &existing) == 0
            && existing.st_dev == source.st_dev && existing.st_ino == source.st_ino
            && target.parent_path() == from->mapped.host.parent_path();
        if (!sameObject)
            return fail(ERROR_ALREADY_EXISTS);
        // Only the case changes: the object takes the new spelling.
        target = target.parent_path() / std::string(to->parsed.lastComponent());
        if (target == from->mapped.host)
            return TRUE;
        if (rename(from->mapped.host.c_str(), target.c_str()) != 0)
            return failErrno();
        return TRUE;
    }
    if (renameat2(AT_FDCWD, from->mapped.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return TRUE;
    if (errno == EEXIST)
        return fail(ERROR_ALREADY_EXISTS);
    if (errno == EINVAL && access(target.parent_path().c_str(), F_OK) == 0) {
        // A host file system without no-replace renames: a file is linked and unlinked,
        // which never replaces; a folder is renamed after a last look.
        if (!S_ISDIR(source.st_mode) && link(from->mapped.host.c_str(), target.c_str()) == 0)
            return unlink(from->mapped.host.c_str()) == 0 ? TRUE : failErrno();
        if (errno == EEXIST || access(target.c_str(), F_OK) == 0)
            return fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(source.st_mode) && rename(from->mapped.host.c_str(), target.c_str()) == 0)
            return TRUE;
    }
    if (errno != EXDEV)
        return failErrno();
    if (S_ISDIR(source.st_mode))
        return fail(ERROR_NOT_SAME_DEVICE);
    int in = open(from->mapped.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failErrno();
    int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, source.st_mode & 07777u);
    if (out < 0) {
        int err = errno;
        close(in);
        return fail(err == EEXIST ? ERROR_ALREADY_EXISTS : wince::win32ErrorFromErrno(err));
    }
    bool copied = copyFileData(in, out);
    int err = errno;
    close(in);
    if (close(out) != 0 && copied) {
        copied = false;
        err = errno;
    }
    if (!copied) {
        unlink(target.c_str());
        return fail(wince::win32ErrorFromErrno(err));
    }
    return unlink(from->mapped.host.c_str()) == 0 ? TRUE : failErrno();
}

// CopyFileW: an existing target fails with ERROR_FILE_EXISTS when bFailIfExists is set,
// else it is replaced (not when read-only: ERROR_ACCESS_DENIED). The source is read with
// FILE_SHARE_READ and the target written without sharing, so copying a file onto itself,
// one open for writing or a loaded module's file fails with ERROR_SHARING_VIOLATION. A
// failed copy leaves no target behind.
BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists)
{
    if (wince::fault::shouldFail("CopyFileW"))
        return FALSE;
    if (!lpExistingFileName || !lpNewFileName)
        return fail(ERROR_INVALID_PARAMETER);
    auto in = openCeFile(lpExistingFileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0, 0);
    if (!in)
        return FALSE;
    auto out = openCeFile(lpNewFileName, GENERIC_WRITE, 0, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, 0);
    if (!out) {
        close(in->fd);
        return FALSE;
    }
    bool copied = copyFileData(in->fd, out->fd);
    int err = errno;
    close(in->fd);
    if (close(out->fd) != 0 && copied) {
        copied = false;
        err = errno;
    }
    if (!copied) {
        DWORD ignored = 0;
        if (auto target = mapCePath(lpNewFileName, &ignored))
            unlink(target->c_str());
        return fail(wince::win32ErrorFromErrno(err));
    }
    return TRUE;
}

// CreateDirectoryW: ERROR_ALREADY_EXISTS when anything has the name, ERROR_PATH_NOT_FOUND
// when the parent is missing. Security attributes are ignored, as on CE.
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    if (wince::fault::shouldFail("CreateDirectoryW"))
        return FALSE;
    auto located = locate(lpPathName);
    if (!located)
        return FALSE;
    if (located->mapped.exists)
        return fail(ERROR_ALREADY_EXISTS);
    if (mkdir(located->mapped.host.c_str(), 0777) != 0)
        return errno == ENOENT ? fail(ERROR_PATH_NOT_FOUND) : failErrno();
    return TRUE;
}

// RemoveDirectoryW: ERROR_DIR_NOT_EMPTY, ERROR_FILE_NOT_FOUND when missing, ERROR_DIRECTORY
// for a file; the root cannot be removed (ERROR_ACCESS_DENIED).
BOOL RemoveDirectoryW(LPCWSTR lpPathName)
{
    if (wince::fault::shouldFail("RemoveDirectoryW"))
        return FALSE;
    auto located = locate(lpPathName);
    if (!located)
        return FALSE;
    if (located->parsed.isRoot())
        return fail(ERROR_ACCESS_DENIED);
    if (!located->mapped.exists)
        return fail(ERROR_FILE_NOT_FOUND);
    if (rmdir(located->mapped.host.c_str()) != 0) {
        if (errno == ENOTEMPTY || errno == EEXIST)
            return fail(ERROR_DIR_NOT_EMPTY);
        if (errno == ENOTDIR)
            return fail(ERROR_DIRECTORY);
        return failErrno();
    }
    return TRUE;
}

// GetFileAttributesW: INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND; see files.h for what is reported.
DWORD GetFileAttributesW(LPCWSTR lpFileName)
{
    auto located = locate(lpFileName);
    if (!located)
        return INVALID_FILE_ATTRIBUTES;
    struct stat info;
    if (!located->mapped.exists || stat(located->mapped.host.c_str(), &info) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesOf(info);
}

// SetFileAttributesW: only FILE_ATTRIBUTE_READONLY is kept (in the host's write
// permission); NORMAL and ARCHIVE are accepted and change nothing. Other attributes, and
// read-only on a folder, fail with ERROR_INVALID_PARAMETER rather than being dropped.
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes)
{
    if (dwFileAttributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL)) {
        wince::debug::append(u"SetFileAttributesW: only the read-only attribute is supported\r\n");
        return fail(ERROR_INVALID_PARAMETER);
    }
    auto located = locate(lpFileName);
    if (!located)
        return FALSE;
    struct stat info;
    if (!located->mapped.exists || stat(located->mapped.host.c_str(), &info) != 0)
        return fail(ERROR_FILE_NOT_FOUND);
    const bool readOnly = dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    if (S_ISDIR(info.st_mode)) {
        if (!readOnly)
            return TRUE;
        wince::debug::append(u"SetFileAttributesW: read-only folders are not supported\r\n");
        return fail(ERROR_INVALID_PARAMETER);
    }
    mode_t mode = readOnly ? (info.st_mode & ~0222u) : (info.st_mode | S_IWUSR);
    if (chmod(located->mapped.host.c_str(), mode & 07777u) != 0)
        return failErrno();
    return TRUE;
}
