// MoveFileExW with MOVEFILE_REPLACE_EXISTING: the replacement is one rename(2), so no
// moment exists without a file at the target.
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include <wince/debug.h>
#include <wince/errors.h>
#include <wince/fault.h>
#include <wince/files.h>
#include <wince/movefile.h>

#include "file_share.h"
#include "module_file_hold.h"
#include "path_map.h"

using namespace wince::kernel;

namespace {

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

std::optional<MappedPath> locate(LPCWSTR path, CePath& parsed)
{
    DWORD error = ERROR_SUCCESS;
    if (!parseCePath(path, parsed, &error)) {
        SetLastError(error);
        return std::nullopt;
    }
    auto mapped = resolveCePath(parsed, &error);
    if (!mapped)
        SetLastError(error);
    return mapped;
}

} // namespace

// MoveFileExW: flags 0 behave as MoveFileW. With MOVEFILE_REPLACE_EXISTING an existing
// target file is replaced atomically. Files only: a folder on either side fails with
// ERROR_ACCESS_DENIED, an open source or target with ERROR_SHARING_VIOLATION, a loaded
// module's file on either side with ERROR_ACCESS_DENIED (see MoveFileW). Other flags
// (delayed moves, copies across volumes) are not supported: ERROR_INVALID_PARAMETER.
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags)
{
    if (wince::fault::shouldFail("MoveFileExW"))
        return FALSE;
    if (dwFlags & ~MOVEFILE_REPLACE_EXISTING) {
        wince::debug::append(u"MoveFileExW: unsupported flags\n");
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (dwFlags == 0)
        return MoveFileW(lpExistingFileName, lpNewFileName);
    if (!lpExistingFileName || !lpNewFileName)
        return fail(ERROR_INVALID_PARAMETER);
    CePath fromParsed, toParsed;
    auto from = locate(lpExistingFileName, fromParsed);
    if (!from)
        return FALSE;
    auto to = locate(lpNewFileName, toParsed);
    if (!to)
        return FALSE;
    if (!from->exists)
        return fail(ERROR_FILE_NOT_FOUND);
    if (fromParsed.isRoot() || toParsed.isRoot())
        return fail(ERROR_ACCESS_DENIED);
    struct stat source;
    if (stat(from->host.c_str(), &source) != 0)
        return fail(wince::win32ErrorFromErrno(errno));
    if (S_ISDIR(source.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    if (ShareClaim::isOpen(source))
        return fail(ERROR_SHARING_VIOLATION);
    if (ModuleFileHold::isHeld(source))
        return fail(ERROR_ACCESS_DENIED);
    if (to->exists) {
        struct stat target;
        if (stat(to->host.c_str(), &target) != 0)
            return fail(wince::win32ErrorFromErrno(errno));
        if (S_ISDIR(target.st_mode))
            return fail(ERROR_ACCESS_DENIED);
        if (ShareClaim::isOpen(target))
            return fail(ERROR_SHARING_VIOLATION);
        if (ModuleFileHold::isHeld(target))
            return fail(ERROR_ACCESS_DENIED);
    }
    if (std::rename(from->host.c_str(), to->host.c_str()) != 0)
        return fail(wince::win32ErrorFromErrno(errno));
    return TRUE;
}
