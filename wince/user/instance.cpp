// The program's module path and single-instance activation across the processes of one
// device. Each first instance listens on a Unix socket in the device's run folder
// ("user-<pid>.sock"); a later instance asks each of them to bring its window forward.
#include "window.h"
#include "utf.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <wince/device_root.h>
#include <wince/user/platform.h>

// Provided by the module loader once it exists; the host path stands in until then.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) __attribute__((weak));

namespace wince::user {

std::u16string modulePath()
{
    if (GetModuleFileNameW) {
        WCHAR buffer[MAX_PATH] = {};
        DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
            return std::u16string(buffer, length);
    }
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::u16string() : fromUtf8(self.string());
}

namespace {

std::filesystem::path socketPath(pid_t pid)
{
    return wince::root::runPath() / ("user-" + std::to_string(pid) + ".sock");
}

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address)
{
    std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path)) {
        wince::debug::append(u"user: the run folder's path is too long for a socket; single instance is not served\r\n");
        return false;
    }
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

std::string readLine(int fd)
{
    std::string line;
    char c;
    while (line.size() < 4096 && ::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Brings this process's first top-level window and its last active popup forward.
std::string activate(const std::u16string& requester)
{
    if (!equalsNoCase(requester, modulePath()))
        return "other";
    HWND first = nullptr;
    {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        for (HWND top : system.topLevel)
            if (Window* w = system.find(top); w && !w->destroying) {
                first = top;
                break;
            }
    }
    if (!first)
        return "none";
    SetForegroundWindow(first);
    SetForegroundWindow(GetLastActivePopup(first));
    return "ok";
}

void serve(int listener)
{
    for (;;) {
        int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        std::string request = readLine(client);
        std::string reply = request.rfind("activate ", 0) == 0 ? activate(fromUtf8(request.substr(9))) : "error";
        writeAll(client, reply + "\n");
        ::close(client);
    }
}

void removeOwnSocket()
{
    std::error_code error;
    std::filesystem::remove(socketPath(getpid()), error);
}

} // namespace

void serveInstanceActivation()
{
    static bool serving = false;
    if (serving)
        return;
    std::error_code error;
    std::filesystem::create_directories(wince::root::runPath(), error);
    sockaddr_un address;
    auto path = socketPath(getpid());
    if (!fillAddress(path, address))
        return;
    std::filesystem::remove(path, error);
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listener, 8) != 0) {
        wince::debug::append(u"user: the single-instance socket cannot be served\r\n");
        if (listener >= 0)
            ::close(listener);
        return;
    }
    serving = true;
    std::atexit(removeOwnSocket);
    std::thread(serve, listener).detach();
}

bool activateRunningInstance()
{
    std::error_code error;
    std::filesystem::directory_iterator it(wince::root::runPath(), error);
    if (error)
        return false;
    std::string request = "activate " + toUtf8(modulePath()) + "\n";
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (name.rfind("user-", 0) != 0 || name.size() < 10 || name.substr(name.size() - 5) != ".sock")
            continue;
        pid_t pid = static_cast<pid_t>(std::atol(name.substr(5, name.size() - 10).c_str()));
        if (pid <= 0 || pid == getpid())
            continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            std::filesystem::remove(entry.path(), error); // left by a process that is gone
            continue;
        }
        sockaddr_un address;
        if (!fillAddress(entry.path(), address))
            continue;
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            writeAll(fd, request);
            std::string reply = readLine(fd);
            ::close(fd);
            if (reply == "ok")
                return true;
        } else {
            ::close(fd);
        }
    }
    return false;
}

} // namespace wince::user
