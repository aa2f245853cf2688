// The client side of the automation channel: one connection per command.
#include <wince/automation.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <poll.h>

#include "../protocol.h"

namespace wince::automation {
namespace {

int connectTo(const std::string& path, int timeoutMs)
{
    sockaddr_un address;
    if (!protocol::fillAddress(path, address))
        return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            return fd;
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool readExitFile(const std::string& socket, Result& result)
{
    std::ifstream in(exitCodePath(socket));
    long long code;
    if (!(in >> code))
        return false;
    result.ok = true;
    result.text.push_back(JsonObject().add("exit_code", code).str());
    result.lines.push_back(Json::parse(result.text.back()));
    return true;
}

Result failure(std::string message)
{
    Result result;
    result.error = std::move(message);
    return result;
}

// Reads the reply; `timeoutMs` < 0 waits as long as it takes.
Result readReply(int fd, int timeoutMs)
{
    Result result;
    std::string buffer, line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (timeoutMs >= 0 && buffer.find('\n') == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p { fd, POLLIN, 0 };
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return failure("no answer in time");
        }
        if (!protocol::readLine(fd, buffer, line))
            return failure("the program closed the connection");
        if (line.rfind("= ", 0) == 0) {
            result.text.push_back(line.substr(2));
            result.lines.push_back(Json::parse(result.text.back()));
        } else if (line == "ok") {
            result.ok = true;
            return result;
        } else if (line.rfind("error ", 0) == 0) {
            result.error = Json::parse(line.substr(6)).asString();
            return result;
        } else {
            return failure("unexpected answer: " + line);
        }
    }
}

} // namespace

Client::Client(std::string socketPath, int connectTimeoutMs) : m_socket(std::move(socketPath)), m_connectTimeoutMs(connectTimeoutMs)
{
    if (m_socket.empty())
        if (const char* env = std::getenv("WINCE_AUTOMATION"))
            m_socket = env;
}

Result Client::command(const std::vector<std::string>& args) const
{
    if (args.empty())
        return failure("no command");
    if (args.front() == "exit-code")
        return exitCode();
    if (args.front() == "wait-exit") {
        long long timeout = 30000;
        if (args.size() > 1)
            timeout = std::atoll(args[1].c_str());
        return waitExit(static_cast<int>(timeout));
    }
    std::vector<std::string> sent = args;
    if (sent.front() == "screenshot" && sent.size() > 1 && !sent[1].empty()) {
        // The program runs in a folder of its own: it is given the client's file.
        std::error_code error;
        std::filesystem::path file = std::filesystem::absolute(sent[1], error);
        if (!error)
            sent[1] = file.string();
    }
    int fd = connectTo(m_socket, m_connectTimeoutMs);
    if (fd < 0)
        return failure("no program serves " + m_socket);
    if (!protocol::writeAll(fd, protocol::encode(sent))) {
        ::close(fd);
        return failure("the command could not be sent");
    }
    Result result = readReply(fd, -1);
    ::close(fd);
    return result;
}

Result Client::system(const std::vector<std::string>& args) const
{
    std::vector<std::string> all { "system" };
    all.insert(all.end(), args.begin(), args.end());
    return command(all);
}

Result Client::peer(const std::string& name, const std::vector<std::string>& args) const
{
    std::vector<std::string> all { "peer", name };
    all.insert(all.end(), args.begin(), args.end());
    return command(all);
}

Result Client::exitCode() const
{
    Result result;
    if (readExitFile(m_socket, result))
        return result;
    int fd = connectTo(m_socket, 0);
    if (fd >= 0) {
        ::close(fd);
        return failure("the program is still running");
    }
    return failure("no exit code: the program has not run or did not end normally");
}

Result Client::waitExit(int timeoutMs) const
{
    Result result;
    if (readExitFile(m_socket, result))
        return result;
    int fd = connectTo(m_socket, std::min(m_connectTimeoutMs, timeoutMs));
    if (fd < 0) {
        if (readExitFile(m_socket, result))
            return result;
        return failure("no program serves " + m_socket);
    }
    protocol::writeAll(fd, protocol::encode({ "wait-exit" }));
    result = readReply(fd, timeoutMs);
    ::close(fd);
    if (!result.ok && result.error == "the program closed the connection") {
        // It ended between connecting and registering, or without an exit code.
        Result fromFile;
        if (readExitFile(m_socket, fromFile))
            return fromFile;
        return failure("the program ended without an exit code");
    }
    return result;
}

} // namespace wince::automation
