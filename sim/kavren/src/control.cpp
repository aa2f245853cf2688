// The control channel: text commands that script the library, fire its callbacks and read
// its journal. Reached in-process through KavrenSim_Command and from outside through the
// automation channel as `wince-ctl peer kavren ...`.
#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <utility>

#include <kavren/sim_control.h>

#include "control.h"
#include "device_control.h"
#include "entry_points.h"
#include "handsfree.h"
#include "links.h"
#include "media.h"
#include "pim.h"

namespace kavren {

namespace {

constexpr unsigned kWaitMs = 30000;

// Words separated by blanks; "double quoted" words may hold blanks, \" and \\.
std::vector<std::string> tokens(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r' || line[at] == '\n'))
            ++at;
        if (at >= line.size())
            break;
        std::string word;
        if (line[at] == '"') {
            for (++at; at < line.size() && line[at] != '"'; ++at) {
                if (line[at] == '\\' && at + 1 < line.size())
                    ++at;
                word += line[at];
            }
            ++at;
        } else {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r' && line[at] != '\n')
                word += line[at++];
        }
        words.push_back(word);
    }
    return words;
}

const std::vector<std::string> kArrayEntries = { "KAVREN_GetRemoteServices", "KAVREN_GetAllShortCuts",
    "KAVREN_PIMGetContacts", "KAVREN_PIMGetCalllogs", "KAVREN_GetPhoneList", "KAVREN_PIMGetOppContacts",
    "KAVREN_DUNGetCountry", "KAVREN_DUNGetProvider" };

std::optional<std::string> entryName(const std::string& word)
{
    int index = entryPointIndex(word);
    if (index < 0)
        return std::nullopt;
    return entryPointNames()[static_cast<size_t>(index)];
}

std::string error(const std::string& text)
{
    return "error " + text;
}

// ---- fire: one row per callback ----

// The words of `fire NAME ...` (without a trailing "wait").
class FireWords {
public:
    explicit FireWords(const std::vector<std::string>& words)
        : m_words(words)
    {
    }
    size_t size() const { return m_words.size(); }
    const std::string& operator[](size_t at) const { return m_words[at]; }
    bool is(size_t at, const char* word) const { return at < m_words.size() && lower(m_words[at]) == word; }
    std::optional<long long> number(size_t at) const
    {
        return at < m_words.size() ? parseNumber(m_words[at]) : std::nullopt;
    }
    // "null" or an address; nullopt inside the optional for null.
    std::optional<std::optional<Address>> address(size_t at) const
    {
        if (at >= m_words.size())
            return std::nullopt;
        if (lower(m_words[at]) == "null")
            return std::optional<Address> {};
        auto parsed = Address::parse(m_words[at]);
        if (!parsed)
            return std::nullopt;
        return std::optional<Address>(*parsed);
    }

private:
    const std::vector<std::string>& m_words;
};

// A fire command's delivery, or null with `problem` set; an empty problem means the
// words do not fit the row's usage.
using FireParser = std::shared_ptr<Completion> (*)(const FireWords& words, std::string& problem);

// A fired connection event changes the stack's links as a real one would, so that a
// later UnInit reports it down.
void noteLink(bool up, const std::optional<Address>& target, short code)
{
    if (!target)
        return;
    std::optional<Link> link;
    switch (code) {
    case KAVREN_SVC_HF:
        link = Link::HandsFree;
        break;
    case KAVREN_SVC_A2DP:
        link = Link::Audio;
        break;
    case KAVREN_SVC_DUN:
        link = Link::DialUp;
        break;
    case KAVREN_SVC_FTP:
        link = Link::FileTransfer;
        break;
    case KAVREN_SVC_SPP:
        link = Link::SerialPort;
        break;
    default:
        return;
    }
    std::lock_guard guard(sim().lock());
    if (up)
        sim().state().links.insert({ *target, *link });
    else
        sim().state().links.erase({ *target, *link });
}

std::shared_ptr<Completion> fireConnect(const FireWords& words, std::string&)
{
    auto connected = words.number(2);
    auto target = words.address(3);
    auto code = words.number(4);
    if (words.size() != 5 || !connected || !target || !code)
        return nullptr;
    noteLink(*connected != 0, *target, static_cast<short>(*code));
    return sim().deliver(kinds::connect, {}, static_cast<BOOL>(*connected), *target, static_cast<short>(*code));
}

std::shared_ptr<Completion> firePair(const FireWords& words, std::string&)
{
    auto succeeded = words.number(2);
    auto target = words.address(3);
    if (words.size() != 4 || !succeeded || !target)
        return nullptr;
    return sim().deliver(kinds::pair, {}, static_cast<BOOL>(*succeeded), *target);
}

// The callback last handed to a call (a discovery, a listing), or null.
template <typename F> F handedIn(F Callbacks::*slot)
{
    std::lock_guard guard(sim().lock());
    return sim().state().callbacks.*slot;
}

std::shared_ptr<Completion> fireDiscovery(const FireWords& words, std::string& problem)
{
    auto finished = words.number(2);
    if (words.size() < 3 || words.size() > 5 || !finished)
        return nullptr;
    KAVREN_DEVICE_INFO info {};
    if (words.size() >= 4) {
        auto target = Address::parse(words[3]);
        if (!target)
            return nullptr;
        target->copyTo(info.addr);
    }
    if (words.size() == 5)
        writeField(info.name, KAVREN_NAME_CHARS, wince::fromUtf8(words[4]));
    KAVREN_DISCOVERY_CALLBACK callback = handedIn(kinds::discovery.slot);
    if (!callback) {
        problem = "no discovery has been started";
        return nullptr;
    }
    return sim().deliver(kinds::discovery, { .handedIn = callback }, static_cast<BOOL>(*finished), info);
}

std::shared_ptr<Completion> fireHandsFree(const FireWords& words, std::string&)
{
    auto event = words.number(2);
    if (!event || words.size() < 3)
        return nullptr;
    HandsFreeParameter parameter;
    auto value = words.number(4);
    if (words.size() == 5 && words.is(3, "text")) {
        parameter.kind = HandsFreeParameter::Kind::Text;
        parameter.text = words[4];
    } else if (words.size() == 5 && words.is(3, "byte") && value && *value >= 0 && *value <= 255) {
        parameter.kind = HandsFreeParameter::Kind::Byte;
        parameter.byte = static_cast<BYTE>(*value);
    } else if (words.size() == 5 && words.is(3, "raw") && value) {
        parameter.kind = HandsFreeParameter::Kind::Raw;
        parameter.raw = static_cast<LPARAM>(*value);
    } else if (!(words.size() == 3 || (words.size() == 4 && words.is(3, "none")))) {
        return nullptr;
    }
    return sim().deliver(kinds::handsFree, {}, static_cast<UINT>(*event), parameter);
}

std::shared_ptr<Completion> fireListing(const FireWords& words, std::string& problem)
{
    KAVREN_FTP_LIST_CALLBACK callback = handedIn(kinds::listing.slot);
    if (!callback) {
        problem = "no listing has been asked for";
        return nullptr;
    }
    if (words.size() == 3 && words.is(2, "null"))
        return sim().deliver(kinds::listing, { .handedIn = callback }, nullptr);
    auto attributes = words.number(2);
    if (words.size() != 4 || !attributes)
        return nullptr;
    KAVREN_FTP_ITEM item {};
    item.dwFileAttributes = static_cast<DWORD>(*attributes);
    writeField(item.cFileName, MAX_PATH, wince::fromUtf8(words[3]));
    return sim().deliver(kinds::listing, { .handedIn = callback }, &item);
}

std::shared_ptr<Completion> fireReceived(const FireWords& words, std::string&)
{
    if (words.size() != 3)
        return nullptr;
    return sim().deliver(kinds::fileReceived, {}, wince::fromUtf8(words[2]));
}

// A callback whose arguments are all numbers: exactly one number for each.
template <typename F, typename... A>
std::shared_ptr<Completion> fireNumbersOf(const CallbackKind<F, A...>& kind, const FireWords& words)
{
    constexpr size_t count = sizeof...(A);
    if (words.size() != count + 2)
        return nullptr;
    std::array<long long, count> values {};
    for (size_t i = 0; i < count; ++i) {
        auto value = words.number(i + 2);
        if (!value)
            return nullptr;
        values[i] = *value;
    }
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return sim().deliver(kind, {}, static_cast<A>(values[I])...);
    }(std::index_sequence_for<A...> {});
}

template <const auto& Kind> std::shared_ptr<Completion> fireNumbers(const FireWords& words, std::string&)
{
    return fireNumbersOf(Kind, words);
}

struct FireRow {
    const char* name;
    const char* usage; // after "fire "
    FireParser fire;
    bool (*registered)(const Callbacks& callbacks);
};

template <const auto& Kind> bool isRegistered(const Callbacks& callbacks)
{
    return callbacks.*(Kind.slot) != nullptr;
}

template <const auto& Kind> constexpr FireRow fireRow(const char* usage, FireParser fire)
{
    return { Kind.name, usage, fire, isRegistered<Kind> };
}

// Every callback the control channel fires, in the order `state` lists the registered ones.
constexpr FireRow kFireRows[] = {
    fireRow<kinds::connect>("connect CONNECTED ADDR|null CODE", fireConnect),
    fireRow<kinds::pair>("pair SUCCEEDED ADDR|null", firePair),
    fireRow<kinds::handsFree>("hf EVENT [none|text T|byte N|raw N]", fireHandsFree),
    fireRow<kinds::pim>("pim STATUS", fireNumbers<kinds::pim>),
    fireRow<kinds::passThrough>("passthrough OPERATION STATE", fireNumbers<kinds::passThrough>),
    fireRow<kinds::transferStatus>("transfer FIRST LAST RESERVED TOTAL CHUNK", fireNumbers<kinds::transferStatus>),
    fireRow<kinds::fileReceived>("received PATH", fireReceived),
    fireRow<kinds::mute>("mute 0|1", fireNumbers<kinds::mute>),
    fireRow<kinds::phoneSupport>("phone-support 0|1", fireNumbers<kinds::phoneSupport>),
    fireRow<kinds::discovery>("discovery FINISHED [ADDR [NAME]]", fireDiscovery),
    fireRow<kinds::listing>("listing ATTRIBUTES NAME | listing null", fireListing),
};

const FireRow* findFireRow(const std::string& name)
{
    for (const FireRow& row : kFireRows)
        if (name == row.name)
            return &row;
    return nullptr;
}

class Interpreter {
public:
    explicit Interpreter(std::vector<std::string> words)
        : m_words(std::move(words))
    {
    }

    std::string run();

private:
    std::string mode(const std::string&)
    {
        if (m_words.size() == 1)
            return std::string("ok ") + (sim().scripted() ? "scripted" : "world");
        std::string wanted = lower(m_words[1]);
        if (wanted != "world" && wanted != "scripted")
            return error("mode world|scripted");
        sim().setScripted(wanted == "scripted");
        return "ok " + wanted;
    }

    std::string state(const std::string&)
    {
        std::lock_guard guard(sim().lock());
        State& s = sim().state();
        std::ostringstream out;
        out << "ok\nmode " << (s.world.library.scripted ? "scripted" : "world") << "\nworld " << s.worldPath;
        for (const auto& problem : s.worldProblems)
            out << "\nworld-problem " << problem;
        out << "\nrunning " << (s.running ? 1 : 0);
        for (const auto& [address, link] : s.links)
            out << "\nlink " << address.text() << " " << linkName(link);
        for (const auto& device : s.world.devices)
            out << "\ndevice " << device.address.text() << " " << quote(wince::toUtf8(device.name))
                << (device.paired ? " paired" : "");
        for (const FireRow& row : kFireRows)
            if (row.registered(s.callbacks))
                out << "\ncallback " << row.name;
        static const char* phases[] = { "idle", "dialing", "incoming", "talking" };
        out << "\ncall " << phases[static_cast<int>(s.call.phase)] << (s.call.audioHere ? " audio-here" : "")
            << (s.call.waiting ? " waiting" : "");
        out << "\nlocal-name " << quote(wince::toUtf8(s.localName)) << "\npin " << quote(s.pin) << "\ndefault-path "
            << quote(wince::toUtf8(s.defaultPath));
        out << "\ncontroller tx-frequency=" << s.txFrequency << " dut=" << (s.deviceUnderTest ? 1 : 0)
            << " warm-resets=" << s.warmResets;
        for (const auto& [key, data] : s.persistentStore) {
            out << " ps" << hex(static_cast<unsigned>(key), 4) << "=";
            for (size_t i = 0; i < data.size(); ++i)
                out << (i ? "," : "") << data[i];
        }
        int hidden = 0;
        for (int i = 0; i < KAVREN_ENTRY_POINT_COUNT; ++i)
            hidden += sim().hidden(i) ? 1 : 0;
        out << "\nhidden " << hidden;
        for (const auto& line : sim().script().describe())
            out << "\n" << line;
        return out.str();
    }

    std::string threads(const std::string&)
    {
        std::string reply = "ok";
        for (const auto& [name, id] : sim().threadIds())
            reply += "\n" + name + " " + hex(id, 4);
        return reply;
    }

    std::string journal(const std::string&)
    {
        if (m_words.size() == 2 && lower(m_words[1]) == "clear") {
            sim().journal().clear();
            return "ok";
        }
        unsigned long since = 0;
        if (m_words.size() == 3 && lower(m_words[1]) == "since") {
            auto n = parseNumber(m_words[2]);
            if (!n || *n < 0)
                return error("journal since N");
            since = static_cast<unsigned long>(*n);
        } else if (m_words.size() != 1) {
            return error("journal [since N] | journal clear");
        }
        std::string reply = "ok";
        for (const auto& entry : sim().journal().since(since))
            reply += "\n" + entry.line();
        return reply;
    }

    std::string scripted(const std::string& verb)
    {
        if (m_words.size() == 2 && lower(m_words[1]) == "clear") {
            sim().script().clear(verb, {});
            return "ok";
        }
        if (m_words.size() < 2)
            return error(verb + " NAME V... | " + verb + " NAME clear");
        auto name = entryName(m_words[1]);
        if (!name)
            return error("unknown entry point " + m_words[1]);
        std::vector<std::string> values(m_words.begin() + 2, m_words.end());
        if (values.size() == 1 && lower(values[0]) == "clear") {
            sim().script().clear(verb, *name);
            return "ok";
        }
        bool isArray = std::find(kArrayEntries.begin(), kArrayEntries.end(), *name) != kArrayEntries.end();
        if (verb == "result") {
            if (values.empty())
                return error("result NAME V...");
            for (const auto& v : values)
                if (v != "pass" && !parseNumber(v))
                    return error("a result is a number or pass: " + v);
            sim().script().setResults(*name, values);
        } else if (isArray) {
            sim().script().setRecords(*name, values);
        } else {
            if (values.empty())
                return error("output NAME V...");
            sim().script().setOutputs(*name, values);
        }
        return "ok " + *name;
    }

    std::string switches(const std::string&)
    {
        if (m_words.size() < 2)
            return error("switch count|change|unterminated|hf-param|clear ...");
        std::string which = lower(m_words[1]);
        if (which == "hf-param") {
            if (m_words.size() != 3 || (lower(m_words[2]) != "keep" && lower(m_words[2]) != "die"))
                return error("switch hf-param keep|die");
            std::lock_guard guard(sim().lock());
            sim().state().world.library.hfParameterDies = lower(m_words[2]) == "die";
            return "ok";
        }
        if (which == "clear") {
            std::optional<std::string> name;
            if (m_words.size() == 3 && !(name = entryName(m_words[2])))
                return error("unknown entry point " + m_words[2]);
            sim().script().clear("switch", name.value_or(std::string()));
            return "ok";
        }
        if (m_words.size() != 4)
            return error("switch " + which + " NAME VALUE");
        auto name = entryName(m_words[2]);
        if (!name)
            return error("unknown entry point " + m_words[2]);
        if (which == "unterminated") {
            std::string v = lower(m_words[3]);
            if (v != "on" && v != "off")
                return error("switch unterminated NAME on|off");
            sim().script().setUnterminated(*name, v == "on");
            return "ok";
        }
        auto value = parseNumber(m_words[3]);
        if (!value)
            return error("a number: " + m_words[3]);
        CountSwitch counts = sim().script().countSwitch(*name).value_or(CountSwitch {});
        if (which == "count") {
            if (*value < INT32_MIN || *value > INT32_MAX)
                return error("the count must fit an int");
            counts.forced = true;
            counts.count = *value;
        } else if (which == "change") {
            counts.delta = *value;
        } else {
            return error("switch count|change|unterminated|hf-param|clear ...");
        }
        sim().script().setCountSwitch(*name, counts);
        return "ok";
    }

    std::string hide(const std::string& verb)
    {
        const bool hidden = verb == "hide";
        if (m_words.size() < 2)
            return error(std::string(hidden ? "hide" : "show") + " NAME...|all");
        std::vector<int> indices;
        for (size_t i = 1; i < m_words.size(); ++i) {
            if (lower(m_words[i]) == "all") {
                for (int index = 0; index < KAVREN_ENTRY_POINT_COUNT; ++index)
                    indices.push_back(index);
                continue;
            }
            int index = entryPointIndex(m_words[i]);
            if (index < 0)
                return error("unknown entry point " + m_words[i]);
            indices.push_back(index);
        }
        for (int index : indices)
            sim().setHidden(index, hidden);
        return "ok " + std::to_string(indices.size());
    }

    // hold NAME..., release NAME...|all, held NAME
    std::string holds(const std::string& verb)
    {
        if (m_words.size() < 2 || (verb == "held" && m_words.size() != 2))
            return error(verb == "held" ? "held NAME" : verb + " NAME...");
        if (verb == "release" && m_words.size() == 2 && lower(m_words[1]) == "all") {
            sim().holds().releaseAll();
            return "ok";
        }
        std::vector<std::string> entries;
        for (size_t i = 1; i < m_words.size(); ++i) {
            auto entry = entryName(m_words[i]);
            if (!entry)
                return error("unknown entry point " + m_words[i]);
            entries.push_back(*entry);
        }
        if (verb == "held")
            return "ok " + std::to_string(sim().holds().waiting(entries.front()));
        for (const auto& entry : entries)
            verb == "hold" ? sim().holds().hold(entry) : sim().holds().release(entry);
        return "ok " + std::to_string(entries.size());
    }

    std::string fire(const std::string&)
    {
        bool wait = m_words.size() > 2 && lower(m_words.back()) == "wait";
        if (wait)
            m_words.pop_back();
        if (m_words.size() < 2)
            return error("fire WHAT ...");
        std::string what = lower(m_words[1]);
        const FireRow* row = findFireRow(what);
        if (!row)
            return error("unknown callback " + what);
        std::string problem;
        std::shared_ptr<Completion> done = row->fire(FireWords(m_words), problem);
        if (!done)
            return error(problem.empty() ? std::string("fire ") + row->usage + " [wait]" : problem);
        if (!wait)
            return "ok queued";
        std::string outcome;
        if (!done->wait(kWaitMs, &outcome))
            return error("the callback has not returned within 30 s");
        if (outcome == "none")
            return error("no " + what + " callback is registered");
        return "ok returned " + outcome;
    }

    std::string help(const std::string&);

    std::string reset(const std::string&)
    {
        return "ok " + sim().reset(m_words.size() > 1 ? m_words[1] : std::string());
    }

    std::string ringPhone(const std::string&)
    {
        return m_words.size() == 2 ? ring(m_words[1]) : error("ring NUMBER");
    }

    std::string press(const std::string&)
    {
        return m_words.size() == 2 ? pressKey(m_words[1]) : error("press KEY");
    }

    std::string push(const std::string&) { return receiveObjectPush(); }
    std::string serial(const std::string&) { return runSerialCommand(m_words); }
    std::string transfer(const std::string&) { return runTransferCommand(m_words); }
    std::string controller(const std::string&) { return runControllerCommand(m_words); }

    // One row per verb: what it runs and its line(s) in `help`, in help's order.
    struct Verb {
        const char* verb;
        const char* usage;
        std::string (Interpreter::*run)(const std::string& verb);
    };
    static const Verb kVerbs[];

    std::vector<std::string> m_words;
};

const Interpreter::Verb Interpreter::kVerbs[] = {
    { "help", "help", &Interpreter::help },
    { "reset", "reset [host-path]", &Interpreter::reset },
    { "mode", "mode [world|scripted]", &Interpreter::mode },
    { "state", "state", &Interpreter::state },
    { "threads", "threads", &Interpreter::threads },
    { "journal", "journal [since N] | journal clear", &Interpreter::journal },
    { "result", "result NAME V... | result NAME clear | result clear", &Interpreter::scripted },
    { "output", "output NAME V... | output NAME clear | output clear", &Interpreter::scripted },
    { "switch",
      "switch count NAME N | switch change NAME DELTA | switch unterminated NAME on|off\n"
      "switch hf-param keep|die | switch clear [NAME]",
      &Interpreter::switches },
    { "hide", "hide NAME...|all", &Interpreter::hide },
    { "show", "show NAME...|all", &Interpreter::hide },
    { "hold", "hold NAME...", &Interpreter::holds },
    { "release", "release NAME...|all", &Interpreter::holds },
    { "held", "held NAME", &Interpreter::holds },
    { "fire", nullptr, &Interpreter::fire }, // one line per callback, from kFireRows
    { "ring", "ring NUMBER", &Interpreter::ringPhone },
    { "press", "press KEY", &Interpreter::press },
    { "push", "push", &Interpreter::push },
    { "serial",
      "serial open|state|break | serial feed HEX... | serial error BITS | serial echo on|off\n"
      "serial written [COUNT [TIMEOUT_MS]] | serial wait-blocked [COUNT [TIMEOUT_MS]]",
      &Interpreter::serial },
    { "transfer", "transfer chunk MS BYTES | transfer fail-after BYTES|off | transfer state", &Interpreter::transfer },
    { "controller", "controller packets | controller clear", &Interpreter::controller },
};

std::string Interpreter::run()
{
    if (m_words.empty())
        return error("empty command");
    const std::string verb = lower(m_words[0]);
    for (const Verb& row : kVerbs)
        if (verb == row.verb)
            return (this->*row.run)(verb);
    return error("unknown command " + m_words[0] + " (try help)");
}

std::string Interpreter::help(const std::string&)
{
    std::string text = "ok commands:";
    for (const Verb& row : kVerbs) {
        if (row.usage) {
            text += "\n";
            text += row.usage;
            continue;
        }
        for (const FireRow& fire : kFireRows)
            text += std::string("\nfire ") + fire.usage + " [wait]";
    }
    return text;
}

} // namespace

std::string runCommand(const std::string& line)
{
    return Interpreter(tokens(line)).run();
}

std::string runCommand(const std::vector<std::string>& words)
{
    return Interpreter(words).run();
}

} // namespace kavren

extern "C" __attribute__((visibility("default"))) int KavrenSim_Command(const char* command, char* reply, int replySize)
{
    std::string text = kavren::runCommand(std::string(command ? command : ""));
    if (reply && replySize > 0) {
        size_t copied = std::min(text.size(), static_cast<size_t>(replySize - 1));
        std::memcpy(reply, text.data(), copied);
        reply[copied] = 0;
    }
    return static_cast<int>(text.size());
}
