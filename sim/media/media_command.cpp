// Reading the arguments of `peer media`.
#include "media_command.h"

#include <charconv>

#include <wince/codepage.h>

namespace media {

namespace {

const char kUsage[] = "usage: peer media start TITLE [LEFT TOP RIGHT BOTTOM] | geometry TITLE LEFT TOP RIGHT BOTTOM | "
                      "messages TITLE | clear TITLE | stop TITLE | list";

std::optional<int> readNumber(const std::string& text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < -32768 || value > 32767)
        return std::nullopt;
    return value;
}

// Four screen coordinates from args[2]; a rectangle with its right and bottom edges
// not left of or above its left and top ones.
std::optional<Geometry> readGeometry(const std::vector<std::string>& args)
{
    auto left = readNumber(args[2]), top = readNumber(args[3]), right = readNumber(args[4]), bottom = readNumber(args[5]);
    if (!left || !top || !right || !bottom || *right < *left || *bottom < *top)
        return std::nullopt;
    return Geometry { *left, *top, *right, *bottom };
}

} // namespace

std::optional<MediaCommand> parseMediaCommand(const std::vector<std::string>& args, std::string& error)
{
    error = kUsage;
    if (args.empty())
        return std::nullopt;
    MediaCommand command;
    const std::string& verb = args[0];
    if (verb == "list") {
        if (args.size() != 1)
            return std::nullopt;
        error.clear();
        return command;
    }
    if (args.size() < 2 || args[1].empty())
        return std::nullopt;
    bool replaced = false;
    if (!wince::codepage::toWide(CP_UTF8, args[1], command.title, &replaced) || replaced
        || command.title.find(u'\0') != std::u16string::npos) {
        error = "a title is text in UTF-8 without NUL";
        return std::nullopt;
    }
    if (verb == "start" || verb == "geometry") {
        command.kind = verb == "start" ? MediaCommand::Kind::Start : MediaCommand::Kind::Geometry;
        if (args.size() == 6) {
            command.geometry = readGeometry(args);
            if (!command.geometry) {
                error = "a geometry is LEFT TOP RIGHT BOTTOM, numbers from -32768 to 32767 with RIGHT >= LEFT and "
                        "BOTTOM >= TOP";
                return std::nullopt;
            }
        } else if (args.size() != 2 || command.kind == MediaCommand::Kind::Geometry) {
            return std::nullopt;
        }
    } else if (verb == "messages" || verb == "clear" || verb == "stop") {
        command.kind = verb == "messages" ? MediaCommand::Kind::Messages
            : verb == "clear"             ? MediaCommand::Kind::Clear
                                          : MediaCommand::Kind::Stop;
        if (args.size() != 2)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    error.clear();
    return command;
}

} // namespace media
