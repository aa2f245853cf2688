// CreateFileW: files by CE path, devices ("COM3:") through the device manager.
#include <fcntl.h>

#include <wince/debug.h>
#include <wince/fault.h>
#include <wince/files.h>

#include "file_object.h"

using namespace wince::kernel;

namespace {
constexpr DWORD kAccessBits = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareBits = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kAttributeBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
constexpr DWORD kFlagBits = kAttributeBits | FILE_FLAG_WRITE_THROUGH;

HANDLE failWith(DWORD error, const char16_t* unsupported = nullptr)
{
    if (unsupported) {
        std::u16string line = u"CreateFileW: ";
        line += unsupported;
        line += u" is not supported\r\n";
        wince::debug::append(line);
    }
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}
} // namespace

// CreateFileW: Windows' dispositions and sharing rules; see files.h. Security attributes
// and the template are ignored as on CE; unsupported access, sharing or flag bits fail
// with ERROR_INVALID_PARAMETER instead of being dropped.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
    DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE)
{
    if (wince::fault::shouldFail("CreateFileW"))
        return INVALID_HANDLE_VALUE;
    if (!lpFileName)
        return failWith(ERROR_INVALID_PARAMETER);
    if (dwDesiredAccess & ~kAccessBits)
        return failWith(ERROR_INVALID_PARAMETER, u"an access other than GENERIC_READ/GENERIC_WRITE");
    if (dwShareMode & ~kShareBits)
        return failWith(ERROR_INVALID_PARAMETER, u"a share mode other than FILE_SHARE_READ/FILE_SHARE_WRITE");
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
        return failWith(ERROR_INVALID_PARAMETER);
    if (dwFlagsAndAttributes & ~kFlagBits)
        return failWith(ERROR_INVALID_PARAMETER, u"a flag or attribute other than NORMAL, ARCHIVE, READONLY, WRITE_THROUGH");

    std::u16string_view path(lpFileName);
    if (isDeviceName(path)) {
        auto device = openDevice(std::u16string(path), dwDesiredAccess, dwShareMode, dwCreationDisposition);
        if (!device)
            return INVALID_HANDLE_VALUE;
        HANDLE handle = HandleTable::insert(std::move(device));
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    // Truncating needs the right to write, as on Windows.
    if (dwCreationDisposition == TRUNCATE_EXISTING && !(dwDesiredAccess & GENERIC_WRITE))
        return failWith(ERROR_INVALID_PARAMETER);

    int hostFlags = (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH) ? O_DSYNC : 0;
    auto opened = openCeFile(path, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes & kAttributeBits, hostFlags);
    if (!opened)
        return INVALID_HANDLE_VALUE;
    const bool reportExisting = opened->existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    HANDLE handle = HandleTable::insert(std::make_shared<FileObject>(std::move(*opened), dwDesiredAccess));
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
