// Host files behind file handles and C streams: opening by CE path, sharing between the
// opens of the process, and the host facts (attributes, times) the file calls report.
#pragma once

#include <optional>
#include <string_view>
#include <sys/stat.h>

#include "file_share.h"
#include "io_object.h"

namespace wince::kernel {

// A host file opened for a CE path, not yet owned by a handle or a stream.
struct OpenedFile {
    int fd = -1;
    ShareClaim claim;
    bool existed = false;
};

// CreateFileW's rules for files: disposition, read-only attribute, folders refused,
// sharing. `hostFlags` adds O_APPEND/O_DSYNC. Null with the last error set on failure.
std::optional<OpenedFile> openCeFile(std::u16string_view cePath, DWORD access, DWORD share, DWORD disposition,
    DWORD attributes, int hostFlags);

// A file handle's object: reads and writes the host file at its own position.
class FileObject final : public IoObject {
public:
    FileObject(OpenedFile opened, DWORD access);
    ~FileObject() override;
    const char* typeName() const override { return "file"; }

    BOOL read(void* buffer, DWORD toRead, DWORD* got) override;
    BOOL write(const void* buffer, DWORD toWrite, DWORD* put) override;
    DWORD setPointer(LONG distance, LONG* distanceHigh, DWORD method) override;
    DWORD size(DWORD* high) override;
    BOOL flush() override;
    BOOL setEnd();
    BOOL times(FILETIME* creation, FILETIME* access, FILETIME* write);

private:
    int m_fd;
    DWORD m_access;
    ShareClaim m_claim;
};

// Host facts as CE reports them.
bool isReadOnly(const struct stat& info);
DWORD attributesOf(const struct stat& info);
FILETIME fileTimeOf(const struct timespec& time);
// Creation time: the host's birth time when it keeps one, else the older of the change
// and modification times.
FILETIME creationTimeOf(int dirFd, const char* path, const struct stat& info);

} // namespace wince::kernel
