#include "simulator.h"

#include <algorithm>
#include <cstdlib>

#include <wince/debug.h>
#include <wince/device_root.h>

#include "entry_points.h"

namespace kavren {

short eventCode(Link link)
{
    switch (link) {
    case Link::HandsFree:
        return KAVREN_SVC_HF;
    case Link::Audio:
        return KAVREN_SVC_A2DP;
    case Link::DialUp:
        return KAVREN_SVC_DUN;
    case Link::FileTransfer:
        return KAVREN_SVC_FTP;
    case Link::SerialPort:
        return KAVREN_SVC_SPP;
    case Link::RemoteControl:
        return 0;
    }
    return 0;
}

const char* linkName(Link link)
{
    switch (link) {
    case Link::HandsFree:
        return "hf";
    case Link::Audio:
        return "a2dp";
    case Link::RemoteControl:
        return "avrcp";
    case Link::DialUp:
        return "dun";
    case Link::FileTransfer:
        return "ftp";
    case Link::SerialPort:
        return "spp";
    }
    return "?";
}

std::optional<Address> State::linked(Link link) const
{
    for (const auto& [address, l] : links)
        if (l == link)
            return address;
    return std::nullopt;
}

const std::vector<std::string>& entryPointNames()
{
#define KAVREN_NAME_OF(name, result, params) "KAVREN_" #name,
    static const std::vector<std::string> names = { KAVREN_ENTRY_POINTS(KAVREN_NAME_OF) };
#undef KAVREN_NAME_OF
    return names;
}

int entryPointIndex(const std::string& name)
{
    std::string full = name.rfind("KAVREN_", 0) == 0 ? name : "KAVREN_" + name;
    const auto& names = entryPointNames();
    auto it = std::find(names.begin(), names.end(), full);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Never destroyed: library threads may still run when the process ends.
Simulator& Simulator::instance()
{
    static Simulator* simulator = new Simulator;
    return *simulator;
}

Simulator::Simulator()
{
    reset();
}

LibraryThread& Simulator::thread(Channel channel)
{
    switch (channel) {
    case Channel::Stack:
        return m_stack;
    case Channel::HandsFree:
        return m_handsFree;
    case Channel::Pim:
        return m_pim;
    case Channel::Media:
        return m_media;
    case Channel::FileTransfer:
        return m_fileTransfer;
    }
    return m_stack;
}

std::vector<std::pair<std::string, DWORD>> Simulator::threadIds()
{
    std::vector<std::pair<std::string, DWORD>> ids;
    for (Channel channel : { Channel::Stack, Channel::HandsFree, Channel::Pim, Channel::Media, Channel::FileTransfer })
        ids.emplace_back(thread(channel).name(), thread(channel).id());
    return ids;
}

std::string Simulator::reset(const std::string& hostPath)
{
    std::string path = hostPath.empty() ? (wince::root::path() / "bluetooth.world").string() : hostPath;
    WorldLoad load = loadWorld(path);
    if (!load.unreadable.empty())
        wince::debug::append(u"KAVREN: " + wince::fromUtf8(path) + u": cannot be read (" + wince::fromUtf8(load.unreadable) + u"); the world is empty\r\n");
    for (const auto& problem : load.problems)
        wince::debug::append(u"KAVREN: " + wince::fromUtf8(path) + u": " + wince::fromUtf8(problem) + u"\r\n");
    // A callback running now may be waiting in a held call.
    m_holds.releaseAll();
    {
        std::unique_lock lock(m_lock);
        // A callback running now ends on the state it began on; one that resets from inside
        // itself goes on after the reset.
        DWORD self = GetCurrentThreadId();
        m_callbackReturned.wait(lock, [&] { return m_callbacksRunning.size() == m_callbacksRunning.count(self); });
        // Pending deliveries of the old state, and those a thread has taken up but not
        // made yet, must not reach anyone.
        for (Channel channel :
            { Channel::Stack, Channel::HandsFree, Channel::Pim, Channel::Media, Channel::FileTransfer })
            thread(channel).cancelAll();
        if (m_state.serialPeer)
            m_state.serialPeer->remove();
        m_state = State {};
        m_state.world = std::move(load.world);
        m_state.worldPath = path;
        m_state.worldProblems = load.problems;
        m_state.localName = m_state.world.adapter.name;
        m_state.pin = m_state.world.adapter.pin;
        m_state.defaultPath = m_state.world.adapter.downloadPath;
        for (int i = 0; i < KAVREN_ENTRY_POINT_COUNT; ++i)
            setHidden(i, false);
        for (const auto& name : m_state.world.library.hidden) {
            if (name == "all") {
                for (int i = 0; i < KAVREN_ENTRY_POINT_COUNT; ++i)
                    setHidden(i, true);
            } else if (int index = entryPointIndex(name); index >= 0) {
                setHidden(index, true);
            } else {
                wince::debug::append(u"KAVREN: the world hides an unknown entry point " + wince::fromUtf8(name) + u"\r\n");
            }
        }
    }
    m_script.clear("all", {});
    m_journal.clear();
    std::string report = load.found   ? "world " + path
        : load.unreadable.empty() ? "no world file at " + path + " (empty world)"
                                  : "world file " + path + " cannot be read (" + load.unreadable + ") (empty world)";
    if (!load.problems.empty())
        report += ", " + std::to_string(load.problems.size()) + " lines skipped";
    return report;
}

bool Simulator::scripted()
{
    std::lock_guard guard(m_lock);
    return m_state.world.library.scripted;
}

void Simulator::setScripted(bool on)
{
    std::lock_guard guard(m_lock);
    m_state.world.library.scripted = on;
}

bool Simulator::hidden(int index) const
{
    return entryHidden(index);
}

void Simulator::setHidden(int index, bool hide)
{
    hideEntry(index, hide);
}

int Simulator::newTag()
{
    return m_nextTag.fetch_add(1) + 1;
}

void Simulator::post(Channel channel, DWORD delayMs, int tag, std::function<void()> task)
{
    thread(channel).post(std::move(task), delayMs, tag);
}

// The virtual COM port of a serial link in world mode; the peer echoes what it receives.
void openSerialPort(State& state)
{
    if (state.serialPeer)
        return;
    std::u16string name = u"COM" + wince::fromUtf8(std::to_string(state.world.adapter.serialPort)) + u":";
    state.serialPeer = wince::system::createSerialPeer(name);
    if (!state.serialPeer) {
        wince::debug::append(u"KAVREN: the serial port " + name + u" is taken; the serial link has no port\r\n");
        return;
    }
    applySerialEcho(state);
}

void applySerialEcho(State& state)
{
    if (!state.serialPeer)
        return;
    if (!state.serialEcho) {
        state.serialPeer->onWrite(nullptr);
        return;
    }
    std::weak_ptr<wince::system::SerialPeer> peer = state.serialPeer;
    state.serialPeer->onWrite([peer](std::span<const BYTE> bytes) {
        if (auto echo = peer.lock())
            echo->feed(bytes);
    });
}

void journalControllerPacket(State& state, bool vendor, int vendorKind, const BYTE* bytes, size_t count)
{
    ControllerPacket packet { GetTickCount(), vendorKind, vendor, {} };
    if (bytes)
        packet.bytes.assign(bytes, bytes + count);
    state.controllerPackets.push_back(std::move(packet));
    if (state.controllerPackets.size() > State::kMaxControllerPackets)
        state.controllerPackets.pop_front();
}

namespace {
void closeSerialPort(State& state)
{
    if (state.serialPeer)
        state.serialPeer->remove();
    state.serialPeer.reset();
}
} // namespace

void Simulator::dropLinks(State& state)
{
    for (const auto& [address, link] : state.links)
        if (short code = eventCode(link))
            deliver(kinds::connect, {}, FALSE, address, code);
    state.links.clear();
    closeSerialPort(state);
    state.streaming = false;
    if (state.call.tag)
        thread(Channel::HandsFree).cancel(state.call.tag);
    state.call = CallState {};
}

void Simulator::raiseLink(State& state, const Address& address, Link link)
{
    state.links.insert({ address, link });
    DWORD delay = static_cast<DWORD>(state.world.timing.connectMs);
    if (short code = eventCode(link))
        deliver(kinds::connect, { .delayMs = delay }, TRUE, address, code);
    RemoteDevice* device = state.device(address);
    if (link == Link::HandsFree) {
        state.lastHandsFree = address;
        if (device) {
            // A phone reports its indicators as soon as the hands-free link is up.
            deliver(kinds::handsFree, { .delayMs = delay },
                device->network ? KAVREN_HFP_EV_NETWORK_AVAILABLE_IND : KAVREN_HFP_EV_NETWORK_UNAVAILABLE_IND,
                HandsFreeParameter {});
            deliver(kinds::handsFree, {}, KAVREN_HFP_EV_SIGNAL_IND,
                HandsFreeParameter { HandsFreeParameter::Kind::Byte, {}, device->signal, 0 });
            deliver(kinds::handsFree, {}, KAVREN_HFP_EV_BATTERY_IND,
                HandsFreeParameter { HandsFreeParameter::Kind::Byte, {}, device->battery, 0 });
            deliver(kinds::handsFree, {}, device->roaming ? KAVREN_HFP_EV_ROAMING_IND : KAVREN_HFP_EV_NO_ROAMING_IND,
                HandsFreeParameter {});
            deliver(kinds::phoneSupport, { .delayMs = delay }, device->offers(ServicePhoneBook) ? TRUE : FALSE);
        }
    }
    if (link == Link::RemoteControl || link == Link::Audio)
        state.lastAudio = address;
    if (link == Link::FileTransfer)
        state.remoteFolder.clear();
    if (link == Link::SerialPort)
        openSerialPort(state);
    // The remote-control connection brings the audio stream's connection with it.
    if (link == Link::RemoteControl && device && device->offers(ServiceAudio) && !state.connected(address, Link::Audio))
        raiseLink(state, address, Link::Audio);
}

void Simulator::endLink(State& state, const Address& address, Link link, DWORD delayMs)
{
    state.links.erase({ address, link });
    if (short code = eventCode(link))
        deliver(kinds::connect, { .delayMs = delayMs }, FALSE, address, code);
    if (link == Link::HandsFree) {
        if (state.call.tag)
            thread(Channel::HandsFree).cancel(state.call.tag);
        state.call = CallState {};
    }
    if (link == Link::Audio)
        state.streaming = false;
    if (link == Link::SerialPort && !state.linked(Link::SerialPort))
        closeSerialPort(state);
}

namespace arg {
std::string addr(const char* name, const BYTE* address)
{
    auto parsed = Address::from(address);
    return std::string(name) + "=" + (parsed ? parsed->text() : "null");
}
std::string num(const char* name, long long value)
{
    return std::string(name) + "=" + std::to_string(value);
}
std::string text(const char* name, const WCHAR* text, size_t limit)
{
    return std::string(name) + "=" + quoteWide(text, limit);
}
std::string ansi(const char* name, const char* bytes, size_t length)
{
    if (!bytes)
        return std::string(name) + "=null";
    return std::string(name) + "=" + quote(wince::toUtf8(fromAnsi(std::string_view(bytes, length))));
}
std::string ptr(const char* name, const void* pointer)
{
    return std::string(name) + (pointer ? "=buffer" : "=null");
}
std::string count(const char* name, const int* count)
{
    return std::string(name) + (count ? "=*" + std::to_string(*count) : "=null");
}
} // namespace arg

Call::Call(const char* entry, std::initializer_list<std::string> arguments)
    : m_entry(std::string("KAVREN_") + entry)
{
    std::string joined;
    for (const auto& argument : arguments)
        joined += (joined.empty() ? "" : ", ") + argument;
    m_sequence = sim().journal().open(false, m_entry, joined);
    sim().holds().pass(m_entry);
    m_scripted = sim().script().takeResult(m_entry);
}

std::optional<std::string> Call::scriptedOutput()
{
    return sim().script().takeOutput(m_entry);
}

bool Call::unterminated() const
{
    return sim().script().unterminated(m_entry);
}

void Call::output(const std::string& text)
{
    m_outputs += (m_outputs.empty() ? "" : ", ") + text;
}

int Call::finish(long long result)
{
    int value = static_cast<int>(result);
    sim().journal().close(m_sequence, std::to_string(value), m_outputs);
    return value;
}

std::vector<std::string> recordFields(const std::string& record, size_t fields)
{
    std::vector<std::string> out;
    std::string field;
    for (char c : record) {
        if (c == '|') {
            out.push_back(trim(field));
            field.clear();
        } else {
            field += c;
        }
    }
    out.push_back(trim(field));
    out.resize(std::max(fields, out.size()));
    return out;
}

} // namespace kavren
