// The automation channel's line protocol, shared by the server and the client.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "line_reader.h"

namespace wince::automation::protocol {

// The longest command line the server takes, in bytes without the newline: far above any
// command's (a long typed text, a peer's payload), far below what would hurt the program.
constexpr size_t kMaxCommandLength = 64 * 1024;
// Connections the server keeps open at once: commands being run and clients waiting for
// the program to end. Beyond them a client is refused with kBusy.
constexpr int kMaxConnections = 32;

// What the server answers, before reading anything, a client it will not serve: one of
// another user, or one beyond kMaxConnections (which may try again: nothing was run).
constexpr char kPermissionDenied[] = "permission denied";
constexpr char kBusy[] = "the program cannot serve another connection now";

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

} // namespace wince::automation::protocol
