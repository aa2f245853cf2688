// The key forwarder in the real program: pass-through keys that the library hands to
// Sorvane after BlueInit reach the simulated media players running beside it ("Media
// Player" first, else "TCPMP", else a registered broadcast that a player with any other
// title sees), read back from what each player recorded.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "page_helpers.h"

namespace {

using sts::Json;
using sts::Sorvane;

constexpr int kPlay = 0x44;
constexpr int kStop = 0x45; // a key the forwarder does not know
constexpr int kPause = 0x46;
constexpr int kForward = 0x4B;
constexpr int kBackward = 0x4C;

const char* const kMediaPlayer = "Media Player";
const char* const kTcpmp = "TCPMP";
// Any other program's window: it sees only broadcasts.
const char* const kListener = "Listener";

struct Player {
    const char* title;
    std::vector<std::string> geometry; // empty: the whole screen
};

using Received = std::map<std::string, std::vector<std::string>>; // by player title

struct Key {
    int operation;
    int state;
    Received received; // the players left out received nothing
};

struct Players {
    const char* what;
    std::vector<Player> running;
    std::vector<Key> keys;
};

void PrintTo(const Players& c, std::ostream* os)
{
    *os << c.what;
}

// One received message as the case tables write it.
std::string describe(const Json& message)
{
    std::string text = message["name"].isNull() ? std::to_string(message["message"].asInt()) : message["name"].asString();
    if (text == "WM_COMMAND")
        text += " " + std::to_string(message["id"].asInt()) + " lParam=" + std::to_string(message["lParam"].asInt());
    else if (text == "WM_LBUTTONDOWN" || text == "WM_LBUTTONUP")
        text += " " + std::to_string(message["x"].asInt()) + "," + std::to_string(message["y"].asInt())
                + " wParam=" + std::to_string(message["wParam"].asInt());
    else if (message["registered"].asBool())
        text += " wParam=" + std::to_string(message["wParam"].asInt()) + " lParam=" + std::to_string(message["lParam"].asInt());
    if (!message["posted"].asBool())
        text += " (sent)";
    return text;
}

class SorvaneKeyForwarder : public ::testing::TestWithParam<Players> {
protected:
    std::vector<Json> media(const std::vector<std::string>& args) const
    {
        wince::automation::Result result = m_app.ctl().peer("media", args);
        EXPECT_TRUE(result.ok) << "peer media " << args.at(0) << ": " << result.error;
        return result.lines;
    }

    Sorvane m_app;
};

TEST_P(SorvaneKeyForwarder, KeysReachTheFirstPlayerThatRuns)
{
    sts::start(m_app);
    for (const auto& player : GetParam().running) {
        std::vector<std::string> start { "start", player.title };
        start.insert(start.end(), player.geometry.begin(), player.geometry.end());
        ASSERT_EQ(media(start).size(), 1u) << player.title;
    }
    m_app.idle();
    for (const auto& player : GetParam().running)
        media({ "clear", player.title });

    for (const auto& key : GetParam().keys) {
        SCOPED_TRACE("operation " + std::to_string(key.operation) + " state " + std::to_string(key.state));
        EXPECT_EQ(m_app.sim("fire passthrough " + std::to_string(key.operation) + " " + std::to_string(key.state) + " wait"),
                  "ok returned 1");
        m_app.idle(); // every player has taken what was posted to it
        for (const auto& player : GetParam().running) {
            const std::string title = player.title;
            std::vector<std::string> got;
            for (const auto& message : media({ "messages", title }))
                got.push_back(describe(message));
            auto expected = key.received.find(title);
            EXPECT_EQ(got, expected == key.received.end() ? std::vector<std::string> {} : expected->second) << title;
            media({ "clear", title });
        }
    }
    EXPECT_TRUE(m_app.boxes().empty());
    EXPECT_EQ(m_app.closeWithOk(), 0);
}

// A key with state 0 (released), and a key the forwarder does not know, reach no window.
std::vector<Key> withIgnoredKeys(std::vector<Key> keys)
{
    for (int operation : { kPlay, kPause, kForward, kBackward })
        keys.push_back({ operation, 0, {} });
    keys.push_back({ kStop, 1, {} });
    return keys;
}

Received clickAt(const char* title, int x, int y)
{
    std::string point = " " + std::to_string(x) + "," + std::to_string(y) + " wParam=0";
    return { { title, { "WM_LBUTTONDOWN" + point, "WM_LBUTTONUP" + point } } };
}

INSTANTIATE_TEST_SUITE_P(Cases, SorvaneKeyForwarder,
    ::testing::Values(
        // The 320 x 200 player: next track at 55 + 126, previous at 55 + 60, 12 above the bottom.
        Players { "MediaPlayerBeforeTcpmp",
            { { kMediaPlayer, { "0", "0", "320", "200" } }, { kTcpmp, {} }, { kListener, {} } },
            withIgnoredKeys({
                { kPlay, 1, { { kMediaPlayer, { "WM_COMMAND 40021 lParam=0" } } } },
                { kPause, 1, { { kMediaPlayer, { "WM_COMMAND 40022 lParam=0" } } } },
                { kForward, 1, clickAt(kMediaPlayer, 181, 188) },
                { kBackward, 1, clickAt(kMediaPlayer, 115, 188) },
                { kPlay, 2, { { kMediaPlayer, { "WM_COMMAND 40021 lParam=0" } } } }, // any nonzero state
            }) },
        // Client coordinates whatever the window's place; an odd width rounds the half down.
        Players { "MediaPlayerAwayFromTheCorner",
            { { kMediaPlayer, { "40", "30", "401", "271" } }, { kListener, {} } },
            withIgnoredKeys({
                { kForward, 1, clickAt(kMediaPlayer, 75 + 126, 229) },
                { kBackward, 1, clickAt(kMediaPlayer, 75 + 60, 229) },
            }) },
        // A bar wider than the player: the half is negative and the click lies left of it.
        Players { "MediaPlayerNarrowerThanItsBar",
            { { kMediaPlayer, { "0", "0", "100", "50" } } },
            { { kForward, 1, clickAt(kMediaPlayer, -55 + 126, 38) },
              { kBackward, 1, clickAt(kMediaPlayer, -55 + 60, 38) } } },
        Players { "TcpmpAlone",
            { { kTcpmp, {} }, { kListener, {} } },
            withIgnoredKeys({
                { kPlay, 1, { { kTcpmp, { "WM_COMMAND 370 lParam=0" } } } },
                { kPause, 1, { { kTcpmp, { "WM_COMMAND 582 lParam=0" } } } },
                { kForward, 1, { { kTcpmp, { "WM_COMMAND 378 lParam=0" } } } },
                { kBackward, 1, { { kTcpmp, { "WM_COMMAND 379 lParam=0" } } } },
            }) },
        Players { "NoPlayer",
            { { kListener, {} } },
            withIgnoredKeys({
                { kPlay, 1, { { kListener, { "WM_ZURINMSG_AVRCPPLAY wParam=0 lParam=0" } } } },
                { kPause, 1, { { kListener, { "WM_ZURINMSG_AVRCPPAUSE wParam=0 lParam=0" } } } },
                { kForward, 1, { { kListener, { "WM_ZURINMSG_AVRCPNEXT wParam=0 lParam=0" } } } },
                { kBackward, 1, { { kListener, { "WM_ZURINMSG_AVRCPPRE wParam=0 lParam=0" } } } },
            }) }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
