// `peer media ...`: the arguments a test gives to start, move, read and stop simulated
// media players, read as outside input.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace media {

struct Geometry {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct MediaCommand {
    enum class Kind { Start, Geometry, Messages, Clear, Stop, List };
    Kind kind = Kind::List;
    std::u16string title;           // every kind but List
    std::optional<Geometry> geometry; // Start (optional) and Geometry
};

// The command of `args` (after "media"); nothing, with `error` set, when they are not one.
std::optional<MediaCommand> parseMediaCommand(const std::vector<std::string>& args, std::string& error);

} // namespace media
