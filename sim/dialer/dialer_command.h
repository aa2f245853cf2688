// `peer dialer ...`: the arguments a test gives to post the dialer's registered message,
// read as outside input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dialer {

struct DialerCommand {
    uint32_t event = 0;
    int64_t lParam = 0;
    // The window to post to; none: a broadcast.
    std::optional<uint64_t> window;
};

// The command of `args` (after "dialer"); nothing, with `error` set, when they are not one.
std::optional<DialerCommand> parseDialerCommand(const std::vector<std::string>& args, std::string& error);

} // namespace dialer
