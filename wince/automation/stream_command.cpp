// Reading the arguments of `system stream`.
#include "stream_command.h"

#include <charconv>

#include <wince/hex_digit.h>

namespace wince::automation {

namespace {

// parseStreamCommand puts this text in its error first, so a refusal that sets nothing more exact
// answers with it. A new verb has to be added here as well as to the branches there.
const char kUsage[] = "usage: system stream DEVICE feed HEX... | record WORD WORD... | end | fail [ERROR] | "
                      "replies [COUNT [TIMEOUT_MS]] | state | wait-blocked [COUNT [TIMEOUT_MS]]";

// A 32-bit number, decimal or 0x hex, the whole text.
std::optional<uint32_t> readNumber(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    int base = 10;
    // from_chars takes no 0x prefix, so it is stepped over here. A bare "0x" stays decimal and is
    // refused because parsing stops at the x. A leading zero does not mean octal: "010" is ten.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    uint32_t value = 0;
    auto [stop, error] = std::from_chars(begin, end, value, base);
    // Refuses an empty text, a sign, a value above 0xFFFFFFFF and trailing characters, as in
    // "12ab", where parsing stops short of the end.
    if (begin == end || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A transfer in hex: pairs of digits, at least one byte.
std::optional<std::vector<uint8_t>> readHex(const std::string& text)
{
    // The even length also guarantees that text[i + 1] below is a digit of the same pair.
    if (text.empty() || text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = wince::hexDigit(text[i]), low = wince::hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "a7", high is 10 and low is 7, giving 10 << 4 | 7 = 0xA7.
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return bytes;
}

// Appends the word least significant byte first, the order in which replyLine puts words together:
// 0x00000102 becomes 02 01 00 00.
void putWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

// "QDX4:": three letters, a digit and a colon.
bool isDeviceName(const std::string& text)
{
    // Plain ASCII ranges do not depend on the locale, and they let parseStreamCommand widen the
    // name character by character without loss.
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return text.size() == 5 && letter(text[0]) && letter(text[1]) && letter(text[2]) && text[3] >= '0' && text[3] <= '9'
        && text[4] == ':';
}

// The optional COUNT and TIMEOUT_MS from args[2] on.
bool readWait(const std::vector<std::string>& args, StreamCommand& command)
{
    // args[0] and args[1] are the device and the verb. A value that is not given leaves the
    // command's field alone, so the caller sets its default count before calling.
    if (args.size() > 4)
        return false;
    if (args.size() > 2) {
        auto count = readNumber(args[2]);
        if (!count)
            return false;
        command.count = *count;
    }
    if (args.size() > 3) {
        auto timeout = readNumber(args[3]);
        if (!timeout)
            return false;
        command.timeoutMs = *timeout;
    }
    return true;
}

} // namespace

std::optional<StreamCommand> parseStreamCommand(const std::vector<std::string>& args, std::string& error)
{
    error = kUsage;
    if (args.size() < 2)
        return std::nullopt;
    if (!isDeviceName(args[0])) {
        error = "not a device name: " + args[0] + " (three letters, a digit and a colon, like QDX4:)";
        return std::nullopt;
    }
    StreamCommand command;
    command.device.assign(args[0].begin(), args[0].end());
    const std::string& verb = args[1];
    if (verb == "feed") {
        command.kind = StreamCommand::Kind::Feed;
        if (args.size() < 3)
            return std::nullopt;
        // Each argument stays a transfer of its own: "feed 0102 03" makes one of two bytes and one
        // of one byte. A single bad argument refuses the whole command, so no part of it is fed.
        for (size_t i = 2; i < args.size(); ++i) {
            auto bytes = readHex(args[i]);
            if (!bytes) {
                error = "not bytes in hex: " + args[i];
                return std::nullopt;
            }
            command.transfers.push_back(std::move(*bytes));
        }
    } else if (verb == "record") {
        command.kind = StreamCommand::Kind::Record;
        // The device and verb make two, so an even total means the words come in pairs, and four
        // is one record. "record 2 7" becomes the single transfer 02000000 07000000.
        if (args.size() < 4 || args.size() % 2 != 0)
            return std::nullopt;
        for (size_t i = 2; i < args.size(); i += 2) {
            auto first = readNumber(args[i]), second = readNumber(args[i + 1]);
            if (!first || !second) {
                error = "a record is two 32-bit numbers: " + args[i] + " " + args[i + 1];
                return std::nullopt;
            }
            std::vector<uint8_t> bytes;
            putWord(bytes, *first);
            putWord(bytes, *second);
            command.transfers.push_back(std::move(bytes));
        }
    } else if (verb == "end" || verb == "state") {
        command.kind = verb == "end" ? StreamCommand::Kind::End : StreamCommand::Kind::State;
        if (args.size() != 2)
            return std::nullopt;
    } else if (verb == "fail") {
        command.kind = StreamCommand::Kind::Fail;
        if (args.size() > 3)
            return std::nullopt;
        if (args.size() == 3) {
            auto code = readNumber(args[2]);
            // Zero is refused because it is the code for success. Without an argument the default
            // in StreamCommand stands.
            if (!code || *code == 0) {
                error = "an error code is a nonzero number: " + args[2];
                return std::nullopt;
            }
            command.error = *code;
        }
    } else if (verb == "replies" || verb == "wait-blocked") {
        command.kind = verb == "replies" ? StreamCommand::Kind::Replies : StreamCommand::Kind::WaitBlocked;
        // Set before readWait, which overwrites it only when COUNT is given: a plain
        // "wait-blocked" waits for one blocked read.
        command.count = verb == "replies" ? 0 : 1;
        if (!readWait(args, command))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Only a complete command gets here; the usage text set at the start must not outlive success.
    error.clear();
    return command;
}

// The reverse of readHex, high digit first; no bytes give an empty text.
std::string hexText(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

} // namespace wince::automation
