// The automation channel's line protocol, shared by the server and the client.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace wince::automation::protocol {

// What the server answers, before reading anything, a client of another user.
constexpr char kPermissionDenied[] = "permission denied";

// Arguments joined by tabs; tab, newline, carriage return and backslash escaped.
inline std::string encode(const std::vector<std::string>& args)
{
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            line += '\t';
        for (char c : args[i]) {
            switch (c) {
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            case '\\': line += "\\\\"; break;
            default: line += c;
            }
        }
    }
    return line + "\n";
}

inline std::vector<std::string> decode(std::string_view line)
{
    std::vector<std::string> args(1);
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            args.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            char next = line[++i];
            args.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            args.back() += c;
        }
    }
    return args;
}

inline bool fillAddress(const std::string& path, sockaddr_un& address)
{
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    return true;
}

inline bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads one line (without its newline); false at the end of the stream.
inline bool readLine(int fd, std::string& buffer, std::string& line)
{
    for (;;) {
        size_t end = buffer.find('\n');
        if (end != std::string::npos) {
            line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            return true;
        }
        char chunk[4096];
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

} // namespace wince::automation::protocol
