// Hands-free calls. In world mode the phone at the other end of the hands-free link
// answers like a phone; in scripted mode the calls only check their arguments and the
// link, and the events are the tests' to fire.
#include <algorithm>

#include "entry_points.h"
#include "handsfree.h"
#include "links.h"

namespace kavren {

namespace {

using Phase = CallState::Phase;

HandsFreeParameter textParameter(const std::string& text)
{
    HandsFreeParameter parameter;
    parameter.kind = HandsFreeParameter::Kind::Text;
    parameter.text = text;
    return parameter;
}

void event(State& state, UINT code, HandsFreeParameter parameter = {}, DWORD delayMs = 0)
{
    sim().deliver(kinds::handsFree, { .delayMs = delayMs, .tag = state.call.tag }, code, std::move(parameter));
}

// The call ends: hang-up, then the voice link when it ran here.
void hangUp(State& state)
{
    event(state, KAVREN_HFP_EV_HANGUP_IND);
    if (state.call.audioHere)
        event(state, VESKA_HFP_EV_AUDIO_CONN_RELEASED_IND);
    int tag = state.call.tag;
    state.call = CallState {};
    state.call.tag = tag;
}

void answered(State& state)
{
    state.call.phase = Phase::Talking;
    event(state, KAVREN_HFP_EV_TALKING_IND);
    if (!state.call.audioHere) {
        state.call.audioHere = true;
        event(state, KAVREN_HFP_EV_AUDIO_CONN_ESTABLISHED_IND);
    }
}

// Dials `number` (UTF-8) from an idle phone; with the lock held.
int dial(State& state, const std::string& number)
{
    if (!state.linked(Link::HandsFree))
        return KAVREN_NO_CONN;
    state.lastDialed = number;
    if (state.world.library.scripted)
        return KAVREN_SUCCESS;
    if (state.call.phase != Phase::Idle)
        return KAVREN_CALL_ALREADYEXIST;
    RemoteDevice* phone = state.device(*state.linked(Link::HandsFree));
    state.call = CallState {};
    state.call.tag = sim().newTag();
    state.call.phase = Phase::Dialing;
    state.call.number = number;
    event(state, KAVREN_HFP_EV_DIALING_IND);
    event(state, KAVREN_HFP_EV_NUMBER_A_IND, textParameter(number));
    bool answers = !phone || phone->answersCalls;
    int tag = state.call.tag;
    // The far end answers (or is busy) after a while, unless the call ended before.
    sim().thread(Channel::HandsFree).post(
        [tag, answers] {
            std::lock_guard guard(sim().lock());
            State& now = sim().state();
            if (now.call.tag != tag || now.call.phase != Phase::Dialing)
                return;
            if (answers)
                answered(now);
            else
                hangUp(now);
        },
        static_cast<DWORD>(state.world.timing.answerMs), tag);
    return KAVREN_SUCCESS;
}

// A call-control operation: in scripted mode it needs only the link.
template <typename F> int control(Call& call, F&& act)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (!state.linked(Link::HandsFree))
        return call.finish(KAVREN_NO_CONN);
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    return call.finish(act(state));
}

int setFlag(Call& call, bool State::*flag, bool value)
{
    std::lock_guard guard(sim().lock());
    sim().state().*flag = value;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

} // namespace

std::string ring(const std::string& number)
{
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (!state.linked(Link::HandsFree))
        return "error no hands-free link";
    if (state.call.phase == Phase::Talking && !state.call.waiting) {
        state.call.waiting = true;
        state.call.waitingNumber = number;
        event(state, KAVREN_HFP_EV_NEW_CALL_IND, textParameter(number));
        return "ok second call";
    }
    if (state.call.phase != Phase::Idle)
        return "error the phone is busy";
    state.call = CallState {};
    state.call.tag = sim().newTag();
    state.call.phase = Phase::Incoming;
    state.call.number = number;
    event(state, KAVREN_HFP_EV_INCOMING_IND);
    event(state, KAVREN_HFP_EV_NUMBER_A_IND, textParameter(number));
    if (state.autoAnswer) {
        int tag = state.call.tag;
        sim().thread(Channel::HandsFree).post(
            [tag] {
                std::lock_guard guard(sim().lock());
                State& now = sim().state();
                if (now.call.tag == tag && now.call.phase == Phase::Incoming)
                    answered(now);
            },
            static_cast<DWORD>(state.world.timing.answerMs), tag);
    }
    return "ok ringing";
}

namespace entry {

int HFAP_RegisterCallback(int reserved, KAVREN_HFAP_CALLBACK callback)
{
    Call call("HFAP_RegisterCallback", { arg::num("reserved", reserved), arg::callback("callback", callback) });
    std::lock_guard guard(sim().lock());
    sim().state().callbacks.handsFree = callback;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int RegisterMuteFunc(KAVREN_MUTE_CALLBACK callback)
{
    Call call("RegisterMuteFunc", { arg::callback("callback", callback) });
    std::lock_guard guard(sim().lock());
    sim().state().callbacks.mute = callback;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

// The number comes in the ANSI code page; `length` counts its bytes without a terminator.
// The journal shows what the caller handed in, up to the contract's limit.
int HFAP_Dial(const char* number, int length)
{
    size_t bytes = number && length > 0 ? std::min<size_t>(static_cast<size_t>(length), KAVREN_DIAL_MAX_BYTES) : 0;
    std::string handed = number ? readBytes(number, bytes) : std::string();
    Call call("HFAP_Dial", { arg::ansi("number", number, handed.size()), arg::num("length", length) });
    if (call.scripted())
        return call.finish(*call.scripted());
    if (!number || length <= 0 || length > KAVREN_DIAL_MAX_BYTES)
        return call.finish(KAVREN_PARAM_INVALID);
    std::string text = wince::toUtf8(fromAnsi(handed));
    if (text.empty())
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    return call.finish(dial(sim().state(), text));
}

int HFAP_LastNumRedial()
{
    Call call("HFAP_LastNumRedial", {});
    if (call.scripted())
        return call.finish(*call.scripted());
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (state.lastDialed.empty())
        return call.finish(KAVREN_ERROR);
    return call.finish(dial(state, state.lastDialed));
}

int HFAP_AnswerCall()
{
    Call call("HFAP_AnswerCall", {});
    return control(call, [](State& state) {
        if (state.call.phase != Phase::Incoming)
            return KAVREN_ERROR;
        answered(state);
        return KAVREN_SUCCESS;
    });
}

int HFAP_CancelCall()
{
    Call call("HFAP_CancelCall", {});
    return control(call, [](State& state) {
        if (state.call.phase == Phase::Idle)
            return KAVREN_ERROR;
        hangUp(state);
        return KAVREN_SUCCESS;
    });
}

int HFAP_TransmitDTMFCode(char code)
{
    Call call("HFAP_TransmitDTMFCode", { "code=" + quote(std::string(1, code)) });
    if (call.scripted())
        return call.finish(*call.scripted());
    bool valid = (code >= '0' && code <= '9') || code == '*' || code == '#' || (code >= 'A' && code <= 'D');
    if (!valid)
        return call.finish(KAVREN_PARAM_INVALID);
    return control(call, [](State& state) { return state.call.phase == Phase::Talking ? KAVREN_SUCCESS : KAVREN_ERROR; });
}

// 1 while the voice runs through this device, 0 while it stays on the phone.
int HFAP_GetAudioStatus()
{
    Call call("HFAP_GetAudioStatus", {});
    std::lock_guard guard(sim().lock());
    return call.finish(call.scripted().value_or(sim().state().call.audioHere ? 1 : 0));
}

int HFAP_Transfer()
{
    Call call("HFAP_Transfer", {});
    return control(call, [](State& state) {
        if (state.call.phase == Phase::Idle || state.call.audioHere)
            return KAVREN_ERROR;
        state.call.audioHere = true;
        event(state, KAVREN_HFP_EV_AUDIO_CONN_ESTABLISHED_IND);
        return KAVREN_SUCCESS;
    });
}

int HFAP_TransferBack()
{
    Call call("HFAP_TransferBack", {});
    return control(call, [](State& state) {
        if (!state.call.audioHere)
            return KAVREN_ERROR;
        state.call.audioHere = false;
        event(state, VESKA_HFP_EV_AUDIO_CONN_RELEASED_IND);
        return KAVREN_SUCCESS;
    });
}

int HFAP_MuteMic()
{
    Call call("HFAP_MuteMic", {});
    return control(call, [](State& state) {
        state.call.muted = true;
        return KAVREN_SUCCESS;
    });
}

int HFAP_UnmuteMic()
{
    Call call("HFAP_UnmuteMic", {});
    return control(call, [](State& state) {
        state.call.muted = false;
        return KAVREN_SUCCESS;
    });
}

int SetMicGainLevel(int level)
{
    Call call("SetMicGainLevel", { arg::num("level", level) });
    if (call.scripted())
        return call.finish(*call.scripted());
    if (level < 0 || level > 15)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    sim().state().micGain = level;
    return call.finish(KAVREN_SUCCESS);
}

// Three-way calling: the second call is waiting (or held) while the first one talks.
int HoldActiveToAnswerInComing()
{
    Call call("HoldActiveToAnswerInComing", {});
    return control(call, [](State& state) {
        if (state.call.phase != Phase::Talking || !state.call.waiting)
            return KAVREN_ERROR;
        std::swap(state.call.number, state.call.waitingNumber);
        event(state, KAVREN_HFP_EV_NEW_INCOMING_ACTIVE_IND);
        return KAVREN_SUCCESS;
    });
}

int ReleaseActiveToAnswerInComing()
{
    Call call("ReleaseActiveToAnswerInComing", {});
    return control(call, [](State& state) {
        if (state.call.phase != Phase::Talking || !state.call.waiting)
            return KAVREN_ERROR;
        state.call.number = state.call.waitingNumber;
        state.call.waiting = false;
        event(state, KAVREN_HFP_EV_NEW_INCOMING_ACTIVE_IND);
        return KAVREN_SUCCESS;
    });
}

int RejectInComingCall()
{
    Call call("RejectInComingCall", {});
    return control(call, [](State& state) {
        if (state.call.waiting) {
            state.call.waiting = false;
            event(state, KAVREN_HFP_EV_NEW_INCOMING_RELEASED_IND);
            return KAVREN_SUCCESS;
        }
        if (state.call.phase != Phase::Incoming)
            return KAVREN_ERROR;
        hangUp(state);
        return KAVREN_SUCCESS;
    });
}

int HoldInComingCall()
{
    Call call("HoldInComingCall", {});
    return control(call, [](State& state) {
        if (!state.call.waiting)
            return KAVREN_ERROR;
        event(state, KAVREN_HFP_EV_NEW_INCOMING_HELD_IND);
        return KAVREN_SUCCESS;
    });
}

int AcceptHoldInComingCall()
{
    Call call("AcceptHoldInComingCall", {});
    return control(call, [](State& state) {
        if (!state.call.waiting)
            return KAVREN_ERROR;
        std::swap(state.call.number, state.call.waitingNumber);
        event(state, KAVREN_HFP_EV_NEW_INCOMING_ACTIVE_IND);
        return KAVREN_SUCCESS;
    });
}

int RejectHoldInComingCall()
{
    Call call("RejectHoldInComingCall", {});
    return control(call, [](State& state) {
        if (!state.call.waiting)
            return KAVREN_ERROR;
        state.call.waiting = false;
        event(state, KAVREN_HFP_EV_NEW_INCOMING_RELEASED_IND);
        return KAVREN_SUCCESS;
    });
}

// The number of calls the phone holds.
int GetCurrentCalls()
{
    Call call("GetCurrentCalls", {});
    std::lock_guard guard(sim().lock());
    const CallState& c = sim().state().call;
    int calls = (c.phase == Phase::Idle ? 0 : 1) + (c.waiting ? 1 : 0);
    return call.finish(call.scripted().value_or(calls));
}

int AddHeldToConvertion()
{
    Call call("AddHeldToConvertion", {});
    return control(call, [](State& state) {
        if (state.call.phase != Phase::Talking || !state.call.waiting)
            return KAVREN_ERROR;
        state.call.waiting = false;
        return KAVREN_SUCCESS;
    });
}

int HoldPrivateIndex(int index)
{
    Call call("HoldPrivateIndex", { arg::num("index", index) });
    if (call.scripted())
        return call.finish(*call.scripted());
    if (index < 1 || index > 2)
        return call.finish(KAVREN_PARAM_INVALID);
    return control(call, [](State& state) { return state.call.phase == Phase::Talking ? KAVREN_SUCCESS : KAVREN_ERROR; });
}

int EnableAutoAnswer()
{
    Call call("EnableAutoAnswer", {});
    return setFlag(call, &State::autoAnswer, true);
}

int DisableAutoAnswer()
{
    Call call("DisableAutoAnswer", {});
    return setFlag(call, &State::autoAnswer, false);
}

int IsAutoAnswer()
{
    Call call("IsAutoAnswer", {});
    std::lock_guard guard(sim().lock());
    return call.finish(call.scripted().value_or(sim().state().autoAnswer ? 1 : 0));
}

int BindA2DPToHF()
{
    Call call("BindA2DPToHF", {});
    return setFlag(call, &State::audioBoundToHandsFree, true);
}

int UnbindA2DPFromHF()
{
    Call call("UnbindA2DPFromHF", {});
    return setFlag(call, &State::audioBoundToHandsFree, false);
}

int StartVoiceRecog()
{
    Call call("StartVoiceRecog", {});
    return control(call, [](State& state) {
        state.voiceRecognition = true;
        return KAVREN_SUCCESS;
    });
}

int StopVoiceRecog()
{
    Call call("StopVoiceRecog", {});
    return control(call, [](State& state) {
        if (!state.voiceRecognition)
            return KAVREN_ERROR;
        state.voiceRecognition = false;
        return KAVREN_SUCCESS;
    });
}

namespace {
int setVolume(Call& call, int volume, int State::*target)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    if (volume < 0 || volume > 15)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    sim().state().*target = volume;
    return call.finish(KAVREN_SUCCESS);
}
} // namespace

int SetPhoneSpkVol(int volume)
{
    Call call("SetPhoneSpkVol", { arg::num("volume", volume) });
    return setVolume(call, volume, &State::phoneSpeakerVolume);
}

int SetSpeakerVolume(int volume)
{
    Call call("SetSpeakerVolume", { arg::num("volume", volume) });
    return setVolume(call, volume, &State::speakerVolume);
}

int GetSpeakerVolume()
{
    Call call("GetSpeakerVolume", {});
    std::lock_guard guard(sim().lock());
    return call.finish(call.scripted().value_or(sim().state().speakerVolume));
}

int GetSignalBattch(BYTE* signal, BYTE* battery)
{
    Call call("GetSignalBattch", { arg::ptr("signal", signal), arg::ptr("battery", battery) });
    if (!signal || !battery)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    int result = KAVREN_SUCCESS;
    if (auto scripted = call.scriptedOutput()) {
        auto fields = recordFields(*scripted, 2);
        *signal = static_cast<BYTE>(parseNumber(fields[0]).value_or(0));
        *battery = static_cast<BYTE>(parseNumber(fields[1]).value_or(0));
    } else {
        std::lock_guard guard(sim().lock());
        State& state = sim().state();
        auto phoneAddress = state.linked(Link::HandsFree);
        RemoteDevice* phone = phoneAddress ? state.device(*phoneAddress) : nullptr;
        if (phone) {
            *signal = phone->signal;
            *battery = phone->battery;
        } else {
            result = KAVREN_NO_CONN;
        }
    }
    call.output("signal=" + std::to_string(*signal) + ", battery=" + std::to_string(*battery));
    return call.finish(call.scripted().value_or(result));
}

int GetCurrentPhoneID(BYTE* addr)
{
    Call call("GetCurrentPhoneID", { arg::ptr("addr", addr) });
    if (!addr)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::optional<Address> address;
    if (auto scripted = call.scriptedOutput()) {
        address = Address::parse(*scripted);
    } else {
        std::lock_guard guard(sim().lock());
        address = sim().state().linked(Link::HandsFree);
    }
    if (!address)
        return call.finish(call.scripted().value_or(KAVREN_NO_CONN));
    address->copyTo(addr);
    call.output("addr=" + address->text());
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

} // namespace entry
} // namespace kavren
