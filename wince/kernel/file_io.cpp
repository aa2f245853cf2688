// Reading, writing and positioning through file and device handles.
#include <wince/debug.h>
#include <wince/fault.h>
#include <wince/files.h>

#include "file_object.h"

using namespace wince::kernel;

namespace {
std::shared_ptr<FileObject> fileOf(HANDLE handle)
{
    auto object = std::dynamic_pointer_cast<FileObject>(HandleTable::lookup(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE); // unknown, closed, or not a file
    return object;
}

BOOL overlappedUnsupported(const char16_t* call)
{
    std::u16string line = call;
    line += u": overlapped I/O is not supported\r\n";
    wince::debug::append(line);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
} // namespace

// ReadFile: synchronous; the count is zeroed first, as CE does before any check. Reading
// at the end of a file succeeds with 0 bytes; a handle without GENERIC_READ fails with
// ERROR_ACCESS_DENIED. Deviation: a null count pointer fails (ERROR_INVALID_PARAMETER).
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, LPVOID lpOverlapped)
{
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    if (wince::fault::shouldFail("ReadFile"))
        return FALSE;
    if (lpOverlapped)
        return overlappedUnsupported(u"ReadFile");
    if (!lpNumberOfBytesRead || (!lpBuffer && nNumberOfBytesToRead)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = HandleTable::lookupAs<IoObject>(hFile);
    if (!object)
        return FALSE;
    return object->read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead);
}

// WriteFile: synchronous and complete (a short write happens only with an error such as
// ERROR_DISK_FULL); a handle without GENERIC_WRITE fails with ERROR_ACCESS_DENIED.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten, LPVOID lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    if (wince::fault::shouldFail("WriteFile"))
        return FALSE;
    if (lpOverlapped)
        return overlappedUnsupported(u"WriteFile");
    if (!lpNumberOfBytesWritten || (!lpBuffer && nNumberOfBytesToWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = HandleTable::lookupAs<IoObject>(hFile);
    if (!object)
        return FALSE;
    return object->write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
}

// SetFilePointer: 64-bit moves through the high part; a position before the start fails
// with ERROR_NEGATIVE_SEEK, one beyond the end is allowed. Without a high part a target
// above 4 GB - 1 fails with ERROR_INVALID_PARAMETER. Success sets NO_ERROR so that a real
// position of 0xFFFFFFFF can be told from INVALID_SET_FILE_POINTER. Devices do not seek.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    if (wince::fault::shouldFail("SetFilePointer"))
        return INVALID_SET_FILE_POINTER;
    auto object = HandleTable::lookupAs<IoObject>(hFile);
    if (!object)
        return INVALID_SET_FILE_POINTER;
    return object->setPointer(lDistanceToMove, lpDistanceToMoveHigh, dwMoveMethod);
}

// GetFileSize: the low part, the high part through lpFileSizeHigh; NO_ERROR on success.
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    auto object = HandleTable::lookupAs<IoObject>(hFile);
    if (!object)
        return INVALID_FILE_SIZE;
    return object->size(lpFileSizeHigh);
}

// SetEndOfFile: the file ends at the current position (grown with zeros or cut).
BOOL SetEndOfFile(HANDLE hFile)
{
    auto file = fileOf(hFile);
    return file ? file->setEnd() : FALSE;
}

// FlushFileBuffers: written data reaches the storage. A handle that cannot write fails
// with ERROR_ACCESS_DENIED, as on Windows.
BOOL FlushFileBuffers(HANDLE hFile)
{
    if (wince::fault::shouldFail("FlushFileBuffers"))
        return FALSE;
    auto object = HandleTable::lookupAs<IoObject>(hFile);
    if (!object)
        return FALSE;
    return object->flush();
}

// GetFileTime: any of the three may be null. Creation time is the host's birth time
// when it keeps one.
BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime)
{
    auto file = fileOf(hFile);
    return file ? file->times(lpCreationTime, lpLastAccessTime, lpLastWriteTime) : FALSE;
}
