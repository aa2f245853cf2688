// `wince-ctl peer dialer ...`: posts the dialer's registered message from the channel's
// connection thread. Registered when the automation channel loads this library.
#include <windows.h>

#include <wince/automation.h>

#include "dialer_command.h"

namespace dialer {

namespace {

using wince::automation::JsonObject;
using wince::automation::Reply;

Reply answer(const std::vector<std::string>& args)
{
    std::string error;
    auto command = parseDialerCommand(args, error);
    if (!command)
        return Reply::failure(error);
    UINT message = RegisterWindowMessageW(u"WM_ZUROUTMSG_DIALERSTATE");
    if (!message)
        return Reply::failure("the message WM_ZUROUTMSG_DIALERSTATE cannot be registered");
    HWND target = command->window ? reinterpret_cast<HWND>(static_cast<uintptr_t>(*command->window)) : HWND_BROADCAST;
    BOOL posted = PostMessageW(target, message, static_cast<WPARAM>(command->event), static_cast<LPARAM>(command->lParam));
    Reply reply;
    reply.lines.push_back(JsonObject().add("posted", posted != FALSE).add("message", static_cast<int64_t>(message)).str());
    return reply;
}

const bool g_registered = (wince::automation::registerPeer("dialer", answer), true);

} // namespace

} // namespace dialer
