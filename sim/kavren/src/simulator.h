// The simulated Bluetooth stack: one instance per process, behind every entry point.
// World mode acts over the device root's world file like a live stack; scripted mode
// leaves every callback to the tests. State is guarded by one lock that is never held
// while a console's callback runs.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <wince/system.h>

#include "journal.h"
#include "library_thread.h"
#include "script.h"
#include "text.h"
#include "world.h"

namespace kavren {

// A connection of the stack to one service of a remote device.
enum class Link { HandsFree, Audio, RemoteControl, DialUp, FileTransfer, SerialPort };
// The connection-event code a link reports (0: it reports none).
short eventCode(Link link);
const char* linkName(Link link);

struct Callbacks {
    KAVREN_CONNECT_CALLBACK connect = nullptr;
    KAVREN_PAIR_CALLBACK pair = nullptr;
    KAVREN_HFAP_CALLBACK handsFree = nullptr;
    KAVREN_PIM_CALLBACK pim = nullptr;
    KAVREN_PASSTHR_CALLBACK passThrough = nullptr;
    KAVREN_FTP_STATUS_CALLBACK transferStatus = nullptr;
    KAVREN_FTP_RECEIVE_CALLBACK fileReceived = nullptr;
    KAVREN_MUTE_CALLBACK mute = nullptr;
    KAVREN_PHONE_SUPPORT_CALLBACK phoneSupport = nullptr;
    // The callbacks last passed as arguments, for scripted firing.
    KAVREN_DISCOVERY_CALLBACK discovery = nullptr;
    KAVREN_FTP_LIST_CALLBACK listing = nullptr;
};

struct CallState {
    enum class Phase { Idle, Dialing, Incoming, Talking };
    Phase phase = Phase::Idle;
    bool audioHere = false; // the voice runs through this device, not the phone
    bool muted = false;
    std::string number; // UTF-8
    bool waiting = false; // a second call is waiting or held
    std::string waitingNumber;
    int tag = 0; // pending events of the current call
};

struct TransferState {
    bool running = false;
    bool cancel = false;
};

struct State {
    World world;
    std::string worldPath;
    std::vector<std::string> worldProblems;

    bool running = false;
    int integrateMode = 0;
    bool profileDrivers = false;
    bool pairable = true;
    bool autoConnectHandsFree = false;
    int option140 = 0;
    bool autoAnswer = false;
    bool audioBoundToHandsFree = false;
    bool audioEnabled = true;
    bool sinkPlaying = false;
    bool streaming = false;
    bool voiceRecognition = false;
    int micGain = 0;
    int phoneSpeakerVolume = 8;
    int speakerVolume = 8;
    int sinkVolume = 8;
    HWND registeredWindow = nullptr;

    std::u16string localName;
    std::string pin;
    std::u16string defaultPath;

    std::set<std::pair<Address, Link>> links;
    std::optional<Address> lastHandsFree;
    std::optional<Address> lastAudio;
    Callbacks callbacks;
    CallState call;
    std::string lastDialed;
    int discoveryTag = 0; // nonzero while a discovery runs

    int pimTag = 0; // nonzero while a download runs
    std::optional<std::vector<Contact>> contacts; // set by a finished download
    std::optional<std::vector<CallLogEntry>> callLogs;
    std::optional<std::vector<PhoneBookEntry>> phoneBooks;
    std::optional<std::vector<std::array<std::u16string, KAVREN_OPP_FIELDS>>> oppContacts;

    std::vector<std::u16string> remoteFolder; // the file-transfer session's current folder
    TransferState transfer;

    std::map<int, std::vector<WORD>> persistentStore;
    int warmResets = 0;
    bool deviceUnderTest = false;
    int txFrequency = 0;

    std::deque<std::unique_ptr<char[]>> handsFreeParameters; // kept alive for late readers
    std::shared_ptr<wince::system::SerialPeer> serialPeer; // the far end of a world serial link

    bool connected(const Address& address, Link link) const { return links.count({ address, link }) != 0; }
    // The device a service's link goes to (the first such link).
    std::optional<Address> linked(Link link) const;
    RemoteDevice* device(const Address& address) { return world.find(address); }
};

// The parameter of a hands-free event as it will be handed to the callback.
struct HandsFreeParameter {
    enum class Kind { None, Text, Byte, Raw };
    Kind kind = Kind::None;
    std::string text; // UTF-8
    BYTE byte = 0;
    LPARAM raw = 0;
};

enum class Channel { Stack, HandsFree, Pim, Media, FileTransfer };

class Simulator {
public:
    static Simulator& instance();

    Journal& journal() { return m_journal; }
    Script& script() { return m_script; }
    std::mutex& lock() { return m_lock; }
    State& state() { return m_state; } // with lock() held
    LibraryThread& thread(Channel channel);
    std::vector<std::pair<std::string, DWORD>> threadIds();

    // Re-reads the device root's world file (or `hostPath`) and starts over: stack
    // stopped, no links, no registrations, no scripted values, empty journal.
    std::string reset(const std::string& hostPath = {});
    bool scripted();
    void setScripted(bool on);

    // Entry points hidden from GetProcAddress, by field number (0-based).
    bool hidden(int index) const;
    void setHidden(int index, bool hidden);

    // Deliveries: each runs the registered callback on a library thread after `delayMs`
    // platform milliseconds and journals it. The completion's outcome is the callback's
    // result, or "none" when nothing was registered.
    std::shared_ptr<Completion> connectEvent(BOOL connected, std::optional<Address> address, short code, DWORD delayMs);
    std::shared_ptr<Completion> pairEvent(BOOL succeeded, std::optional<Address> address, DWORD delayMs);
    std::shared_ptr<Completion> discoveryEvent(KAVREN_DISCOVERY_CALLBACK callback, BOOL finished,
        const KAVREN_DEVICE_INFO& info, DWORD delayMs, int tag);
    std::shared_ptr<Completion> handsFreeEvent(UINT event, HandsFreeParameter parameter, DWORD delayMs, int tag = 0);
    // `prepare` runs under the lock just before the status is delivered (a download's data
    // becomes readable as its status arrives).
    std::shared_ptr<Completion> pimEvent(int status, DWORD delayMs, int tag, std::function<void(State&)> prepare = {});
    std::shared_ptr<Completion> passThroughEvent(int operation, int state, DWORD delayMs);
    std::shared_ptr<Completion> transferStatusEvent(int first, int last, int reserved, int total, int chunk);
    std::shared_ptr<Completion> listingEvent(KAVREN_FTP_LIST_CALLBACK callback, const KAVREN_FTP_ITEM* item, DWORD delayMs);
    std::shared_ptr<Completion> fileReceivedEvent(std::u16string path);
    std::shared_ptr<Completion> muteEvent(BOOL mute);
    std::shared_ptr<Completion> phoneSupportEvent(BOOL supported, DWORD delayMs);

    // A fresh tag for a group of deliveries that may be cancelled together (never 0).
    int newTag();

    // Ends every link with its "down" event (stack stop).
    void dropLinks(State& state);
    // A new link of the world; reports it after the connect delay. With the lock held.
    void raiseLink(State& state, const Address& address, Link link);
    void endLink(State& state, const Address& address, Link link, DWORD delayMs);

private:
    Simulator();
    void post(Channel channel, DWORD delayMs, int tag, std::function<void()> task);

    std::mutex m_lock;
    State m_state;
    Journal m_journal;
    Script m_script;
    LibraryThread m_stack { "stack" };
    LibraryThread m_handsFree { "hands-free" };
    LibraryThread m_pim { "pim" };
    LibraryThread m_media { "media" };
    LibraryThread m_fileTransfer { "file-transfer" };
    std::atomic<int> m_nextTag { 0 };
};

inline Simulator& sim()
{
    return Simulator::instance();
}

// Decoded arguments for the journal.
namespace arg {
std::string addr(const char* name, const BYTE* address);
std::string num(const char* name, long long value);
std::string text(const char* name, const WCHAR* text, size_t limit = 1024);
std::string ansi(const char* name, const char* bytes, size_t length);
std::string ptr(const char* name, const void* pointer);
std::string count(const char* name, const int* count);
template <typename F> std::string callback(const char* name, F function)
{
    return std::string(name) + (function ? "=set" : "=null");
}
} // namespace arg

// One call of an entry point: journaled when it starts, closed with its result; takes
// the scripted result (if any) once.
class Call {
public:
    Call(const char* entry, std::initializer_list<std::string> arguments);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // "KAVREN_Connect"
    const std::string& entry() const { return m_entry; }
    std::optional<long long> scripted() const { return m_scripted; }
    // A scripted output value for this call, if one is set.
    std::optional<std::string> scriptedOutput();
    bool unterminated() const;
    void output(const std::string& text);
    int finish(long long result);

private:
    std::string m_entry;
    unsigned long m_sequence;
    std::optional<long long> m_scripted;
    std::string m_outputs;
};

// The two-call array fetch, with the count switches applied. `records` are complete
// record images; returns the number written.
template <typename Record> int fillArray(Call& call, const std::vector<Record>& records, Record* buffer, int* count)
{
    auto counts = sim().script().countSwitch(call.entry());
    long long available = static_cast<long long>(records.size());
    if (!buffer) {
        long long reported = counts && counts->forced ? counts->count : available;
        *count = static_cast<int>(reported);
        call.output("count=" + std::to_string(*count));
        return 0;
    }
    long long capacity = *count > 0 ? *count : 0;
    if (counts && counts->delta)
        available = std::max(0LL, available + counts->delta);
    long long written = std::min(capacity, available);
    for (long long i = 0; i < written; ++i)
        buffer[i] = i < static_cast<long long>(records.size()) ? records[static_cast<size_t>(i)] : Record {};
    if (counts && counts->forced)
        *count = static_cast<int>(counts->count);
    else if (counts && counts->delta)
        *count = static_cast<int>(available);
    else
        *count = static_cast<int>(written);
    call.output("written=" + std::to_string(written) + ", count=" + std::to_string(*count));
    return static_cast<int>(written);
}

// Splits a scripted record ("a|b|c") into its fields.
std::vector<std::string> recordFields(const std::string& record, size_t fields);

} // namespace kavren
