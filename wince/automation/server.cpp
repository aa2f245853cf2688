// The automation server: when WINCE_AUTOMATION names a socket path, the program serves
// it from the moment the window layer is loaded, to its own user only; one thread per
// connection. At exit the program's exit code is left in "<socket>.exit" and given to
// clients waiting for it.
#include "server_internal.h"
#include "exit_file.h"
#include "protocol.h"
#include "socket_access.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <chrono>
#include <thread>

#include <wince/debug.h>

namespace wince::automation {
namespace {

struct Server {
    std::string path;
    int listener = -1;
    std::mutex lock;
    std::vector<int> exitWaiters;
    // Commands between their action and their answer: an action can end the program
    // (close), and its answer must still reach the client.
    int inFlight = 0;
    std::condition_variable answered;
    bool exited = false;
    int exitCode = 0;
    // The refusal, made once: refusing must not need memory when it is short.
    std::string deniedLine;
};

std::atomic<Server*> g_server { nullptr };

std::string exitLine(int code)
{
    return "= " + JsonObject().add("exit_code", code).str() + "\nok\n";
}

std::string errorLine(std::string_view message)
{
    return "error " + jsonString(message) + "\n";
}

void onExit(int status, void*)
{
    Server* server = g_server.load();
    if (!server)
        return;
    writeExitFile(exitCodePath(server->path), status);
    std::unique_lock guard(server->lock);
    server->answered.wait_for(guard, std::chrono::seconds(2), [&] { return server->inFlight == 0; });
    server->exited = true;
    server->exitCode = status;
    for (int fd : server->exitWaiters) {
        protocol::writeAll(fd, exitLine(status));
        ::close(fd);
    }
    server->exitWaiters.clear();
    ::unlink(server->path.c_str());
}

void answer(int fd, const Reply& reply)
{
    std::string text;
    for (const auto& line : reply.lines)
        text += "= " + line + "\n";
    text += reply.error.empty() ? "ok\n" : errorLine(reply.error);
    protocol::writeAll(fd, text);
}

void handle(Server* server, int fd)
{
    std::string buffer, line;
    if (!protocol::readLine(fd, buffer, line)) {
        ::close(fd);
        return;
    }
    std::vector<std::string> args = protocol::decode(line);
    if (args.front() == "wait-exit") {
        std::lock_guard guard(server->lock);
        if (server->exited) {
            protocol::writeAll(fd, exitLine(server->exitCode));
            ::close(fd);
        } else {
            server->exitWaiters.push_back(fd); // answered by onExit
        }
        return;
    }
    {
        std::lock_guard guard(server->lock);
        if (server->exited) {
            ::close(fd);
            return;
        }
        ++server->inFlight;
    }
    Reply reply;
    try {
        reply = dispatch(args);
    } catch (const std::exception& error) {
        reply = Reply::failure(std::string("the command failed: ") + error.what());
    }
    answer(fd, reply);
    ::close(fd);
    std::lock_guard guard(server->lock);
    --server->inFlight;
    server->answered.notify_all();
}

// Answers a client that will not be served, without reading from it or waiting on it.
void refuse(int fd, const std::string& line)
{
    ::send(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(fd);
}

void serve(Server* server)
{
    for (;;) {
        int fd = ::accept4(server->listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!peerIsOwner(fd)) {
            refuse(fd, server->deniedLine);
            continue;
        }
        std::thread(handle, server, fd).detach();
    }
}

// Starts serving when the window layer is loaded, before the program's own start-up.
__attribute__((constructor)) void startServer()
{
    const char* path = std::getenv("WINCE_AUTOMATION");
    if (!path || !*path)
        return;
    auto* server = new Server; // lives as long as the process
    server->path = path;
    server->deniedLine = errorLine(protocol::kPermissionDenied);
    sockaddr_un address;
    if (!protocol::fillAddress(server->path, address)) {
        wince::debug::append(u"automation: WINCE_AUTOMATION is not a usable socket path\r\n");
        std::fprintf(stderr, "automation: '%s' is not a usable socket path\n", path);
        return;
    }
    ::unlink(exitCodePath(server->path).c_str());
    std::string error;
    server->listener = listenOwnerOnly(server->path, 16, error);
    if (server->listener < 0) {
        wince::debug::append(u"automation: the socket cannot be served\r\n");
        std::fprintf(stderr, "automation: the socket cannot be served: %s\n", error.c_str());
        return;
    }
    registerBuiltinSystemServices();
    g_server = server;
    ::on_exit(onExit, nullptr);
    std::thread(serve, server).detach();
}

} // namespace

bool serving()
{
    return g_server.load() != nullptr;
}

} // namespace wince::automation
