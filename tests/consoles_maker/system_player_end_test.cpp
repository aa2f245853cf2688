// How the simulated media players end, seen when the program exits: however a player
// ended (stopped through the channel, closed by its close box, started again after that,
// or still running when the program ends), its thread has ended, thread-exit handlers
// included, before the program's last exit handlers run, the leak check among them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <case_name.h>
#include <wait_until.h>

#include "sorvane_run.h"

namespace {

using sts::Json;
using sts::Sorvane;

const char* const kPlayerMediaPlayer = "Media Player";
const char* const kPlayerTcpmp = "TCPMP";

// One thing done to a player: "start", "stop", or "close" (a tap on its close box, after
// which the player ends on its own).
struct PlayerStep {
    const char* verb;
    const char* title;
};

struct PlayerEnd {
    const char* what;
    std::vector<PlayerStep> steps;
    std::map<std::string, bool> running; // `peer media list` before the program ends: running by title
};

void PrintTo(const PlayerEnd& c, std::ostream* os)
{
    *os << c.what;
}

// LeakSanitizer skips a thread still running at exit when an ended thread that nobody
// joined had its id before (long runs, where thread ids come round again), and reports
// what only that thread's thread-locals hold. use_tls=0 has it read no thread's
// thread-locals, so a short run shows what such a thread would leave behind.
sts::Device blindToThreadLocals()
{
    sts::Device device;
    device.captureStderr = true;
    const char* options = std::getenv("LSAN_OPTIONS");
    device.environment.push_back(std::string("LSAN_OPTIONS=") + (options ? options : "") + ":use_tls=0");
    return device;
}

class SorvanePlayerEnd : public ::testing::TestWithParam<PlayerEnd> {
protected:
    SorvanePlayerEnd() : m_app(blindToThreadLocals()) {}

    std::vector<Json> media(const std::vector<std::string>& args) const
    {
        wince::automation::Result result = m_app.ctl().peer("media", args);
        EXPECT_TRUE(result.ok) << "peer media " << args.at(0) << ": " << result.error;
        return result.lines;
    }

    std::map<std::string, bool> runningByTitle() const
    {
        std::map<std::string, bool> running;
        for (const auto& line : media({ "list" }))
            running[line["title"].asString()] = line["running"].asBool();
        return running;
    }

    Sorvane m_app;
};

TEST_P(SorvanePlayerEnd, NoPlayerThreadOutlivesTheProgramsExit)
{
    ASSERT_FALSE(m_app.waitForMainDialog().empty());
    std::map<std::string, std::string> windows; // by title
    for (const auto& step : GetParam().steps) {
        const std::string verb = step.verb, title = step.title;
        SCOPED_TRACE(verb + " " + title);
        if (verb == "start") {
            auto lines = media({ "start", title, "0", "0", "200", "120" });
            ASSERT_EQ(lines.size(), 1u);
            windows[title] = lines[0]["hwnd"].asString();
        } else if (verb == "stop") {
            media({ "stop", title });
        } else {
            m_app.close(windows.at(title));
            ASSERT_TRUE(waitUntil([&] { return !runningByTitle().at(title); }));
        }
    }
    EXPECT_EQ(runningByTitle(), GetParam().running);

    EXPECT_EQ(m_app.closeWithOk(), 0);
    const std::string errors = m_app.stderrText();
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(Cases, SorvanePlayerEnd,
    ::testing::Values(
        PlayerEnd { "StoppedThroughTheChannel", { { "start", kPlayerMediaPlayer }, { "stop", kPlayerMediaPlayer } },
            { { kPlayerMediaPlayer, false } } },
        PlayerEnd { "ClosedByItsCloseBox", { { "start", kPlayerMediaPlayer }, { "close", kPlayerMediaPlayer } },
            { { kPlayerMediaPlayer, false } } },
        PlayerEnd { "StoppedAfterItWasClosed",
            { { "start", kPlayerTcpmp }, { "close", kPlayerTcpmp }, { "stop", kPlayerTcpmp } }, { { kPlayerTcpmp, false } } },
        PlayerEnd { "RunningWhenTheProgramEnds", { { "start", kPlayerMediaPlayer }, { "start", kPlayerTcpmp } },
            { { kPlayerMediaPlayer, true }, { kPlayerTcpmp, true } } },
        PlayerEnd { "StartedAgainAfterItWasClosed",
            { { "start", kPlayerMediaPlayer }, { "close", kPlayerMediaPlayer }, { "start", kPlayerMediaPlayer } },
            { { kPlayerMediaPlayer, true } } },
        PlayerEnd { "StoppedBesideOneThatRuns",
            { { "start", kPlayerMediaPlayer }, { "start", kPlayerTcpmp }, { "stop", kPlayerMediaPlayer } },
            { { kPlayerMediaPlayer, false }, { kPlayerTcpmp, true } } }),
    [](const auto& info) { return caseName(info.param.what); });

} // namespace
