// Parsing the serial, transfer and controller commands.
#include "device_command.h"

#include <charconv>

#include <wince/hex_digit.h>

namespace kavren {

namespace {

const char* const kSerialUsage = "serial open | state | feed HEX... | break | error BITS | echo on|off | "
                                 "written [COUNT [TIMEOUT_MS]] | wait-blocked [COUNT [TIMEOUT_MS]]";
const char* const kTransferUsage = "transfer chunk MS BYTES | fail-after BYTES|off | state";
const char* const kControllerUsage = "controller packets | clear";
constexpr unsigned long long kDefaultTimeoutMs = 10000;
constexpr unsigned long long kMaxTimeoutMs = 600000;

// A decimal or 0x-hex number no larger than `limit`.
std::optional<unsigned long long> number(const std::string& text, unsigned long long limit)
{
    int base = 10;
    size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    unsigned long long value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    auto [end, problem] = std::from_chars(first, last, value, base);
    if (first == last || problem != std::errc() || end != last || value > limit)
        return std::nullopt;
    return value;
}

template <typename T> std::optional<T> fail(std::string& error, const char* usage)
{
    error = usage;
    return std::nullopt;
}

// [COUNT [TIMEOUT_MS]] from words[2] on.
bool countAndTimeout(const std::vector<std::string>& words, size_t defaultCount, SerialCommand& command)
{
    if (words.size() > 4)
        return false;
    auto count = words.size() > 2 ? number(words[2], 1u << 20) : std::optional<unsigned long long>(defaultCount);
    auto timeout = words.size() > 3 ? number(words[3], kMaxTimeoutMs) : std::optional<unsigned long long>(kDefaultTimeoutMs);
    if (!count || !timeout)
        return false;
    command.count = static_cast<size_t>(*count);
    command.timeoutMs = static_cast<uint32_t>(*timeout);
    return true;
}

} // namespace

std::optional<std::vector<uint8_t>> parseHexBytes(const std::string& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t at = 0; at < text.size(); at += 2) {
        int high = wince::hexDigit(text[at]);
        int low = wince::hexDigit(text[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<SerialCommand> parseSerialCommand(const std::vector<std::string>& words, std::string& error)
{
    if (words.size() < 2)
        return fail<SerialCommand>(error, kSerialUsage);
    const std::string& what = words[1];
    SerialCommand command;
    if ((what == "open" || what == "state" || what == "break") && words.size() == 2) {
        command.kind = what == "open" ? SerialCommand::Kind::Open
            : what == "state"         ? SerialCommand::Kind::State
                                      : SerialCommand::Kind::Break;
        return command;
    }
    if (what == "feed" && words.size() >= 3) {
        command.kind = SerialCommand::Kind::Feed;
        for (size_t i = 2; i < words.size(); ++i) {
            auto bytes = parseHexBytes(words[i]);
            if (!bytes || bytes->empty())
                return fail<SerialCommand>(error, "serial feed HEX...: each word is one arrival of hex byte pairs");
            command.arrivals.push_back(std::move(*bytes));
        }
        return command;
    }
    if (what == "error" && words.size() == 3) {
        auto bits = number(words[2], 0xFFFFFFFFu);
        if (!bits || *bits == 0)
            return fail<SerialCommand>(error, "serial error BITS: CE_FRAME 8, CE_OVERRUN 2, CE_RXPARITY 4");
        command.kind = SerialCommand::Kind::Error;
        command.errors = static_cast<uint32_t>(*bits);
        return command;
    }
    if (what == "echo" && words.size() == 3 && (words[2] == "on" || words[2] == "off")) {
        command.kind = SerialCommand::Kind::Echo;
        command.echo = words[2] == "on";
        return command;
    }
    if (what == "written" && countAndTimeout(words, 0, command)) {
        command.kind = SerialCommand::Kind::Written;
        return command;
    }
    if (what == "wait-blocked" && countAndTimeout(words, 1, command)) {
        command.kind = SerialCommand::Kind::WaitBlocked;
        return command;
    }
    return fail<SerialCommand>(error, kSerialUsage);
}

std::optional<TransferCommand> parseTransferCommand(const std::vector<std::string>& words, std::string& error)
{
    TransferCommand command;
    if (words.size() == 2 && words[1] == "state")
        return command;
    if (words.size() == 4 && words[1] == "chunk") {
        auto ms = number(words[2], 60000);
        auto bytes = number(words[3], 1u << 24);
        if (!ms || !bytes || *bytes == 0)
            return fail<TransferCommand>(error, "transfer chunk MS BYTES: MS 0..60000, BYTES 1..16777216");
        command.kind = TransferCommand::Kind::Chunk;
        command.chunkMs = static_cast<int>(*ms);
        command.chunkBytes = static_cast<int>(*bytes);
        return command;
    }
    if (words.size() == 3 && words[1] == "fail-after") {
        command.kind = TransferCommand::Kind::FailAfter;
        if (words[2] == "off")
            return command;
        auto bytes = number(words[2], 0xFFFFFFFFull);
        if (!bytes)
            return fail<TransferCommand>(error, "transfer fail-after BYTES|off");
        command.failAfter = *bytes;
        return command;
    }
    return fail<TransferCommand>(error, kTransferUsage);
}

std::optional<ControllerCommand> parseControllerCommand(const std::vector<std::string>& words, std::string& error)
{
    ControllerCommand command;
    if (words.size() == 2 && words[1] == "packets")
        return command;
    if (words.size() == 2 && words[1] == "clear") {
        command.kind = ControllerCommand::Kind::Clear;
        return command;
    }
    return fail<ControllerCommand>(error, kControllerUsage);
}

} // namespace kavren
