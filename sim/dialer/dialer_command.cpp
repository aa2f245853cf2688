// Reading the arguments of `peer dialer`.
#include "dialer_command.h"

#include <charconv>

namespace dialer {

namespace {

const char kUsage[] = "usage: peer dialer post EVENT LPARAM [WINDOW]";

// A bare "0x" does not count as hex; readLParam() then tries it as decimal and refuses it at the
// 'x'.
bool isHex(const std::string& text)
{
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// std::from_chars skips no blanks and accepts neither a plus sign nor a 0x prefix, so callers step
// over the prefix themselves.
template <typename T> std::optional<T> readWhole(const char* first, const char* last, int base)
{
    T value {};
    auto [end, error] = std::from_chars(first, last, value, base);
    // Refuses empty text, overflow such as 4294967296 for an event, and leftovers such as the 'a'
    // in "12a".
    if (first == last || error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

std::optional<uint32_t> readEvent(const std::string& text)
{
    return readWhole<uint32_t>(text.data(), text.data() + text.size(), 10);
}

// Decimal (with a sign) or 0x hex of the 64 bits.
std::optional<int64_t> readLParam(const std::string& text)
{
    if (isHex(text)) {
        auto bits = readWhole<uint64_t>(text.data() + 2, text.data() + text.size(), 16);
        if (!bits)
            return std::nullopt;
        // Hex gives the bit pattern, so 0xFFFFFFFFFFFFFFFF becomes -1.
        return static_cast<int64_t>(*bits);
    }
    return readWhole<int64_t>(text.data(), text.data() + text.size(), 10);
}

std::optional<uint64_t> readWindow(const std::string& text)
{
    if (!isHex(text))
        return std::nullopt;
    auto handle = readWhole<uint64_t>(text.data() + 2, text.data() + text.size(), 16);
    // Zero is refused, so a window that was given is never a null handle.
    if (!handle || *handle == 0)
        return std::nullopt;
    return handle;
}

} // namespace

std::optional<DialerCommand> parseDialerCommand(const std::vector<std::string>& args, std::string& error)
{
    // Set first so that a wrong count or verb returns the usage; later failures overwrite it and
    // success clears it.
    error = kUsage;
    if (args.size() < 3 || args.size() > 4 || args[0] != "post")
        return std::nullopt;
    DialerCommand command;
    auto event = readEvent(args[1]);
    if (!event) {
        error = "an event is a number from 0 to 4294967295";
        return std::nullopt;
    }
    auto lParam = readLParam(args[2]);
    if (!lParam) {
        error = "an lParam is a signed 64-bit number, decimal or 0x hex";
        return std::nullopt;
    }
    command.event = *event;
    command.lParam = *lParam;
    // With three arguments window stays empty, which answer() turns into a broadcast.
    if (args.size() == 4) {
        command.window = readWindow(args[3]);
        if (!command.window) {
            error = "a window is a handle written 0x...";
            return std::nullopt;
        }
    }
    error.clear();
    return command;
}

} // namespace dialer
