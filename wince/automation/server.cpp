// The automation server: when WINCE_AUTOMATION names a socket path, the program serves
// it from the moment the window layer is loaded, to its own user only; one thread per
// connection, at most protocol::kMaxConnections at once. At exit the program's exit code
// is left in "<socket>.exit" and given to clients waiting for it.
#include "server_internal.h"
#include "exit_file.h"
#include "protocol.h"
#include "socket_access.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <poll.h>

#include <wince/debug.h>

namespace wince::automation {
namespace {

struct Server {
    std::string path;
    int listener = -1;
    std::mutex lock;
    std::vector<int> exitWaiters;
    // Connections open: being served, or waiting in exitWaiters.
    int open = 0;
    // Commands between their action and their answer: an action can end the program
    // (close), and its answer must still reach the client.
    int inFlight = 0;
    std::condition_variable answered;
    bool exited = false;
    int exitCode = 0;
    // The refusals, made once: refusing must not need memory when it is short.
    std::string deniedLine;
    std::string busyLine;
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

// Closes a connection that was counted as open.
void release(Server* server, int fd)
{
    ::close(fd);
    std::lock_guard guard(server->lock);
    --server->open;
}

// Forgets the clients that waited for the exit and have gone (timed out): they hold
// their place among the open connections until then. Under the lock.
void dropGoneWaiters(Server& server)
{
    std::vector<int> staying;
    for (int fd : server.exitWaiters) {
        pollfd p { fd, POLLRDHUP, 0 };
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) {
            ::close(fd);
            --server.open;
        } else {
            staying.push_back(fd);
        }
    }
    server.exitWaiters.swap(staying);
}

void handle(Server* server, int fd)
{
    protocol::LineReader reader(protocol::kMaxCommandLength);
    std::string line;
    switch (protocol::readLine(fd, reader, line)) {
    case protocol::LineReader::Status::line:
        break;
    case protocol::LineReader::Status::tooLong:
        protocol::writeAll(fd, errorLine("the command is longer than " + std::to_string(protocol::kMaxCommandLength)
                                         + " bytes: " + quotedStart(line)));
        release(server, fd);
        return;
    case protocol::LineReader::Status::more:
        release(server, fd);
        return;
    }
    std::vector<std::string> args = protocol::decode(line);
    if (args.front() == "wait-exit") {
        std::unique_lock guard(server->lock);
        if (server->exited) {
            protocol::writeAll(fd, exitLine(server->exitCode));
            guard.unlock();
            release(server, fd);
        } else {
            server->exitWaiters.push_back(fd); // answered by onExit
        }
        return;
    }
    {
        std::unique_lock guard(server->lock);
        if (server->exited) {
            guard.unlock();
            release(server, fd);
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
    release(server, fd);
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

// A place among the open connections, if one is free.
bool takePlace(Server* server)
{
    std::lock_guard guard(server->lock);
    if (server->open >= protocol::kMaxConnections)
        dropGoneWaiters(*server);
    if (server->open >= protocol::kMaxConnections)
        return false;
    ++server->open;
    return true;
}

void admit(Server* server, int fd)
{
    if (!peerIsOwner(fd)) {
        refuse(fd, server->deniedLine);
        return;
    }
    if (!takePlace(server)) {
        refuse(fd, server->busyLine);
        return;
    }
    try {
        std::thread(handle, server, fd).detach();
    } catch (const std::exception&) {
        // No thread can be made now (address space, thread limit, memory): the client
        // may try again.
        {
            std::lock_guard guard(server->lock);
            --server->open;
        }
        refuse(fd, server->busyLine);
    }
}

void serve(Server* server)
{
    for (;;) {
        int fd = ::accept4(server->listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            admit(server, fd);
            continue;
        }
        switch (errno) {
        case EINTR:
        case ECONNABORTED:
            continue;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            // Out of descriptors or memory for now: the waiting client stays queued.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        default:
            return;
        }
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
    server->busyLine = errorLine(protocol::kBusy);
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
