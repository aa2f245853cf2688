// The device's table of top-level windows, and the requests a process answers about its
// own windows. Records are written through the kernel's run records; requests travel on a
// Unix socket per process, one request per connection.
#include "window_table.h"

#include "window.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <wince/process.h>
#include <wince/run_records.h>

namespace wince::user {

namespace {

constexpr const char* kFolder = "windows";
// How long a request waits for its owner's answer (real time: the owner's server thread
// answers at once unless the process is stopped).
constexpr int kAnswerSeconds = 5;

std::u16string handleText(HWND hwnd)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIx64, handleValue(hwnd));
    return std::u16string(text, text + std::strlen(text));
}

bool fillAddress(DWORD pid, sockaddr_un& address)
{
    std::string path = run::companion(kFolder, pid, "sock").string();
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void setTimeout(int fd)
{
    timeval timeout { kAnswerSeconds, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

std::string readLine(int fd)
{
    std::string line;
    char c;
    while (line.size() < 256 && ::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// The owner's side: runs the request on one of this process's own windows.
std::string answer(std::string_view line)
{
    auto request = parseRequest(line);
    Answer result;
    if (!request || isForeignHandle(request->hwnd) || !IsWindow(request->hwnd)) {
        result.error = ERROR_INVALID_WINDOW_HANDLE;
        return answerText(result);
    }
    if (request->request == Request::Foreground) {
        result.ok = SetForegroundWindow(request->hwnd) != FALSE;
    } else {
        result.hwnd = GetLastActivePopup(request->hwnd);
        result.ok = result.hwnd != nullptr;
    }
    if (!result.ok)
        result.error = GetLastError();
    return answerText(result);
}

void serve(int listener)
{
    for (;;) {
        int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        setTimeout(client);
        std::string request = readLine(client);
        writeAll(client, answer(request));
        ::close(client);
    }
}

// Starts answering requests about this process's windows (once per process).
void startServing()
{
    static DWORD serving = 0;
    const DWORD self = GetCurrentProcessId();
    if (serving == self)
        return;
    serving = self;
    sockaddr_un address;
    if (!fillAddress(self, address)) {
        wince::debug::append(u"user: the run folder's path is too long for a socket; other processes cannot bring this one's windows forward\r\n");
        return;
    }
    ::unlink(address.sun_path);
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listener, 8) != 0) {
        wince::debug::append(u"user: the window table's socket cannot be served; other processes cannot bring this one's windows forward\r\n");
        if (listener >= 0)
            ::close(listener);
        return;
    }
    std::thread(serve, listener).detach();
}

// The requester's side: one request to the owner of `hwnd`.
std::optional<Answer> ask(HWND hwnd, Request request)
{
    if (!findForeignWindow(hwnd))
        return std::nullopt;
    sockaddr_un address;
    if (!fillAddress(processOfHandle(hwnd), address))
        return std::nullopt;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    std::optional<Answer> result;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        setTimeout(fd);
        writeAll(fd, requestText(RequestLine { request, hwnd }));
        result = parseAnswer(readLine(fd));
    }
    ::close(fd);
    return result;
}

} // namespace

bool isForeignHandle(HWND hwnd)
{
    // Linux process ids stay below 2^22; (HWND)-1 and other special values name no process.
    DWORD pid = processOfHandle(hwnd);
    return pid != 0 && pid <= 0x400000 && pid != GetCurrentProcessId();
}

void publishTopLevelWindows()
{
    // Never destroyed: windows may still go away during the exit handlers.
    static std::mutex* lock = new std::mutex;
    static std::string* published = new std::string;
    static DWORD publishedBy = 0;
    static DWORD failedFor = 0; // the run folder could not be used: said once, not tried again
    std::lock_guard guard(*lock);
    std::vector<TableEntry> windows;
    {
        auto& system = WindowSystem::get();
        std::lock_guard held(system.lock);
        for (HWND top : system.topLevel)
            if (Window* window = system.find(top); window && !window->destroying)
                windows.push_back(TableEntry { top, window->thread });
    }
    const DWORD self = GetCurrentProcessId();
    std::string text = windowRecordText(windows);
    if (publishedBy == self && text == *published)
        return;
    if (failedFor == self || (publishedBy != self && windows.empty()))
        return; // nothing to tell yet, or no table to tell it to
    wince::process::announce();
    if (publishedBy != self) {
        // The record is taken (empty) before the socket is made beside it, and the socket
        // answers before the record names a window: whoever reads it can ask at once.
        if (!run::publish(kFolder, std::string())) {
            failedFor = self;
            return;
        }
        startServing();
    }
    if (run::publish(kFolder, text)) {
        *published = std::move(text);
        publishedBy = self;
    }
}

std::vector<ForeignWindow> foreignTopLevelWindows()
{
    std::vector<ForeignWindow> windows;
    const DWORD self = GetCurrentProcessId();
    for (const auto& record : run::read(kFolder)) {
        if (record.pid == self)
            continue;
        for (const auto& entry : parseWindowRecord(record.text, record.pid))
            windows.push_back(ForeignWindow { entry.hwnd, record.pid, entry.thread });
    }
    return windows;
}

std::optional<ForeignWindow> findForeignWindow(HWND hwnd)
{
    if (!isForeignHandle(hwnd))
        return std::nullopt;
    const DWORD pid = processOfHandle(hwnd);
    auto record = run::readOne(kFolder, pid);
    if (!record)
        return std::nullopt;
    for (const auto& entry : parseWindowRecord(record->text, pid))
        if (entry.hwnd == hwnd)
            return ForeignWindow { hwnd, pid, entry.thread };
    return std::nullopt;
}

BOOL foreignSetForegroundWindow(HWND hwnd)
{
    auto result = ask(hwnd, Request::Foreground);
    if (!result) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!result->ok)
        SetLastError(result->error);
    return result->ok ? TRUE : FALSE;
}

HWND foreignGetLastActivePopup(HWND hwnd)
{
    auto result = ask(hwnd, Request::LastActivePopup);
    if (!result || (result->ok && processOfHandle(result->hwnd) != processOfHandle(hwnd))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (!result->ok) {
        SetLastError(result->error);
        return nullptr;
    }
    return result->hwnd;
}

void reportForeignHandle(HWND hwnd)
{
    wince::debug::append(u"user: window " + handleText(hwnd) + u" belongs to another process; of another process's windows only "
                         u"EnumWindows, IsWindow, GetWindowThreadProcessId, SetForegroundWindow and GetLastActivePopup are served\r\n");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
}

} // namespace wince::user
