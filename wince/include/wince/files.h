// Files and folders of the device's file system (CE paths such as "\My Flash Disk\device.xml").
//
// Paths: absolute from the root "\" ("/" is accepted as a separator too). CE has no current
// directory, so a relative path is taken from the root. Names match case-insensitively; a
// new name keeps the caller's spelling. '*', '?', '<', '>', '|', '"', ':' and control
// characters in a path fail with ERROR_INVALID_NAME. Nothing outside the device's file
// system is reachable: a ".." above the root or a link leading out fails with
// ERROR_ACCESS_DENIED.
#pragma once

#include <wince/types.h>

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_WRITE_THROUGH 0x80000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

// The CE layout: no reserved fields or short name; dwOID is the object's identifier.
typedef struct _WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;
typedef WIN32_FIND_DATAW WIN32_FIND_DATA;

// Opens or creates a file, or a device for a name like "COM3:". INVALID_HANDLE_VALUE on
// failure. Sharing is enforced between the opens of this process as Windows does
// (ERROR_SHARING_VIOLATION); a loaded module's file is not opened for writing or
// truncation (ERROR_SHARING_VIOLATION), only for reading. CREATE_ALWAYS/OPEN_ALWAYS on an existing file succeed with
// ERROR_ALREADY_EXISTS; CREATE_NEW on one fails with ERROR_FILE_EXISTS; a folder cannot be
// opened (ERROR_ACCESS_DENIED). Security attributes and template are ignored, as on CE.
// Supported flags: the attributes NORMAL, ARCHIVE, READONLY and FILE_FLAG_WRITE_THROUGH;
// others fail with ERROR_INVALID_PARAMETER.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
    DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

// Synchronous only: lpOverlapped must be null and the count pointer must be given
// (ERROR_INVALID_PARAMETER). At the end of a file ReadFile succeeds with 0 bytes.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, LPVOID lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten, LPVOID lpOverlapped);

// Returns the new position's low part (and high part through lpDistanceToMoveHigh). On
// failure INVALID_SET_FILE_POINTER with the error; a position whose low part is
// 0xFFFFFFFF is told apart by GetLastError() == NO_ERROR.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
// INVALID_FILE_SIZE on failure; a real low part of 0xFFFFFFFF leaves NO_ERROR.
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL SetEndOfFile(HANDLE hFile);
BOOL FlushFileBuffers(HANDLE hFile);
BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime);

// A file that is open in this process cannot be deleted or moved (ERROR_SHARING_VIOLATION):
// CE has no FILE_SHARE_DELETE. A read-only file or a loaded module's file cannot be
// deleted (ERROR_ACCESS_DENIED).
BOOL DeleteFileW(LPCWSTR lpFileName);
// Files and folders; fails with ERROR_ALREADY_EXISTS when the target exists (a change of
// case only renames the object). A loaded module's file does not move (ERROR_ACCESS_DENIED).
BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
// Copies contents, read-only attribute and last write time. An existing target fails
// with ERROR_FILE_EXISTS when bFailIfExists is set, else it is replaced (a loaded
// module's file is not: ERROR_SHARING_VIOLATION).
BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectoryW(LPCWSTR lpPathName);

// Folders report FILE_ATTRIBUTE_DIRECTORY, files FILE_ATTRIBUTE_ARCHIVE, both with
// FILE_ATTRIBUTE_READONLY when read-only. Only the read-only attribute is recorded; it
// is kept in the host file's write permission.
DWORD GetFileAttributesW(LPCWSTR lpFileName);
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);

// Wildcards '*' and '?' in the last component only; "." and ".." are never reported;
// entries come in name order. No match: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// Sizes of the volume that holds the path: a storage volume named by the path's first
// component, else the object store. Any of the three results may be null.
BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
    PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);
