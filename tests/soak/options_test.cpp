// The soak driver's command line.
#include <gtest/gtest.h>

#include "soak_options.h"

namespace {

using soak::Skip;

// A command line and the options expected from it. For a refused line the fields after valid are
// fillers, and seed counts only where the line gives one.
struct OptionsCase {
    const char* what;
    std::vector<std::string> args;
    bool valid;
    std::string console;
    int seconds;
    uint64_t seed;
    std::set<Skip> skips;
};

void PrintTo(const OptionsCase& c, std::ostream* os)
{
    *os << c.what;
}

class SoakOptionsRead : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(SoakOptionsRead, AcceptsOnlyAKnownConsoleATimeAndKnownFaults)
{
    const OptionsCase& c = GetParam();
    std::string error;
    std::optional<soak::SoakOptions> options = soak::parseOptions(c.args, error);
    // The parser's message is streamed along, so a valid line that was refused shows its reason.
    // Being an assertion, it also keeps the lines below from reading an empty optional.
    ASSERT_EQ(options.has_value(), c.valid) << error;
    if (!c.valid) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(options->console, c.console);
    EXPECT_EQ(options->seconds, c.seconds);
    // Without a seed the parser takes one from the clock, so the 0 in the NoSeed case must not be
    // compared. The size is tested first because args[2] exists only from three arguments on.
    if (c.args.size() > 2 && c.args[2].rfind("--", 0) != 0) {
        EXPECT_EQ(options->seed, c.seed);
    }
    EXPECT_EQ(options->skips, c.skips);
}

// Each what becomes part of a test name, so a new case needs its own, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Cases, SoakOptionsRead,
    ::testing::Values(OptionsCase { "ConsoleTimeSeed", { "vantorel", "45", "12345" }, true, "vantorel", 45, 12345, {} },
        OptionsCase { "NoSeed", { "sorvane", "10" }, true, "sorvane", 10, 0, {} },
        OptionsCase { "Skips", { "sorvane", "10", "7", "--skip", "tap-close", "--skip", "world-wait" }, true, "sorvane", 10, 7,
                      { Skip::TapClose, Skip::WorldWait } },
        OptionsCase { "UnknownConsole", { "orthelin", "10" }, false, "", 0, 0, {} },
        OptionsCase { "NoTime", { "vantorel" }, false, "", 0, 0, {} },
        OptionsCase { "ZeroTime", { "vantorel", "0" }, false, "", 0, 0, {} },
        OptionsCase { "BadSeed", { "vantorel", "10", "x1" }, false, "", 0, 0, {} },
        OptionsCase { "UnknownFault", { "vantorel", "10", "--skip", "everything" }, false, "", 0, 0, {} },
        OptionsCase { "SkipWithoutFault", { "vantorel", "10", "--skip" }, false, "", 0, 0, {} }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
