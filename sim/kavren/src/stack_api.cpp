// Starting and stopping the stack, the local adapter, discovery, pairing and connections.
#include <algorithm>

#include <wince/debug.h>

#include "entry_points.h"
#include "links.h"

namespace kavren {

std::optional<Link> linkForService(int service)
{
    switch (static_cast<WORD>(service)) {
    case KAVREN_SVC_HF:
    case 0x111E: // Handsfree
    case 0x111F: // Handsfree Audio Gateway
        return Link::HandsFree;
    case KAVREN_SVC_DUN:
    case 0x1103:
        return Link::DialUp;
    case KAVREN_SVC_FTP:
    case 0x1106:
        return Link::FileTransfer;
    case KAVREN_SVC_SPP:
    case 0x1101:
        return Link::SerialPort;
    case KAVREN_CLS_AUDIO_SOURCE:
    case 0x110B: // Audio Sink
    case 0x110D: // Advanced Audio Distribution
        return Link::Audio;
    case KAVREN_CLS_AVRCP_TG:
    case KAVREN_CLS_AVRCP_CT:
        return Link::RemoteControl;
    default:
        return std::nullopt;
    }
}

unsigned serviceBitFor(Link link)
{
    switch (link) {
    case Link::HandsFree:
        return ServiceHandsFree;
    case Link::Audio:
        return ServiceAudio;
    case Link::RemoteControl:
        return ServiceRemoteControl;
    case Link::DialUp:
        return ServiceDialUp;
    case Link::FileTransfer:
        return ServiceFileTransfer;
    case Link::SerialPort:
        return ServiceSerialPort;
    }
    return 0;
}

namespace {

int start(Call& call)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    std::lock_guard guard(sim().lock());
    sim().state().running = true;
    return call.finish(KAVREN_SUCCESS);
}

// Stops the stack: every link ends with its "down" event; registrations stay.
int stop(State& state)
{
    if (!state.running)
        return KAVREN_ERROR;
    sim().dropLinks(state);
    if (state.discoveryTag) {
        sim().thread(Channel::Stack).cancel(state.discoveryTag);
        state.discoveryTag = 0;
    }
    if (state.pimTag) {
        sim().thread(Channel::Pim).cancel(state.pimTag);
        state.pimTag = 0;
    }
    state.running = false;
    return KAVREN_SUCCESS;
}

int stopCall(Call& call)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    std::lock_guard guard(sim().lock());
    return call.finish(stop(sim().state()));
}

KAVREN_DEVICE_INFO deviceInfo(const Address& address, std::u16string_view name, bool unterminated)
{
    KAVREN_DEVICE_INFO info {};
    address.copyTo(info.addr);
    writeField(info.name, KAVREN_NAME_CHARS, name, unterminated);
    return info;
}

int discover(Call& call, KAVREN_DISCOVERY_CALLBACK callback)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    if (!callback)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (!state.running)
        return call.finish(KAVREN_ERROR);
    state.callbacks.discovery = callback;
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    // A new search replaces one still running.
    if (state.discoveryTag)
        sim().thread(Channel::Stack).cancel(state.discoveryTag);
    state.discoveryTag = sim().newTag();
    DWORD step = static_cast<DWORD>(state.world.timing.discoveryMs);
    DWORD delay = 0;
    for (const auto& device : state.world.devices) {
        if (!device.visible)
            continue;
        delay += step;
        sim().deliver(kinds::discovery, { .delayMs = delay, .tag = state.discoveryTag, .handedIn = callback }, FALSE,
            deviceInfo(device.address, device.name, call.unterminated()));
    }
    // The search is over once its last event is delivered.
    int tag = state.discoveryTag;
    auto over = [tag](State& s) {
        if (s.discoveryTag == tag)
            s.discoveryTag = 0;
    };
    sim().deliver(kinds::discovery, { .delayMs = delay + step, .tag = tag, .handedIn = callback, .before = over },
        TRUE, KAVREN_DEVICE_INFO {});
    return call.finish(KAVREN_SUCCESS);
}

} // namespace

namespace entry {

int LoadProfileDrvs()
{
    Call call("LoadProfileDrvs", {});
    std::lock_guard guard(sim().lock());
    sim().state().profileDrivers = true;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int UnLoadProfileDrvs()
{
    Call call("UnLoadProfileDrvs", {});
    std::lock_guard guard(sim().lock());
    sim().state().profileDrivers = false;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int GetZURMode()
{
    Call call("GetZURMode", {});
    std::lock_guard guard(sim().lock());
    return call.finish(call.scripted().value_or(sim().state().integrateMode));
}

int SetIntegrateTL(int mode)
{
    Call call("SetIntegrateTL", { arg::num("mode", mode) });
    if (call.scripted())
        return call.finish(*call.scripted());
    if (mode != 1 && mode != 2)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    sim().state().integrateMode = mode;
    return call.finish(KAVREN_SUCCESS);
}

int Init()
{
    Call call("Init", {});
    return start(call);
}

int InitEx(int mode)
{
    Call call("InitEx", { arg::num("mode", mode) });
    return start(call);
}

int StartBluetooth()
{
    Call call("StartBluetooth", {});
    return start(call);
}

int UnInit()
{
    Call call("UnInit", {});
    return stopCall(call);
}

// The radio was removed: the stack stops as on UnInit.
int BTDeviceUnplug()
{
    Call call("BTDeviceUnplug", {});
    return stopCall(call);
}

int Reset()
{
    Call call("Reset", {});
    if (call.scripted())
        return call.finish(*call.scripted());
    std::lock_guard guard(sim().lock());
    stop(sim().state());
    sim().state().running = true;
    return call.finish(KAVREN_SUCCESS);
}

int GetSofewareVersion(WCHAR* version)
{
    Call call("GetSofewareVersion", { arg::ptr("version", version) });
    if (!version)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::u16string text;
    if (auto scripted = call.scriptedOutput()) {
        text = wince::fromUtf8(*scripted);
    } else {
        std::lock_guard guard(sim().lock());
        text = sim().state().world.adapter.version;
    }
    writeField(version, KAVREN_VERSION_CHARS, text, call.unterminated());
    call.output("version=" + quote(wince::toUtf8(text)));
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int GetDefaultPinCode(char* pin, int* capacity)
{
    Call call("GetDefaultPinCode", { arg::ptr("pin", pin), arg::count("capacity", capacity) });
    if (!pin || !capacity || *capacity <= 0)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::string text;
    if (auto scripted = call.scriptedOutput()) {
        text = *scripted;
    } else {
        std::lock_guard guard(sim().lock());
        text = sim().state().pin;
    }
    size_t room = static_cast<size_t>(*capacity);
    writeBytes(pin, room, text, call.unterminated());
    *capacity = static_cast<int>(std::min(text.size(), room - 1));
    call.output("pin=" + quote(text));
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

// A Bluetooth PIN is 1 to 16 bytes; `size` is the caller's buffer, not the text length.
int SetDefaultPinCode(const char* pin, int size)
{
    std::string bytes = readBytes(pin, size > 0 ? static_cast<size_t>(size) : 0);
    Call call("SetDefaultPinCode", { pin ? "pin=" + quote(wince::toUtf8(fromAnsi(bytes))) : "pin=null", arg::num("size", size) });
    if (call.scripted())
        return call.finish(*call.scripted());
    if (!pin || size <= 0 || bytes.empty() || bytes.size() > 16)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    sim().state().pin = wince::toUtf8(fromAnsi(bytes));
    return call.finish(KAVREN_SUCCESS);
}

int GetLocalName(WCHAR* name, int chars)
{
    Call call("GetLocalName", { arg::ptr("name", name), arg::num("chars", chars) });
    if (!name || chars <= 0)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::u16string text;
    if (auto scripted = call.scriptedOutput()) {
        text = wince::fromUtf8(*scripted);
    } else {
        std::lock_guard guard(sim().lock());
        text = sim().state().localName;
    }
    writeField(name, static_cast<size_t>(chars), text, call.unterminated());
    call.output("name=" + quote(wince::toUtf8(text)));
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

// Names longer than the 63 characters a record holds are cut.
int SetLocalName(const WCHAR* name)
{
    Call call("SetLocalName", { arg::text("name", name, 248) });
    if (call.scripted())
        return call.finish(*call.scripted());
    std::u16string text = readText(name, 248);
    if (!name || text.empty())
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    sim().state().localName = text.substr(0, KAVREN_NAME_CHARS - 1);
    return call.finish(KAVREN_SUCCESS);
}

int GetLocalBTAddr(BYTE* addr)
{
    Call call("GetLocalBTAddr", { arg::ptr("addr", addr) });
    if (!addr)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    Address address;
    if (auto scripted = call.scriptedOutput(); scripted && Address::parse(*scripted)) {
        address = *Address::parse(*scripted);
    } else {
        std::lock_guard guard(sim().lock());
        address = sim().state().world.adapter.address;
    }
    address.copyTo(addr);
    call.output("addr=" + address.text());
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int DeviceDiscovery(KAVREN_DISCOVERY_CALLBACK callback)
{
    Call call("DeviceDiscovery", { arg::callback("callback", callback) });
    return discover(call, callback);
}

int DeviceDiscoveryEx(KAVREN_DISCOVERY_CALLBACK callback, int seconds)
{
    Call call("DeviceDiscoveryEx", { arg::callback("callback", callback), arg::num("seconds", seconds) });
    return discover(call, callback);
}

// A stopped search still ends with its "finished" report.
int StopDiscovery()
{
    Call call("StopDiscovery", {});
    if (call.scripted())
        return call.finish(*call.scripted());
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (!state.discoveryTag)
        return call.finish(KAVREN_ERROR);
    sim().thread(Channel::Stack).cancel(state.discoveryTag);
    sim().deliver(kinds::discovery, { .handedIn = state.callbacks.discovery }, TRUE, KAVREN_DEVICE_INFO {});
    state.discoveryTag = 0;
    return call.finish(KAVREN_SUCCESS);
}

int SetPairable(BOOL pairable)
{
    Call call("SetPairable", { arg::num("pairable", pairable) });
    std::lock_guard guard(sim().lock());
    sim().state().pairable = pairable != 0;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int PairDevice(const BYTE* addr)
{
    Call call("PairDevice", { arg::addr("addr", addr) });
    if (call.scripted())
        return call.finish(*call.scripted());
    auto address = Address::from(addr);
    if (!address)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (!state.running)
        return call.finish(KAVREN_ERROR);
    RemoteDevice* device = state.device(*address);
    if (device && device->paired)
        return call.finish(KAVREN_ALREADY_PAIRED);
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    // The outcome arrives later; a device out of range fails like a refused pairing.
    bool accepted = device && device->acceptsPairing;
    if (accepted)
        device->paired = true;
    sim().deliver(kinds::pair, { .delayMs = static_cast<DWORD>(state.world.timing.pairMs) }, accepted ? TRUE : FALSE, address);
    return call.finish(KAVREN_SUCCESS);
}

int IsPairDevice(const BYTE* addr)
{
    Call call("IsPairDevice", { arg::addr("addr", addr) });
    auto address = Address::from(addr);
    std::lock_guard guard(sim().lock());
    RemoteDevice* device = address ? sim().state().device(*address) : nullptr;
    return call.finish(call.scripted().value_or(device && device->paired ? 1 : 0));
}

namespace {
int forget(Call& call, const BYTE* addr)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    auto address = Address::from(addr);
    if (!address)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    RemoteDevice* device = sim().state().device(*address);
    if (!device || !device->paired)
        return call.finish(KAVREN_ERROR);
    device->paired = false;
    return call.finish(KAVREN_SUCCESS);
}
} // namespace

int UnPairDevice(const BYTE* addr)
{
    Call call("UnPairDevice", { arg::addr("addr", addr) });
    return forget(call, addr);
}

int DeleteShortCut(const BYTE* addr)
{
    Call call("DeleteShortCut", { arg::addr("addr", addr) });
    return forget(call, addr);
}

int GetRemoteName(const BYTE* addr, WCHAR* name)
{
    Call call("GetRemoteName", { arg::addr("addr", addr), arg::ptr("name", name) });
    auto address = Address::from(addr);
    if (!name)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::u16string text;
    int result = KAVREN_SUCCESS;
    if (auto scripted = call.scriptedOutput()) {
        text = wince::fromUtf8(*scripted);
    } else if (!address) {
        result = KAVREN_PARAM_INVALID;
    } else {
        std::lock_guard guard(sim().lock());
        RemoteDevice* device = sim().state().device(*address);
        if (device)
            text = device->name;
        else
            result = KAVREN_ERROR;
    }
    writeField(name, KAVREN_NAME_CHARS, text, call.unterminated());
    call.output("name=" + quote(wince::toUtf8(text)));
    return call.finish(call.scripted().value_or(result));
}

int GetRemoteServices(const BYTE* addr, KAVREN_SERVICE_INFO* services, int* count)
{
    Call call("GetRemoteServices", { arg::addr("addr", addr), arg::ptr("services", services), arg::count("count", count) });
    if (!count)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    bool unterminated = call.unterminated();
    auto make = [&](int serviceClass, std::u16string_view name) {
        KAVREN_SERVICE_INFO info {};
        info.serviceClass = static_cast<SHORT>(serviceClass);
        writeField(info.name, 80, name, unterminated);
        return info;
    };
    std::vector<KAVREN_SERVICE_INFO> records;
    int result = KAVREN_SUCCESS;
    auto address = Address::from(addr);
    if (auto scripted = sim().script().records(call.entry())) {
        for (const auto& record : *scripted) {
            auto fields = recordFields(record, 2);
            records.push_back(make(static_cast<int>(parseNumber(fields[0]).value_or(0)), wince::fromUtf8(fields[1])));
        }
    } else if (!address) {
        result = KAVREN_PARAM_INVALID;
    } else {
        std::lock_guard guard(sim().lock());
        State& state = sim().state();
        RemoteDevice* device = state.device(*address);
        if (!state.running || !device) {
            result = KAVREN_ERROR;
        } else {
            for (const auto& kind : serviceKinds())
                if (device->offers(kind.bit))
                    records.push_back(make(kind.serviceClass, kind.name));
        }
    }
    fillArray(call, records, services, count);
    return call.finish(call.scripted().value_or(result));
}

namespace {
int connect(Call& call, const BYTE* addr, short service)
{
    if (call.scripted())
        return call.finish(*call.scripted());
    auto address = Address::from(addr);
    auto link = linkForService(service);
    if (!address || !link)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (!state.running)
        return call.finish(KAVREN_ERROR);
    if (state.connected(*address, *link))
        return call.finish(KAVREN_ALREADY_CONNECTED);
    if (state.world.library.scripted)
        return call.finish(KAVREN_SUCCESS);
    RemoteDevice* device = state.device(*address);
    if (!device || !device->offers(serviceBitFor(*link)))
        return call.finish(KAVREN_ERROR);
    sim().raiseLink(state, *address, *link);
    return call.finish(KAVREN_SUCCESS);
}
} // namespace

int Connect(const BYTE* addr, short service)
{
    Call call("Connect", { arg::addr("addr", addr), arg::num("service", service) });
    return connect(call, addr, service);
}

int ConnectEx(const BYTE* addr, short service, int flags)
{
    Call call("ConnectEx", { arg::addr("addr", addr), arg::num("service", service), arg::num("flags", flags) });
    return connect(call, addr, service);
}

int Disconnect(const BYTE* addr, short service)
{
    Call call("Disconnect", { arg::addr("addr", addr), arg::num("service", service) });
    if (call.scripted())
        return call.finish(*call.scripted());
    auto address = Address::from(addr);
    auto link = linkForService(service);
    if (!address || !link)
        return call.finish(KAVREN_PARAM_INVALID);
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    if (!state.connected(*address, *link))
        return call.finish(KAVREN_NO_CONN);
    if (state.world.library.scripted) {
        state.links.erase({ *address, *link });
        return call.finish(KAVREN_SUCCESS);
    }
    sim().endLink(state, *address, *link, static_cast<DWORD>(state.world.timing.connectMs));
    return call.finish(KAVREN_SUCCESS);
}

int IsConnected(const BYTE* addr, short service)
{
    Call call("IsConnected", { arg::addr("addr", addr), arg::num("service", service) });
    auto address = Address::from(addr);
    auto link = linkForService(service);
    std::lock_guard guard(sim().lock());
    bool up = address && link && sim().state().connected(*address, *link);
    return call.finish(call.scripted().value_or(up ? 1 : 0));
}

int RegisterConnectCallback(KAVREN_CONNECT_CALLBACK callback)
{
    Call call("RegisterConnectCallback", { arg::callback("callback", callback) });
    std::lock_guard guard(sim().lock());
    sim().state().callbacks.connect = callback;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int RegisterPairCallback(KAVREN_PAIR_CALLBACK callback)
{
    Call call("RegisterPairCallback", { arg::callback("callback", callback) });
    std::lock_guard guard(sim().lock());
    sim().state().callbacks.pair = callback;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int GetAllShortCuts(KAVREN_DEVICE_INFO* devices, int* count)
{
    Call call("GetAllShortCuts", { arg::ptr("devices", devices), arg::count("count", count) });
    if (!count)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::vector<KAVREN_DEVICE_INFO> records;
    if (auto scripted = sim().script().records(call.entry())) {
        for (const auto& record : *scripted) {
            auto fields = recordFields(record, 2);
            records.push_back(
                deviceInfo(Address::parse(fields[0]).value_or(Address {}), wince::fromUtf8(fields[1]), call.unterminated()));
        }
    } else {
        std::lock_guard guard(sim().lock());
        for (const auto& device : sim().state().world.devices)
            if (device.paired)
                records.push_back(deviceInfo(device.address, device.name, call.unterminated()));
    }
    fillArray(call, records, devices, count);
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int GetModuleString(WCHAR* text, int chars)
{
    Call call("GetModuleString", { arg::ptr("text", text), arg::num("chars", chars) });
    if (!text || chars <= 0)
        return call.finish(call.scripted().value_or(KAVREN_PARAM_INVALID));
    std::u16string value;
    if (auto scripted = call.scriptedOutput()) {
        value = wince::fromUtf8(*scripted);
    } else {
        std::lock_guard guard(sim().lock());
        value = sim().state().world.adapter.version;
    }
    writeField(text, static_cast<size_t>(chars), value, call.unterminated());
    call.output("text=" + quote(wince::toUtf8(value)));
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int EnableAutoConnectHF()
{
    Call call("EnableAutoConnectHF", {});
    std::lock_guard guard(sim().lock());
    sim().state().autoConnectHandsFree = true;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int DisableAutoConnectHF()
{
    Call call("DisableAutoConnectHF", {});
    std::lock_guard guard(sim().lock());
    sim().state().autoConnectHandsFree = false;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int IsAutoConnectHF()
{
    Call call("IsAutoConnectHF", {});
    std::lock_guard guard(sim().lock());
    return call.finish(call.scripted().value_or(sim().state().autoConnectHandsFree ? 1 : 0));
}

int Set140PO(int value)
{
    Call call("Set140PO", { arg::num("value", value) });
    std::lock_guard guard(sim().lock());
    sim().state().option140 = value;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

int GetClientPort()
{
    Call call("GetClientPort", {});
    std::lock_guard guard(sim().lock());
    State& state = sim().state();
    int port = state.linked(Link::SerialPort) ? state.world.adapter.serialPort : 0;
    return call.finish(call.scripted().value_or(port));
}

int ExcuteCmd(const WCHAR* command)
{
    Call call("ExcuteCmd", { arg::text("command", command) });
    if (call.scripted())
        return call.finish(*call.scripted());
    if (!command)
        return call.finish(KAVREN_PARAM_INVALID);
    wince::debug::append(u"KAVREN: KAVREN_ExcuteCmd is not supported by the simulated stack\r\n");
    return call.finish(KAVREN_ERROR);
}

int RegistryWnd(HWND window)
{
    Call call("RegistryWnd", { "window=" + hex(reinterpret_cast<uintptr_t>(window)) });
    std::lock_guard guard(sim().lock());
    sim().state().registeredWindow = window;
    return call.finish(call.scripted().value_or(KAVREN_SUCCESS));
}

} // namespace entry
} // namespace kavren
