// The words of the control commands that steer what stands behind the library: the
// serial peer of a serial-port link (`serial ...`), the timing and failure of transfers
// (`transfer ...`) and the controller's packet journal (`controller ...`). Parsed and
// checked before anything acts, so that a malformed command changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavren {

struct SerialCommand {
    enum class Kind { Open, State, Feed, Break, Error, Echo, Written, WaitBlocked };
    Kind kind = Kind::State;
    std::vector<std::vector<uint8_t>> arrivals; // feed: one per word, in order
    uint32_t errors = 0;                        // error: CE_* bits, not 0
    bool echo = false;                          // echo on|off
    size_t count = 0;                           // written / wait-blocked: what to wait for
    uint32_t timeoutMs = 0;                     // real milliseconds
};

struct TransferCommand {
    enum class Kind { Chunk, FailAfter, State };
    Kind kind = Kind::State;
    int chunkMs = 0;    // chunk: platform milliseconds per report (0 or more)
    int chunkBytes = 0; // chunk: bytes per report (1 or more)
    std::optional<unsigned long long> failAfter; // fail-after: bytes, or nothing for off
};

struct ControllerCommand {
    enum class Kind { Packets, Clear };
    Kind kind = Kind::Packets;
};

// `words` start with the verb ("serial", "transfer", "controller"); nothing with
// `error` set when they do not fit the usage.
std::optional<SerialCommand> parseSerialCommand(const std::vector<std::string>& words, std::string& error);
std::optional<TransferCommand> parseTransferCommand(const std::vector<std::string>& words, std::string& error);
std::optional<ControllerCommand> parseControllerCommand(const std::vector<std::string>& words, std::string& error);

// "0A1b" as bytes; nothing for an odd length or a character that is not a hex digit.
std::optional<std::vector<uint8_t>> parseHexBytes(const std::string& text);

} // namespace kavren
