/*
 * Reads the driver's command line into SoakOptions. parseOptions() first sorts the arguments into
 * options and positional words, so options may stand anywhere, and then checks the console, the
 * time and the seed in that order. The first mistake ends it with a message in error and no
 * options. skipName() gives the spelling of a fault both for reading the line and for printing it
 * again.
 */
#include "soak_options.h"

#include <charconv>
#include <chrono>

namespace soak {

const char* const kUsage =
    "usage: console_soak vantorel|sorvane SECONDS [SEED] [--skip FAULT]... [--verbose]\n"
    "  FAULT: dialer-lparam, disabled-front, tap-close, unknown-address, world-wait\n";

namespace {
// parseOptions() looks a fault up in this list, so a new Skip has to be added here as well as in
// skipName(), or its name is refused as unknown.
const Skip kAllSkips[] = { Skip::DialerLParam, Skip::DisabledFront, Skip::TapClose, Skip::UnknownAddress, Skip::WorldWait };

// Accepts a number only if it fills the whole text. "45s" stops at the s, and "x1" or an empty
// text gives no number; a value too large for T is refused too, and so is a minus sign when T is
// unsigned.
template <typename T> std::optional<T> whole(const std::string& text)
{
    T value {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
} // namespace

const char* skipName(Skip skip)
{
    switch (skip) {
    case Skip::DialerLParam:
        return "dialer-lparam";
    case Skip::DisabledFront:
        return "disabled-front";
    case Skip::TapClose:
        return "tap-close";
    case Skip::UnknownAddress:
        return "unknown-address";
    case Skip::WorldWait:
        return "world-wait";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn about a new Skip without a name.
    return "?";
}

std::optional<SoakOptions> parseOptions(const std::vector<std::string>& args, std::string& error)
{
    SoakOptions options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--verbose") {
            options.verbose = true;
        } else if (args[i] == "--skip") {
            // Steps on to the fault's name, so the loop does not take it for a positional word. At
            // the end of the line there is none to read, which must be found out before args[i] is
            // used.
            if (++i == args.size()) {
                error = "--skip needs a fault";
                return std::nullopt;
            }
            bool known = false;
            for (Skip s : kAllSkips)
                if (args[i] == skipName(s)) {
                    options.skips.insert(s);
                    known = true;
                }
            if (!known) {
                error = "unknown fault to skip: " + args[i];
                return std::nullopt;
            }
        } else if (args[i].rfind("--", 0) == 0) {
            // Words with a single dash are not caught here: a time of "-5" becomes a positional
            // word and is refused below as not positive.
            error = "unknown option " + args[i];
            return std::nullopt;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() < 2 || positional.size() > 3) {
        error = "a console and a time are needed";
        return std::nullopt;
    }
    options.console = positional[0];
    // Checked here because main() uses the profile for this name without testing for null.
    if (options.console != "vantorel" && options.console != "sorvane") {
        error = "unknown console " + options.console;
        return std::nullopt;
    }
    auto seconds = whole<int>(positional[1]);
    if (!seconds || *seconds <= 0) {
        error = "the time is a positive number of seconds: " + positional[1];
        return std::nullopt;
    }
    options.seconds = *seconds;
    if (positional.size() == 3) {
        auto seed = whole<uint64_t>(positional[2]);
        if (!seed) {
            error = "the seed is a number: " + positional[2];
            return std::nullopt;
        }
        options.seed = *seed;
    } else {
        // No seed given: a new one, printed with the run.
        options.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000000ull;
    }
    return options;
}

} // namespace soak
