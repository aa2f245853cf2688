// `wince-ctl peer media ...`: starts, moves, reads and stops the simulated media players
// of the program's process. Registered when the automation channel loads this library.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include <wince/automation.h>
#include <wince/codepage.h>
#include <wince/user/platform.h>

#include "media_player.h"

namespace media {

namespace {

using wince::automation::JsonObject;
using wince::automation::JsonValue;
using wince::automation::Reply;

struct Players {
    std::mutex lock; // held for a whole command, so commands on one player do not interleave
    std::map<std::u16string, std::shared_ptr<MediaPlayer>> byTitle;
};
Players& players()
{
    // Never destroyed: a command may still come while the process exits.
    static Players* p = new Players;
    return *p;
}

// At exit every player is stopped and its thread joined, so that none still runs when the
// exit handlers registered before this library's load (the leak check's among them) run.
void endPlayers()
{
    Players& all = players();
    std::lock_guard guard(all.lock);
    for (auto& [title, player] : all.byTitle)
        player->stop();
}

std::string handleText(HWND hwnd)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
    return text;
}

const char* messageName(UINT message)
{
    switch (message) {
    case WM_COMMAND: return "WM_COMMAND";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_NCDESTROY: return "WM_NCDESTROY";
    case WM_SIZE: return "WM_SIZE";
    case WM_TIMER: return "WM_TIMER";
    case WM_SYSCOMMAND: return "WM_SYSCOMMAND";
    }
    return nullptr;
}

std::string messageLine(const ReceivedMessage& m)
{
    JsonObject line;
    line.add("message", static_cast<int64_t>(m.message));
    std::u16string registered = wince::user::registeredMessageName(m.message);
    if (!registered.empty())
        line.add("name", wince::toUtf8(registered));
    else if (const char* name = messageName(m.message))
        line.add("name", name);
    else
        line.addNull("name");
    line.add("registered", !registered.empty());
    line.add("wParam", static_cast<uint64_t>(m.wParam));
    line.add("lParam", static_cast<int64_t>(m.lParam));
    line.add("posted", m.posted);
    if (m.message == WM_COMMAND) {
        line.add("id", static_cast<int64_t>(LOWORD(m.wParam)));
        line.add("code", static_cast<int64_t>(HIWORD(m.wParam)));
    } else if (m.message >= WM_MOUSEMOVE && m.message <= WM_LBUTTONDBLCLK) {
        line.add("x", static_cast<int64_t>(GET_X_LPARAM(m.lParam)));
        line.add("y", static_cast<int64_t>(GET_Y_LPARAM(m.lParam)));
    }
    return line.str();
}

JsonValue rectValue(const RECT& r)
{
    JsonValue value = JsonValue::array();
    for (LONG edge : { r.left, r.top, r.right, r.bottom })
        value.push_back(edge);
    return value;
}

std::string playerLine(const MediaPlayer& player)
{
    JsonObject line;
    line.add("title", wince::toUtf8(player.title()));
    line.add("hwnd", handleText(player.hwnd()));
    line.add("thread", static_cast<int64_t>(player.thread()));
    bool running = player.running();
    line.add("running", running);
    RECT window {}, client {};
    if (running && GetWindowRect(player.hwnd(), &window) && GetClientRect(player.hwnd(), &client)) {
        line.addValue("window", rectValue(window));
        line.addValue("client", rectValue(client));
    } else {
        line.addNull("window");
        line.addNull("client");
    }
    return line.str();
}

Reply answer(const std::vector<std::string>& args)
{
    std::string error;
    auto command = parseMediaCommand(args, error);
    if (!command)
        return Reply::failure(error);
    Players& all = players();
    std::lock_guard guard(all.lock);
    Reply reply;
    if (command->kind == MediaCommand::Kind::List) {
        for (const auto& [title, player] : all.byTitle)
            reply.lines.push_back(playerLine(*player));
        return reply;
    }
    auto it = all.byTitle.find(command->title);
    if (command->kind == MediaCommand::Kind::Start) {
        if (it != all.byTitle.end() && it->second->running())
            return Reply::failure("a player titled '" + args[1] + "' runs already");
        auto player = MediaPlayer::start(command->title, command->geometry, error);
        if (!player)
            return Reply::failure(error);
        all.byTitle[command->title] = player; // a player that ended before is joined as it goes
        reply.lines.push_back(playerLine(*player));
        return reply;
    }
    if (it == all.byTitle.end())
        return Reply::failure("no player titled '" + args[1] + "'");
    MediaPlayer& player = *it->second;
    switch (command->kind) {
    case MediaCommand::Kind::Geometry:
        if (!player.move(*command->geometry))
            return Reply::failure("the player titled '" + args[1] + "' has ended");
        reply.lines.push_back(playerLine(player));
        break;
    case MediaCommand::Kind::Messages:
        for (const auto& m : player.messages())
            reply.lines.push_back(messageLine(m));
        break;
    case MediaCommand::Kind::Clear:
        player.clear();
        break;
    case MediaCommand::Kind::Stop:
        player.stop();
        break;
    default:
        break;
    }
    return reply;
}

const bool g_registered = (wince::automation::registerPeer("media", answer), std::atexit(endPlayers), true);

} // namespace

} // namespace media
