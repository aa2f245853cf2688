// `system stream DEVICE ...`: the arguments a test gives to drive a simulated stream
// device, read as outside input. Internal to the automation server (and its fuzz target).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wince::automation {

struct StreamCommand {
    enum class Kind { Feed, Record, End, Fail, Replies, State, WaitBlocked };
    Kind kind = Kind::State;
    std::u16string device;                      // "QDX4:"
    std::vector<std::vector<uint8_t>> transfers; // Feed and Record: one per transfer
    uint32_t error = 31;                         // Fail: ERROR_GEN_FAILURE unless given
    uint32_t count = 0;                          // Replies and WaitBlocked
    uint32_t timeoutMs = 10000;                  // Replies and WaitBlocked
};

// The command of `args` (after "stream"); nothing, with `error` set, when they are not one.
std::optional<StreamCommand> parseStreamCommand(const std::vector<std::string>& args, std::string& error);

// "0200000007000000": lower-case hex of the bytes.
std::string hexText(const std::vector<uint8_t>& bytes);

} // namespace wince::automation
