// The client side of the automation channel: one connection per command.
#include <wince/automation.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../command_table.h"
#include "../protocol.h"

namespace wince::automation {
namespace {

using Clock = std::chrono::steady_clock;
using protocol::LineReader;

const char kNoAnswer[] = "no answer in time";
const char kClosed[] = "the program closed the connection";
const char kNotSent[] = "the command could not be sent";

// A connection to the program, or why there is none.
struct Connection {
    int fd = -1;
    std::string error;
};

// Connects, trying again until the program accepts or `deadline` has passed; another
// user's socket is refused at once.
Connection connectTo(const std::string& path, Clock::time_point deadline)
{
    sockaddr_un address;
    if (!protocol::fillAddress(path, address))
        return { -1, "no program serves " + path };
    for (;;) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return { -1, "no program serves " + path };
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            return { fd, {} };
        int error = errno;
        ::close(fd);
        if (error == EACCES || error == EPERM)
            return { -1, protocol::kPermissionDenied };
        if (Clock::now() >= deadline)
            return { -1, "no program serves " + path };
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Only a file this user's program could have left is read: a regular file of this user
// that group and others cannot reach, as the program makes it (0600). Anything else at
// that name (a link, a FIFO, another user's file, one others may write) may have been
// planted by someone sharing the folder: it is not read, as if there were none. Opened
// without following links and without blocking, so that nothing there can hold the
// client up.
bool readExitFile(const std::string& socket, Result& result)
{
    int fd = ::open(exitCodePath(socket).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool trusted = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    char text[32];
    ssize_t size = -1;
    if (trusted) {
        do
            size = ::read(fd, text, sizeof(text));
        while (size < 0 && errno == EINTR);
    }
    ::close(fd);
    if (size < 0)
        return false;
    std::istringstream in(std::string(text, static_cast<size_t>(size)));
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
    protocol::LineReader reader;
    std::string line;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        LineReader::Status status = reader.next(line);
        if (status == LineReader::Status::more) {
            if (timeoutMs >= 0) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                pollfd p { fd, POLLIN, 0 };
                if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0)
                    return failure(kNoAnswer);
            }
            if (!protocol::fill(fd, reader))
                return failure(kClosed);
            continue;
        }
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

// Sends one command line and reads its answer. A program that refuses the connection
// because it serves too many is asked again until `deadline`: it ran nothing.
Result exchange(const std::string& socket, const std::vector<std::string>& sent, Clock::time_point deadline,
                int replyTimeoutMs)
{
    for (;;) {
        Connection connection = connectTo(socket, deadline);
        if (connection.fd < 0)
            return failure(connection.error);
        bool delivered = protocol::writeAll(connection.fd, protocol::encode(sent));
        // Even when the program stopped reading, its refusal may be waiting to be read.
        Result result = readReply(connection.fd, delivered ? replyTimeoutMs : 0);
        ::close(connection.fd);
        if (!result.ok && result.error == protocol::kBusy && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (!delivered && (result.error == kNoAnswer || result.error == kClosed))
            return failure(kNotSent);
        return result;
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
    return exchange(m_socket, sent, Clock::now() + std::chrono::milliseconds(m_connectTimeoutMs), -1);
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
    Connection connection = connectTo(m_socket, Clock::now());
    if (connection.fd >= 0) {
        ::close(connection.fd);
        return failure("the program is still running");
    }
    if (connection.error == protocol::kPermissionDenied)
        return failure(connection.error);
    return failure("no exit code: the program has not run or did not end normally");
}

Result Client::waitExit(int timeoutMs) const
{
    Result result;
    if (readExitFile(m_socket, result))
        return result;
    result = exchange(m_socket, { "wait-exit" }, Clock::now() + std::chrono::milliseconds(std::min(m_connectTimeoutMs, timeoutMs)),
                      timeoutMs);
    bool ended = result.error == kClosed || result.error == kNotSent;
    if (!result.ok && (ended || result.error.rfind("no program serves ", 0) == 0)) {
        // It ended before it could be asked, between connecting and registering, or
        // without an exit code.
        Result fromFile;
        if (readExitFile(m_socket, fromFile))
            return fromFile;
        if (ended)
            return failure("the program ended without an exit code");
    }
    return result;
}

std::string commandUsage()
{
    return commands::usageLines();
}

} // namespace wince::automation
