// Fuzzes the automation channel's readers with outside input: as bytes arriving in pieces
// that the line reader cuts into lines, as a command line the server splits into
// arguments, and as an answer line the client reads as JSON. The reader gives back the
// bytes as sent, refuses a line over its limit, and searches each byte once; arguments
// encoded again decode to themselves; whatever JSON reads can be walked and written again
// as JSON that reads; any bytes written as a JSON string read back as their valid UTF-8.
#include "protocol.h"

#include <wince/automation.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using wince::automation::Json;
using wince::automation::JsonValue;

void check(bool condition)
{
    if (!condition)
        abort();
}

// Reads every part of a value as the client's callers do.
void walk(const Json& value, int depth)
{
    check(value.isNull() + value.isBool() + value.isNumber() + value.isString() + value.isArray() + value.isObject()
          == 1);
    value.asBool();
    value.asNumber();
    value.asInt();
    check(value.isString() || value.asString().empty());
    if (depth > 64)
        return;
    for (size_t i = 0; i < value.size() && value.isArray(); ++i)
        walk(value[i], depth + 1);
    check(value[value.size()].isNull());
    if (value.isObject()) {
        walk(value["hwnd"], depth + 1);
        check(!value.has("\x01missing") && value["\x01missing"].isNull());
    }
}

// The bytes arrive in pieces whose sizes the first bytes choose, read by a reader with a
// small limit: each line is what was sent up to its newline, and no byte is searched twice.
void readInPieces(std::string_view text)
{
    if (text.size() < 2)
        return;
    const size_t limit = static_cast<uint8_t>(text[0]);
    const size_t piece = static_cast<uint8_t>(text[1]) % 16 + 1;
    const std::string_view sent = text.substr(2);
    wince::automation::protocol::LineReader reader(limit);
    size_t given = 0, taken = 0;
    std::string line;
    for (;;) {
        auto status = reader.next(line);
        if (status == wince::automation::protocol::LineReader::Status::more) {
            if (given == sent.size())
                break;
            const size_t size = std::min(piece, sent.size() - given);
            reader.append(sent.substr(given, size));
            given += size;
            continue;
        }
        const size_t end = sent.find('\n', taken);
        if (status == wince::automation::protocol::LineReader::Status::tooLong) {
            check((end == std::string_view::npos ? given : end) - taken > limit);
            check(line == sent.substr(taken, limit));
            break;
        }
        check(end != std::string_view::npos && line == sent.substr(taken, end - taken) && line.size() <= limit);
        taken = end + 1;
    }
    check(reader.scanned() <= given);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    readInPieces(text);

    // The server's side: the command line up to its newline.
    const std::string_view line = text.substr(0, text.find('\n'));
    const std::vector<std::string> args = wince::automation::protocol::decode(line);
    check(!args.empty());
    std::string encoded = wince::automation::protocol::encode(args);
    check(!encoded.empty() && encoded.back() == '\n');
    encoded.pop_back();
    check(encoded.find('\n') == std::string::npos);
    check(wince::automation::protocol::decode(encoded) == args);

    // The client's side: an answer line.
    walk(Json::parse(text), 0);
    JsonValue value = JsonValue::parse(text, nullptr, false);
    if (!value.is_discarded())
        check(!JsonValue::parse(wince::automation::jsonText(value), nullptr, false).is_discarded());

    // The writer: any bytes make a string that reads back.
    const Json back = Json::parse(wince::automation::jsonString(text));
    check(back.isString() && back.asString() == wince::automation::validUtf8(text));
    return 0;
}
