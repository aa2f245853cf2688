// Files of the generator: tamrix::COSFile over a Windows CE file handle, its buffered
// input and output forms, and a find-handle holder.
#pragma once

#include <windows.h>

namespace tamrix {

class COSFile {
public:
    COSFile();
    // Opens path with "rb".
    explicit COSFile(const WCHAR* path);
    virtual ~COSFile();

    COSFile(const COSFile&) = delete;
    COSFile& operator=(const COSFile&) = delete;

    // Opens with a C-library style mode ("r", "rb", "w", "wb", "a", "r+", "w+", "a+",
    // and longer modes starting with "wb", "r+", "w+", "a+"). An open object is closed first.
    BOOL os_wfopen(const WCHAR* path, const WCHAR* mode);
    void close();
    // Bytes transferred; 0 at the end of the file and on failure. No retry of short transfers.
    DWORD Read(void* buffer, DWORD count);
    DWORD Write(const void* buffer, DWORD count);
    // Low 32 bits of the file size.
    DWORD getSize();
    BOOL flush();

    static BOOL Remove(const WCHAR* path);
    BOOL Remove();
    static BOOL Rename(const WCHAR* oldPath, const WCHAR* newPath);
    // Renames this object's file; the stored name stays the old one.
    BOOL Rename(const WCHAR* newPath);
    // path may be a pattern with "*".
    static BOOL DoesFileExist(const WCHAR* path);
    // Both files open: TRUE when the sizes and all bytes are equal.
    static BOOL compare(COSFile& a, COSFile& b);

    HANDLE handle() const { return m_handle; }
    const WCHAR* name() const { return m_name; }
    bool isOpen() const { return m_handle != nullptr; }

protected:
    HANDLE m_handle { nullptr };
    WCHAR m_name[MAX_PATH] {};
};

class COSBufferOutputFile : public COSFile {
public:
    COSBufferOutputFile() = default;
    ~COSBufferOutputFile() override;

    // Writes the waiting bytes and flushes the file; FlushFileBuffers' result.
    BOOL flush();

protected:
    BYTE* m_buffer { nullptr };
    DWORD m_capacity { 0 };
    DWORD m_used { 0 };
};

class COSBufferInputFile : public COSFile {
public:
    COSBufferInputFile() = default;
    ~COSBufferInputFile() override;

    // Returns an existing buffer, then allocates size bytes from the platform allocator.
    BOOL SetBufferSize(DWORD size);

    const BYTE* buffer() const { return m_buffer; }
    DWORD bufferCapacity() const { return m_capacity; }

protected:
    BYTE* m_buffer { nullptr };
    DWORD m_capacity { 0 };
    DWORD m_bufferPos { 0 };
    DWORD m_bufferFill { 0 };
};

class COSFileFind {
public:
    COSFileFind() = default;
    ~COSFileFind();

    COSFileFind(const COSFileFind&) = delete;
    COSFileFind& operator=(const COSFileFind&) = delete;

    BOOL close();

protected:
    HANDLE m_handle { INVALID_HANDLE_VALUE };
};

} // namespace tamrix

// A plain MoveFileW, no log line.
BOOL os_wrename(const WCHAR* oldPath, const WCHAR* newPath);

// The process-wide buffered input file built before WinMain (programs only).
const tamrix::COSBufferInputFile& os_bufferInputFile();
