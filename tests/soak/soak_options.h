// The soak driver's command line:
//   console_soak vantorel|sorvane SECONDS [SEED] [--skip FAULT]... [--verbose]
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace soak {

// Known faults the driver can be told to step around while other faults are looked for.
// By default it checks everything.
enum class Skip {
    DialerLParam,   // "dialer-lparam": other programs' dialer posts carry lParam 0
    DisabledFront,  // "disabled-front": a disabled front window is noted, not failed; the
                    // driver goes on with the topmost enabled window
    TapClose,       // "tap-close": a window no tap closes is closed with the system close
                    // command, which a person could not use
    UnknownAddress, // "unknown-address": library calls with an address the world never
                    // gave are noted, not failed
    WorldWait,      // "world-wait": a program that does not answer while the world holds
                    // it up (held calls, scripted failures, slow transfers) gets the world
                    // to relent and is waited for once more
};

struct SoakOptions {
    std::string console;
    int seconds = 0;
    uint64_t seed = 0;
    std::set<Skip> skips;
    bool verbose = false;

    bool skipping(Skip s) const { return skips.count(s) != 0; }
};

// The options, or nothing with `error` set.
std::optional<SoakOptions> parseOptions(const std::vector<std::string>& args, std::string& error);
const char* skipName(Skip skip);
extern const char* const kUsage;

} // namespace soak
