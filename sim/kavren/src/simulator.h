// The simulated Bluetooth stack: one instance per process, behind every entry point.
// World mode acts over the device root's world file like a live stack; scripted mode
// leaves every callback to the tests. State is guarded by one lock that is never held
// while a console's callback runs.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <wince/system.h>

#include "callback_kinds.h"
#include "holds.h"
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

// One packet handed to the controller, as the controller journal shows it.
struct ControllerPacket {
    DWORD tick = 0;      // GetTickCount when it was handed in
    int vendorKind = 0;  // KAVREN_VendorCommand's kind; 0 for an HCI packet
    bool vendor = false;
    std::vector<BYTE> bytes;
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
    std::optional<unsigned long long> transferFailAfter; // a transfer fails once this much is done

    std::map<int, std::vector<WORD>> persistentStore;
    int warmResets = 0;
    bool deviceUnderTest = false;
    int txFrequency = 0;
    std::deque<ControllerPacket> controllerPackets; // the newest kMaxControllerPackets
    static constexpr size_t kMaxControllerPackets = 10000;

    std::deque<std::unique_ptr<char[]>> handsFreeParameters; // kept alive for late readers
    std::shared_ptr<wince::system::SerialPeer> serialPeer; // the far end of a world serial link
    bool serialEcho = true; // the peer sends back what it receives

    bool connected(const Address& address, Link link) const { return links.count({ address, link }) != 0; }
    // The device a service's link goes to (the first such link).
    std::optional<Address> linked(Link link) const;
    RemoteDevice* device(const Address& address) { return world.find(address); }
};

// When and how one callback is delivered.
template <typename F> struct Delivery {
    DWORD delayMs = 0; // platform milliseconds from now
    int tag = 0; // groups deliveries for LibraryThread::cancel
    F handedIn = nullptr; // for kinds whose callback is handed in with the call that caused it
    // Runs under the lock just before the callback is taken (a download's data becomes
    // readable as its status arrives).
    std::function<void(State&)> before = nullptr;
};

class Simulator {
public:
    static Simulator& instance();

    Journal& journal() { return m_journal; }
    Script& script() { return m_script; }
    Holds& holds() { return m_holds; }
    std::mutex& lock() { return m_lock; }
    State& state() { return m_state; } // with lock() held
    LibraryThread& thread(Channel channel);
    std::vector<std::pair<std::string, DWORD>> threadIds();

    // Re-reads the device root's world file (or `hostPath`) and starts over: stack
    // stopped, no links, no registrations, no scripted values, empty journal. Held calls
    // are let go and callbacks running on other threads return first; nothing of the old
    // state is delivered afterwards.
    std::string reset(const std::string& hostPath = {});
    bool scripted();
    void setScripted(bool on);

    // Entry points hidden from GetProcAddress, by field number (0-based).
    bool hidden(int index) const;
    void setHidden(int index, bool hidden);

    // Delivers one callback of a kind (a row of callback_kinds.h): on the kind's library
    // thread after `when.delayMs`, the registered callback (or the one handed in) is called
    // with `arguments` and journaled. The completion's outcome is the callback's result
    // ("done" for a callback without one), or "none" when there was no callback.
    template <typename F, typename... A>
    std::shared_ptr<Completion> deliver(
        const CallbackKind<F, A...>& kind, std::type_identity_t<Delivery<F>> when, std::type_identity_t<A>... arguments);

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
    // Makes one call on the current (library) thread; returns its outcome.
    template <typename F, typename... A>
    std::string call(const CallbackKind<F, A...>& kind, F callback, const A&... arguments);

    std::mutex m_lock;
    // The threads in a callback now, one entry per callback (they may nest); reset waits
    // until they have returned. With m_lock held.
    std::multiset<DWORD> m_callbacksRunning;
    std::condition_variable m_callbackReturned;
    State m_state;
    Journal m_journal;
    Script m_script;
    Holds m_holds;
    LibraryThread m_stack { "stack" };
    LibraryThread m_handsFree { "hands-free" };
    LibraryThread m_pim { "pim" };
    LibraryThread m_media { "media" };
    LibraryThread m_fileTransfer { "file-transfer" };
    std::atomic<int> m_nextTag { 0 };
};

// The virtual COM port of the serial link (the adapter's spp_port), made once; with the
// lock held. The peer echoes what it receives while state.serialEcho holds.
void openSerialPort(State& state);
void applySerialEcho(State& state);
// Notes a packet in the controller journal; with the lock held.
void journalControllerPacket(State& state, bool vendor, int vendorKind, const BYTE* bytes, size_t count);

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

// ---- Delivery -----------------------------------------------------------------------------

namespace detail {

template <typename T> struct PlainLive {
    T value;
    T get() const { return value; }
};

template <typename A> auto liveArgument(const A& argument)
{
    if constexpr (std::is_arithmetic_v<A>)
        return PlainLive<A> { argument };
    else
        return argument.live();
}

template <typename A> std::string showArgument(const char* name, const A& argument)
{
    if constexpr (std::is_arithmetic_v<A>)
        return arg::num(name, static_cast<long long>(argument));
    else
        return argument.show(name);
}

template <size_t N, size_t... I, typename... A>
std::string showArguments(const std::array<const char*, N>& names, std::index_sequence<I...>, const A&... arguments)
{
    std::string text;
    ((text += std::string(I ? ", " : "") + showArgument(names[I], arguments)), ...);
    return text;
}

template <typename L> const char* liveProblem(const L& live)
{
    if constexpr (requires { live.problem(); })
        return live.problem();
    else
        return nullptr;
}

template <typename L> void settleLive(L& live)
{
    if constexpr (requires { live.settle(); })
        live.settle();
}

} // namespace detail

template <typename F, typename... A>
std::shared_ptr<Completion> Simulator::deliver(
    const CallbackKind<F, A...>& kind, std::type_identity_t<Delivery<F>> when, std::type_identity_t<A>... arguments)
{
    auto done = std::make_shared<Completion>();
    const CallbackKind<F, A...>* row = &kind;
    auto task = [this, row, when, done, arguments...] {
        F callback = nullptr;
        {
            std::lock_guard guard(m_lock);
            // A reset or a stop that came after this thread took the delivery up cancels it
            // as well: it must not reach a callback registered since.
            if (!thread(row->channel).runningTaskCancelled()) {
                if (when.before)
                    when.before(m_state);
                callback = row->handedIn ? when.handedIn : m_state.callbacks.*(row->slot);
            }
            if (callback)
                m_callbacksRunning.insert(GetCurrentThreadId());
        }
        if (!callback)
            return done->finish("none");
        std::string outcome = call(*row, callback, arguments...);
        {
            std::lock_guard guard(m_lock);
            m_callbacksRunning.erase(m_callbacksRunning.find(GetCurrentThreadId()));
        }
        m_callbackReturned.notify_all();
        done->finish(std::move(outcome));
    };
    if (kind.atOnceOnItsThread && thread(kind.channel).isCurrent())
        task();
    else
        post(kind.channel, when.delayMs, when.tag, std::move(task));
    return done;
}

template <typename F, typename... A>
std::string Simulator::call(const CallbackKind<F, A...>& kind, F callback, const A&... arguments)
{
    // The arguments as the callback gets them; their storage is gone when this returns,
    // before anyone hears of the outcome.
    auto lives = std::make_tuple(detail::liveArgument(arguments)...);
    const char* problem = std::apply(
        [](const auto&... live) {
            const char* first = nullptr;
            ((first = first ? first : detail::liveProblem(live)), ...);
            return first;
        },
        lives);
    if (problem)
        return problem;
    auto entry = m_journal.open(
        true, kind.name, detail::showArguments(kind.arguments, std::index_sequence_for<A...> {}, arguments...));
    std::string outcome = std::apply(
        [&](auto&... live) -> std::string {
            if constexpr (std::is_void_v<std::invoke_result_t<F, decltype(live.get())...>>) {
                callback(live.get()...);
                return "done";
            } else {
                return std::to_string(callback(live.get()...));
            }
        },
        lives);
    m_journal.close(entry, outcome, {});
    std::apply([](auto&... live) { (detail::settleLive(live), ...); }, lives);
    return outcome;
}

} // namespace kavren
