// C streams over CE paths: the fopen family opens through the file layer, the stream
// calls refuse streams that are not open.
#include <wince/cstream.h>
// The real C library functions are called below.
#undef fopen
#undef fclose
#undef fread
#undef fwrite
#undef fseek
#undef ftell
#undef fflush
#undef feof
#undef ferror

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <unordered_map>

#include <wince/codepage.h>
#include <wince/errors.h>
#include <wince/fault.h>
#include <wince/files.h>

#include "file_object.h"

using namespace wince::kernel;

namespace {

// Open streams and the sharing each one claims on its file.
struct Streams {
    std::mutex lock;
    std::unordered_map<FILE*, ShareClaim> live;
};
Streams& streams()
{
    static Streams* s = new Streams; // streams may be closed by exit handlers
    return *s;
}

bool isLive(FILE* stream)
{
    if (!stream)
        return false;
    if (stream == stdin || stream == stdout || stream == stderr)
        return true;
    Streams& s = streams();
    std::lock_guard guard(s.lock);
    return s.live.count(stream) != 0;
}

template <typename T> T invalidStream(T result)
{
    SetLastError(ERROR_INVALID_HANDLE);
    errno = EBADF;
    return result;
}

// Sets the last error from errno (after a C library failure).
void setErrorFromErrno()
{
    SetLastError(wince::win32ErrorFromErrno(errno));
}

// The errno a C caller sees for a failed open.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
    case ERROR_DISK_FULL: return ENOSPC;
    default: return EIO;
    }
}

struct Mode {
    DWORD access = 0;
    DWORD disposition = 0;
    int hostFlags = 0;
    const char* hostMode = nullptr;
};

bool parseMode(std::u16string_view text, Mode& mode)
{
    if (text.empty())
        return false;
    bool plus = false;
    for (char16_t c : text.substr(1)) {
        if (c == u'+')
            plus = true;
        else if (c != u'b' && c != u't')
            return false;
    }
    switch (text[0]) {
    case u'r':
        mode = Mode { GENERIC_READ, OPEN_EXISTING, 0, plus ? "r+" : "r" };
        break;
    case u'w':
        mode = Mode { GENERIC_WRITE, CREATE_ALWAYS, 0, plus ? "w+" : "w" };
        break;
    case u'a':
        mode = Mode { GENERIC_WRITE, OPEN_ALWAYS, O_APPEND, plus ? "a+" : "a" };
        break;
    default:
        return false;
    }
    if (plus)
        mode.access = GENERIC_READ | GENERIC_WRITE;
    return true;
}

FILE* failOpen(DWORD error)
{
    SetLastError(error);
    errno = errnoOf(error);
    return nullptr;
}

FILE* openStream(std::u16string_view path, std::u16string_view modeText)
{
    Mode mode;
    if (!parseMode(modeText, mode))
        return failOpen(ERROR_INVALID_PARAMETER);
    auto opened = openCeFile(path, mode.access, FILE_SHARE_READ | FILE_SHARE_WRITE, mode.disposition, 0, mode.hostFlags);
    if (!opened)
        return failOpen(GetLastError());
    FILE* stream = fdopen(opened->fd, mode.hostMode);
    if (!stream) {
        int err = errno;
        close(opened->fd);
        return failOpen(wince::win32ErrorFromErrno(err));
    }
    Streams& s = streams();
    std::lock_guard guard(s.lock);
    s.live.insert_or_assign(stream, std::move(opened->claim));
    return stream;
}

} // namespace

// _wfopen: CE path and mode in UTF-16; see cstream.h.
FILE* _wfopen(const WCHAR* path, const WCHAR* mode)
{
    if (wince::fault::shouldFail("_wfopen")) {
        errno = errnoOf(GetLastError());
        return nullptr;
    }
    if (!path || !mode)
        return failOpen(ERROR_INVALID_PARAMETER);
    return openStream(path, mode);
}

// fopen: the path is in the device's ANSI code page, as on CE.
FILE* ce_fopen(const char* path, const char* mode)
{
    if (wince::fault::shouldFail("fopen")) {
        errno = errnoOf(GetLastError());
        return nullptr;
    }
    if (!path || !mode)
        return failOpen(ERROR_INVALID_PARAMETER);
    std::u16string widePath;
    if (!wince::codepage::toWide(CP_ACP, path, widePath))
        return failOpen(ERROR_NO_UNICODE_TRANSLATION);
    std::u16string wideMode;
    for (const char* c = mode; *c; ++c)
        wideMode += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return openStream(widePath, wideMode);
}

// fclose: EOF for a stream that is not open.
int ce_fclose(FILE* stream)
{
    if (!stream)
        return invalidStream(EOF);
    ShareClaim claim;
    if (stream != stdin && stream != stdout && stream != stderr) {
        Streams& s = streams();
        std::lock_guard guard(s.lock);
        auto it = s.live.find(stream);
        if (it == s.live.end())
            return invalidStream(EOF);
        claim = std::move(it->second); // released once the stream is closed
        s.live.erase(it);
    }
    if (fclose(stream) != 0) {
        setErrorFromErrno();
        return EOF;
    }
    return 0;
}

// fread: 0 for a stream that is not open; an I/O error sets the last error, the end of
// the file does not.
size_t ce_fread(void* buffer, size_t size, size_t count, FILE* stream)
{
    if (!isLive(stream))
        return invalidStream(size_t { 0 });
    if (size == 0 || count == 0)
        return 0;
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        errno = EINVAL;
        return 0;
    }
    size_t got = fread(buffer, size, count, stream);
    if (got < count && ferror(stream))
        setErrorFromErrno();
    return got;
}

// fwrite: 0 for a stream that is not open.
size_t ce_fwrite(const void* buffer, size_t size, size_t count, FILE* stream)
{
    if (!isLive(stream))
        return invalidStream(size_t { 0 });
    if (size == 0 || count == 0)
        return 0;
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        errno = EINVAL;
        return 0;
    }
    size_t put = fwrite(buffer, size, count, stream);
    if (put < count)
        setErrorFromErrno();
    return put;
}

// fseek: -1 for a stream that is not open or an origin other than SEEK_SET/CUR/END.
int ce_fseek(FILE* stream, long offset, int origin)
{
    if (!isLive(stream))
        return invalidStream(-1);
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        errno = EINVAL;
        return -1;
    }
    if (fseek(stream, offset, origin) != 0) {
        setErrorFromErrno();
        return -1;
    }
    return 0;
}

// ftell: -1 for a stream that is not open.
long ce_ftell(FILE* stream)
{
    if (!isLive(stream))
        return invalidStream(-1L);
    long position = ftell(stream);
    if (position < 0)
        setErrorFromErrno();
    return position;
}

// fflush: a null stream flushes all streams, as in C; EOF for a stream that is not open.
int ce_fflush(FILE* stream)
{
    if (stream && !isLive(stream))
        return invalidStream(EOF);
    if (fflush(stream) != 0) {
        setErrorFromErrno();
        return EOF;
    }
    return 0;
}

// feof: 0 for a stream that is not open (with ERROR_INVALID_HANDLE).
int ce_feof(FILE* stream)
{
    if (!isLive(stream))
        return invalidStream(0);
    return feof(stream);
}

// ferror: 0 for a stream that is not open (with ERROR_INVALID_HANDLE), as the device's
// C library answers an invalid stream.
int ce_ferror(FILE* stream)
{
    if (!isLive(stream))
        return invalidStream(0);
    return ferror(stream);
}
