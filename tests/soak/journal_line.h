// One line of the simulated library's journal, as `peer kavren journal` gives it:
//   "12 0x1004 KAVREN_Connect(addr=06:05:04:03:02:01, service=1) = 0 [outputs]"
//   "13 0x1010 callback connect(connected=1, addr=06:05:04:03:02:01, code=1) -> 1"
// A call still running (held) has no result yet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soak {

struct JournalLine {
    unsigned long sequence = 0;
    long long thread = 0;
    bool callback = false;
    std::string name;      // "Connect" (without KAVREN_), or the callback's kind
    std::string arguments; // inside the parentheses
    bool finished = false; // a result follows the arguments
    std::string rest;      // the result and the outputs
};

// Null for a line of another form ("ok", a damaged line).
std::optional<JournalLine> parseJournalLine(std::string_view line);
// The device addresses written "addr=XX:XX:XX:XX:XX:XX" in a part of a line, outside
// quoted texts.
std::vector<std::string> addressesIn(std::string_view text);

} // namespace soak
