// AV remote control of the media device and the audio sink. In world mode playing starts
// the audio stream (connection event 6) and pausing or stopping ends it.
#include "entry_points.h"
#include "links.h"
#include "media.h"

namespace kavren {

namespace {

// A remote-control command; needs the remote-control link. `act` runs in world mode.
template <typename F> int command(Call& call, F&& act)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    auto address = state.linked(Link::RemoteControl);
    if (!address)
        return call.finish(KAVREN_NO_CONN);
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    return call.finish(act(state, *address));
}

int play(State& state, const Address& address)
{
    if (state.connected(address, Link::Audio) && !state.streaming) {
        state.streaming = true;
        sim().deliver(kinds::connect, {}, TRUE, address, KAVREN_SVC_A2DP_STREAM);
    }
    return KAVREN_SUCCESS;
}

int pause(State& state, const Address& address)
{
    if (state.streaming) {
        state.streaming = false;
        sim().deliver(kinds::connect, {}, FALSE, address, KAVREN_SVC_A2DP_STREAM);
    }
    return KAVREN_SUCCESS;
}

int volume(State& state, const Address& address, int step)
{
    if (RemoteDevice* device = state.device(address))
        device->volume = std::clamp(device->volume + step, 0, 15);
    return KAVREN_SUCCESS;
}

int flag(Call& call, bool State::*target, bool value)
{
    std::lock_guard guard(sim().lock());
    sim().state().*target = value;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

struct KeyName {
    const char* name;
    int operation;
};
const KeyName kKeys[] = { { "play", AVRCP_OP_PLAY }, { "stop", AVRCP_OP_STOP }, { "pause", AVRCP_OP_PAUSE },
    { "forward", AVRCP_OP_FORWARD }, { "next", AVRCP_OP_FORWARD }, { "backward", AVRCP_OP_BACKWARD },
    { "previous", AVRCP_OP_BACKWARD } };

} // namespace

std::string pressKey(const std::string& key)
{
    std::optional<long long> operation = parseNumber(key);
    for (const auto& k : kKeys)
        if (lower(key) == k.name)
            operation = k.operation;
    if (!operation || *operation < 0 || *operation > 0x7F)
        return "error unknown key " + key;
    std::lock_guard guard(sim().lock());
    if (!sim().state().linked(Link::RemoteControl))
        return "error no remote-control link";
    // A key press is a press and a release.
    sim().deliver(kinds::passThrough, {}, static_cast<int>(*operation), 1);
    sim().deliver(kinds::passThrough, {}, static_cast<int>(*operation), 0);
    return "ok pressed " + hex(static_cast<unsigned long long>(*operation), 2);
}

namespace entry {

int AVRCPPlay()
{
    Call call("AVRCPPlay", {});
    return command(call, play);
}

int AVRCPPause()
{
    Call call("AVRCPPause", {});
    return command(call, pause);
}

int AVRCPStop()
{
    Call call("AVRCPStop", {});
    return command(call, pause);
}

int AVRCPPlayLast()
{
    Call call("AVRCPPlayLast", {});
    return command(call, [](State&, const Address&) { return KAVREN_SUCCESS; });
}

int AVRCPPlayNext()
{
    Call call("AVRCPPlayNext", {});
    return command(call, [](State&, const Address&) { return KAVREN_SUCCESS; });
}

int AVRCPVolumeUP()
{
    Call call("AVRCPVolumeUP", {});
    return command(call, [](State& s, const Address& a) { return volume(s, a, 1); });
}

int AVRCPVolumeDown()
{
    Call call("AVRCPVolumeDown", {});
    return command(call, [](State& s, const Address& a) { return volume(s, a, -1); });
}

int AVRCPForcePlay()
{
    Call call("AVRCPForcePlay", {});
    return command(call, play);
}

int AVRCPForcePause()
{
    Call call("AVRCPForcePause", {});
    return command(call, pause);
}

int RegPassThrCmdCbk(KAVREN_PASSTHR_CALLBACK callback)
{
    Call call("RegPassThrCmdCbk", { arg::callback("callback", callback) });
    std::lock_guard guard(sim().lock());
    sim().state().callbacks.passThrough = callback;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int A2DP_SNK_EnablePlay()
{
    Call call("A2DP_SNK_EnablePlay", {});
    return flag(call, &State::sinkPlaying, true);
}

int A2DP_SNK_DisablePlay()
{
    Call call("A2DP_SNK_DisablePlay", {});
    return flag(call, &State::sinkPlaying, false);
}

int A2DP_SNK_GetDevVolume()
{
    Call call("A2DP_SNK_GetDevVolume", {});
    std::lock_guard guard(sim().lock());
    return call.finish(call.scripted().value_or(sim().state().sinkVolume));
}

int A2DP_SNK_SetDevVolume(int level)
{
    Call call("A2DP_SNK_SetDevVolume", { arg::num("volume", level) });
    if (call.scripted())
        return call.finish(*call.scripted());
    if (level < 0 || level > 15)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    sim().state().sinkVolume = level;
    return call.finish(KAVREN_SUCCESS);
}

int EnalbeA2DP()
{
    Call call("EnalbeA2DP", {});
    return flag(call, &State::audioEnabled, true);
}

int DisableA2DP()
{
    Call call("DisableA2DP", {});
    return flag(call, &State::audioEnabled, false);
}

int IsA2DPEnable()
{
    Call call("IsA2DPEnable", {});
    std::lock_guard guard(sim().lock());
    return call.finish(call.scripted().value_or(sim().state().audioEnabled ? 1 : 0));
}

} // namespace entry
} // namespace kavren
