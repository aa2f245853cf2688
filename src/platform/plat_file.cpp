// tamrix::COSFile and its buffered forms over Windows CE file handles.
#include "plat_file.h"

#include "plat_alloc.h"
#include "plat_stream.h"
#include "platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tamrix {

namespace {

// Pointers are printed by their low 32 bits, as the device's "0x%x" lines show them.
DWORD low32(const void* p)
{
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p));
}

bool wideEquals(const WCHAR* a, const char* b)
{
    // The cast to unsigned char keeps a mode byte above 0x7F from being sign-extended before it
    // meets the 16-bit character.
    while (*a && *b && *a == static_cast<unsigned char>(*b)) {
        ++a;
        ++b;
    }
    // Both must end together: "r" against "rb" leaves the loop at the first terminator and gives
    // false.
    return *a == 0 && *b == 0;
}

bool wideStartsWith(const WCHAR* text, const char* prefix)
{
    // A text shorter than the prefix needs no length check: its terminator differs from the next
    // prefix character, so the loop stops there.
    for (; *prefix; ++text, ++prefix) {
        if (*text != static_cast<unsigned char>(*prefix))
            return false;
    }
    return true;
}

// What a mode string means to CreateFileW. toEnd asks os_wfopen for a single seek to the end after
// opening; later writes continue from the file position.
struct OpenMode {
    DWORD access;
    DWORD creation;
    bool toEnd;
};

// The modes of the table, tested in order; false for a mode it does not list.
bool parseMode(const WCHAR* mode, OpenMode* out)
{
    // Exact and prefix tests are mixed, so "r+b" and "wb+" are accepted, while "ab", "rb+" and
    // "wt" match nothing and leave *out untouched. The "w" forms empty an existing file, the "r"
    // forms need one to exist, and the "a" forms create a missing one.
    constexpr DWORD readWrite = GENERIC_READ | GENERIC_WRITE;
    if (wideEquals(mode, "w") || wideStartsWith(mode, "wb"))
        *out = { readWrite, CREATE_ALWAYS, false };
    else if (wideEquals(mode, "a"))
        *out = { readWrite, OPEN_ALWAYS, true };
    else if (wideStartsWith(mode, "r+"))
        *out = { readWrite, OPEN_EXISTING, false };
    else if (wideStartsWith(mode, "w+"))
        *out = { readWrite, CREATE_ALWAYS, false };
    else if (wideStartsWith(mode, "a+"))
        *out = { readWrite, OPEN_ALWAYS, true };
    else if (wideEquals(mode, "r") || wideEquals(mode, "rb"))
        *out = { GENERIC_READ, OPEN_EXISTING, false };
    else
        return false;
    return true;
}

// Reads exactly count bytes unless the file ends or the read fails.
bool readFully(HANDLE handle, BYTE* buffer, DWORD count, bool logAsRead, COSFile* file)
{
    // ReadFile may deliver fewer bytes than asked, so the loop goes on at buffer + done until
    // count is reached. With logAsRead the bytes come through file->Read, which logs its own
    // failure and returns 0; otherwise handle is read directly and the error is logged here.
    DWORD done = 0;
    while (done < count) {
        DWORD got = 0;
        if (logAsRead) {
            got = file->Read(buffer + done, count - done);
        } else if (!ReadFile(handle, buffer + done, count - done, &got, nullptr)) {
            PLAT_LOG(LEVEL_ERROR, u"%hs(0x%p, %lu) failed, error %lu\n", "tamrix::COSFile::Read", buffer + done, count - done, GetLastError());
            return false;
        }
        // Zero bytes means the end of the file, or a failed Read on the logged route; without this
        // exit the loop would not end.
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

} // namespace

COSFile::COSFile() = default;

COSFile::COSFile(const WCHAR* path)
{
    os_wfopen(path, u"rb");
}

COSFile::~COSFile()
{
    close();
}

BOOL COSFile::os_wfopen(const WCHAR* path, const WCHAR* mode)
{
    close(); // an earlier handle would otherwise leak
    OpenMode open;
    if (!mode || !parseMode(mode, &open)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        PLAT_LOG(LEVEL_ERROR, u"os_wfopen(%ls, %ls): unsupported mode\n", path, mode);
        return FALSE;
    }
    HANDLE handle = CreateFileW(path, open.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, open.creation,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, while this class marks a closed file by
    // null. Checking the local first keeps the invalid value out of m_handle, where isOpen() would
    // take it for an open file.
    if (handle == INVALID_HANDLE_VALUE)
        return FALSE; // left to the caller, no line
    m_handle = handle;
    os_wcsncpy(m_name, path, MAX_PATH);
    // 0xFFFFFFFF can also be the valid low half of a position in a large file, so GetLastError
    // decides whether the seek failed.
    if (open.toEnd && SetFilePointer(m_handle, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
        const DWORD error = GetLastError();
        if (error != NO_ERROR) {
            g_lastError = error;
            PLAT_LOG(LEVEL_ERROR, u"os_wfopen(%ls, %ls): fopen() failed, error %d\n", path, mode, error);
            close();
            return FALSE;
        }
    }
    return TRUE;
}

void COSFile::close()
{
    // Nulling the handle lets close run twice, as it does when a buffered form is destroyed and
    // ~COSFile follows. m_name is kept, so Remove() and Rename() still have the path after
    // closing.
    if (m_handle) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
}

DWORD COSFile::Read(void* buffer, DWORD count)
{
    DWORD done = 0;
    if (!ReadFile(m_handle, buffer, count, &done, nullptr)) {
        PLAT_LOG(LEVEL_ERROR, u"%hs(0x%p, %lu) failed, error %lu\n", "tamrix::COSFile::Read", buffer, count, GetLastError());
        return 0;
    }
    return done;
}

DWORD COSFile::Write(const void* buffer, DWORD count)
{
    DWORD done = 0;
    if (!WriteFile(m_handle, buffer, count, &done, nullptr)) {
        PLAT_LOG(LEVEL_ERROR, u"%hs(0x%x, %d) failed, error %d\n", "tamrix::COSFile::Write", low32(buffer), count, GetLastError());
        return 0;
    }
    return done;
}

DWORD COSFile::getSize()
{
    return GetFileSize(m_handle, nullptr);
}

BOOL COSFile::flush()
{
    return FlushFileBuffers(m_handle);
}

BOOL COSFile::Remove(const WCHAR* path)
{
    if (!path) {
        PLAT_LOG(LEVEL_ERROR, u"%hs(): p_wstrFilename == NULL\n", "tamrix::COSFile::Remove");
        return FALSE;
    }
    const BOOL removed = DeleteFileW(path);
    if (!removed)
        PLAT_LOG(LEVEL_ERROR, u"%hs(): DeleteFile(%ls) failed, error %d\n", "tamrix::COSFile::Remove", path, GetLastError());
    return removed;
}

BOOL COSFile::Remove()
{
    return Remove(m_name);
}

BOOL COSFile::Rename(const WCHAR* oldPath, const WCHAR* newPath)
{
    if (!MoveFileW(oldPath, newPath)) {
        PLAT_LOG(LEVEL_ERROR, u"COSFile::Rename(%ls, %ls): MoveFile() failed, error %d", oldPath, newPath, GetLastError());
        return FALSE;
    }
    return TRUE;
}

BOOL COSFile::Rename(const WCHAR* newPath)
{
    return Rename(m_name, newPath);
}

BOOL COSFile::DoesFileExist(const WCHAR* path)
{
    static const char name[] = "tamrix::COSFile::DoesFileExist";
    bool found;
    bool isPattern = false;
    for (const WCHAR* c = path; c && *c; ++c)
        isPattern |= *c == u'*';
    // A pattern cannot be opened, so the find functions answer for it, and a successful search is
    // ended at once. A plain path is tested by opening it, so a file that exists but cannot be
    // opened for reading counts as not found.
    if (isPattern) {
        os_finddata record;
        found = os_wfindfirstfilter(path, 0, &record) == 0;
        if (found)
            os_wfindclose();
    } else {
        COSFile file;
        found = file.os_wfopen(path, u"rb");
        file.close();
    }
    if (found)
        PLAT_LOG(LEVEL_DEBUG, u"%hs(%ls): File found\n", name, path);
    else
        PLAT_LOG(LEVEL_ERROR, u"%hs(%ls): os_wfopen() failed\n", name, path);
    return found;
}

BOOL COSFile::compare(COSFile& a, COSFile& b)
{
    // Reading starts at the current position of both files, and the positions are not restored. A
    // size of 10000 is read as 4096, 4096 and 1808 bytes.
    DWORD size = a.getSize();
    if (size != b.getSize())
        return FALSE;
    // Block by block; a read that delivers nothing, or any differing byte, means unequal.
    BYTE blockA[4096];
    BYTE blockB[4096];
    while (size > 0) {
        const DWORD count = std::min<DWORD>(size, sizeof(blockA));
        if (!readFully(a.m_handle, blockA, count, false, &a) || !readFully(b.m_handle, blockB, count, true, &b))
            return FALSE;
        if (std::memcmp(blockA, blockB, count) != 0)
            return FALSE;
        size -= count;
    }
    return TRUE;
}

COSBufferOutputFile::~COSBufferOutputFile()
{
    if (isOpen())
        flush();
    os_free(m_buffer, __FILE__, __LINE__);
    m_buffer = nullptr;
    m_capacity = 0;
    m_used = 0;
    close();
}

BOOL COSBufferOutputFile::flush()
{
    if (m_used > 0)
        Write(m_buffer, m_used);
    const BOOL flushed = FlushFileBuffers(m_handle);
    m_used = 0;
    return flushed;
}

COSBufferInputFile::~COSBufferInputFile()
{
    os_free(m_buffer, __FILE__, __LINE__);
    m_buffer = nullptr;
    m_capacity = 0;
    m_bufferPos = 0;
    m_bufferFill = 0;
    close();
}

BOOL COSBufferInputFile::SetBufferSize(DWORD size)
{
    // The old block goes back first, so the two never exist at once; its contents are lost even
    // when the new allocation fails and leaves m_buffer null.
    os_free(m_buffer, __FILE__, __LINE__);
    m_buffer = nullptr;
    m_capacity = size;
    m_bufferFill = 0;
    m_buffer = static_cast<BYTE*>(os_malloc(size, 0, __FILE__, __LINE__));
    if (!m_buffer) {
        PLAT_LOG(LEVEL_ERROR, u"COSBufferInputFile::SetBufferSize(%d): os_malloc() failed", size);
        return FALSE;
    }
    return TRUE;
}

COSFileFind::~COSFileFind()
{
    // The empty state here is INVALID_HANDLE_VALUE, not null as in COSFile. close() does not test
    // for it, so the check belongs to the caller.
    if (m_handle != INVALID_HANDLE_VALUE)
        close();
}

BOOL COSFileFind::close()
{
    const BOOL closed = FindClose(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    return closed;
}

} // namespace tamrix

BOOL os_wrename(const WCHAR* oldPath, const WCHAR* newPath)
{
    return MoveFileW(oldPath, newPath);
}
