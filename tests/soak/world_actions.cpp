/*
 * Makes things happen to the program from outside: library callbacks, scripted results, held
 * calls, and events from the dialer, the serial port, the stream device, power and media players.
 * The methods draw their choices from the one random source in the context, build the words of a
 * command and send it. Plausible values are mixed with hostile ones, so that runs get past the
 * first check as well as into odd input. State outlives a single action in three places: the known
 * addresses, the held entries that hold() and release() share, and the players that media() starts
 * and endMedia() stops. Adding or reordering a draw changes what a given seed leads to.
 */
#include "world_actions.h"

#include <climits>

#include "hostile_input.h"
#include "soak_world.h"

namespace soak {

namespace {

std::string number(long long value)
{
    return std::to_string(value);
}

// A 32-bit word as the stream device takes it.
std::string word(RandomSource& random)
{
    // About half are small, 0 to 15; the rest keep the low 32 bits of a full draw. The value is
    // unsigned, so it is never written with a minus sign.
    return std::to_string(static_cast<unsigned long long>(random.chance(50) ? random.below(16) : random.next() & 0xFFFFFFFFull));
}

// Entries that give back records. script() picks the layout of a record by these names, so a name
// added here needs a branch there unless four text fields suit it.
const std::vector<std::string> kArrayEntries = { "GetAllShortCuts", "GetRemoteServices", "PIMGetContacts",
    "PIMGetCalllogs", "GetPhoneList", "PIMGetOppContacts", "DUNGetCountry", "DUNGetProvider" };
const std::vector<std::string> kTextOutputs = { "GetRemoteName", "GetLocalName", "GetDefaultPinCode",
    "GetSofewareVersion", "GetModuleString", "FTPGetRmtDir", "GetDefaultPath", "GetSavePath" };
const std::vector<std::string> kAddressOutputs = { "GetLocalBTAddr", "GetCurrentPhoneID", "GetLastConnectedHFDevice",
    "GetLastConnectedAVDevice" };
// Calls both consoles make from their first page.
const std::vector<std::string> kFirstCalls = { "Init", "UnInit", "Connect", "Disconnect", "DeviceDiscovery",
    "GetAllShortCuts", "GetRemoteName", "IsConnected", "GetClientPort" };
// The 1 is listed twice and so holds two of the nine places.
const std::vector<long long> kResults = { 0, 1, 1, 5, 10, 11, 12, 13, -1 };

std::string fields(RandomSource& random, size_t count)
{
    // Puts a separator before every field but the first, so `count` fields carry count - 1 of
    // them. Empty fields keep their place: three fields may come out as "a||b".
    std::string record;
    for (size_t i = 0; i < count; ++i)
        record += (i ? "|" : "") + (random.chance(30) ? std::string() : hostileText(random));
    return record;
}

} // namespace

std::string WorldActions::address()
{
    if (m_context.random.chance(75))
        return m_context.random.pick(deviceAddresses());
    std::string made = randomAddress(m_context.random);
    // Recorded before it is sent. The program may hand the address back in a library call, and by
    // then it must count as one the world gave it.
    m_context.knownAddresses.insert(made);
    return made;
}

std::string WorldActions::calledEntry()
{
    // Before any call has been seen there is nothing to choose from but the first calls. Later
    // they still get a tenth of the draws, which reaches entries the program has not called yet.
    if (m_context.calledEntries.empty() || m_context.random.chance(10))
        return m_context.random.pick(kFirstCalls);
    // Half the time one called lately: the page in front is likely to call it again.
    if (m_context.random.chance(55)) {
        // Relies on the recent list holding something whenever calledEntries does; below() would
        // otherwise be asked for an index into nothing.
        const auto& recent = m_context.recentEntries;
        return recent[m_context.random.below(recent.size())];
    }
    auto it = m_context.calledEntries.begin();
    // Steps forward from the start, as a random place among the entries called. This branch takes
    // about 40 draws in 100 (0.90 x 0.45).
    std::advance(it, static_cast<long>(m_context.random.below(m_context.calledEntries.size())));
    return *it;
}

std::string WorldActions::fire()
{
    RandomSource& r = m_context.random;
    std::vector<std::string> words { "fire" };
    // The weights add up to 103, so connect comes in 30 of 103 draws and hf in 22. Their order is
    // that of the cases below; the eleventh weight belongs to the default.
    switch (r.weighted({ 30, 8, 10, 22, 8, 4, 6, 6, 3, 3, 3 })) {
    case 0: { // connect CONNECTED ADDR|null CODE; hands-free and audio most, which open pages
        // Works out at 63 in 100 for 1, 27 for 0, and 10 for a hostile number.
        long long connected = r.chance(90) ? (r.chance(70) ? 1 : 0) : hostileNumber(r);
        long long code = r.chance(85) ? r.pick(std::vector<long long> { 1, 1, 1, 2, 2, 3, 4, 5, 6, 7 }) : hostileNumber(r);
        // The elements of a braced list are evaluated from left to right, so the draws inside it
        // come in a fixed order and a seed gives the same words again.
        words.insert(words.end(), { "connect", number(connected), r.chance(70) ? address() : "null", number(code) });
        break;
    }
    case 1: // pair SUCCEEDED ADDR|null
        words.insert(words.end(), { "pair", number(r.chance(90) ? r.between(0, 1) : hostileNumber(r)),
            r.chance(85) ? address() : "null" });
        break;
    case 2: { // discovery FINISHED [ADDR [NAME]]; a found device always has its address
        bool found = r.chance(75);
        long long finished = found ? 0 : (r.chance(80) ? 1 : hostileNumber(r));
        // Keeps 0 for a found device. If nothing was found and the hostile number happens to be 0,
        // 1 is sent in its place, since a 0 with no address would be a report the library does not
        // make.
        words.insert(words.end(), { "discovery", number(found || finished != 0 ? finished : 1) });
        // A finished report may carry an address too, in about 30 cases of 100; a name follows an
        // address and does not come without one.
        if (found || r.chance(30)) {
            words.push_back(address());
            if (r.chance(80))
                words.push_back(hostileText(r));
        }
        break;
    }
    case 3: { // hf EVENT [none|text T|byte N|raw N]
        static const std::vector<long long> kEvents = { 3, 4, 5, 6, 7, 8, 10, 11, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25 };
        long long event = r.chance(90) ? r.pick(kEvents) : hostileNumber(r);
        words.insert(words.end(), { "hf", number(event) });
        // Tested on the event actually drawn, so a hostile number that happens to equal 10 still
        // gets text and not a raw value. For events that are neither text nor byte, about 15 in
        // 100 say "none", and the rest split evenly between a raw number and no parameter word at
        // all.
        bool text = event == 10 || event == 11 || event == 21 || event == 23;
        bool byte = event == 17 || event == 18;
        // A pointer the library hands in points where its contract says, or is null; the
        // other events' parameter is a number nobody reads.
        if (r.chance(15))
            words.push_back("none");
        else if (text)
            words.insert(words.end(), { "text", hostileText(r) });
        else if (byte)
            words.insert(words.end(), { "byte", number(r.between(0, 255)) });
        else if (r.chance(50))
            words.insert(words.end(), { "raw", number(hostileNumber(r)) });
        break;
    }
    case 4:
        words.insert(words.end(), { "pim", number(r.chance(85) ? r.between(1, 6) : hostileNumber(r)) });
        break;
    case 5: {
        static const std::vector<long long> kOps = { 0x44, 0x45, 0x46, 0x4B, 0x4C };
        words.insert(words.end(), { "passthrough", number(r.chance(85) ? r.pick(kOps) : hostileNumber(r)),
            number(r.chance(85) ? r.between(0, 1) : hostileNumber(r)) });
        break;
    }
    case 6: // transfer FIRST LAST RESERVED TOTAL CHUNK
        // Five numbers whose places carry their meaning, so one left out would shift the others.
        // They are drawn independently: a chunk may be larger than the total, and a report may be
        // both first and last.
        words.insert(words.end(), { "transfer", number(r.chance(85) ? r.between(0, 1) : hostileNumber(r)),
            number(r.chance(85) ? r.between(0, 1) : hostileNumber(r)), number(usuallyBelow(r, 0)),
            number(usuallyBelow(r, 200000)), number(usuallyBelow(r, 8192)) });
        break;
    case 7: // listing ATTRIBUTES NAME | listing null
        if (r.chance(20)) {
            words.insert(words.end(), { "listing", "null" });
        } else {
            static const std::vector<long long> kAttributes = { 0x10, 0x20, 0x80, 0 };
            // Names with a meaning in a path, beside one plain name: the folder above, the folder
            // itself, a bare separator, and a name with a separator inside.
            static const std::vector<std::string> kNames = { "..", ".", "\\", "a\\b", "Pictures" };
            words.insert(words.end(), { "listing", number(r.chance(85) ? r.pick(kAttributes) : hostileNumber(r)),
                r.chance(25) ? r.pick(kNames) : hostileText(r) });
        }
        break;
    case 8: {
        // One path inside the download folder of the world, one that climbs with "..", one that
        // names a device, and one that names a library file.
        static const std::vector<std::string> kPaths = { "\\My Flash Disk\\Bluetooth\\received.vcf", "\\..\\..\\etc",
            "COM7:", "\\Windows\\KAVREN.dll" };
        words.insert(words.end(), { "received", r.chance(50) ? r.pick(kPaths) : "\\" + hostileText(r) });
        break;
    }
    case 9:
        words.insert(words.end(), { "mute", number(r.chance(85) ? r.between(0, 1) : hostileNumber(r)) });
        break;
    default:
        words.insert(words.end(), { "phone-support", number(r.chance(85) ? r.between(0, 1) : hostileNumber(r)) });
        break;
    }
    // The caller gets the kind of event, such as "connect", or an empty string when the command
    // did not succeed and there is no delivery to expect.
    Result fired = m_context.kavren("fire", words);
    return fired.ok ? words[1] : std::string();
}

// Must run before the switch is sent, so that the zero address is known by the time the program
// can use it. Of the array entries, GetAllShortCuts is the one whose records script() starts with
// an address.
void WorldActions::givesEmptyRecords(const std::string& entry)
{
    // A count that is not the records written makes a program list empty records (the
    // library's padding, or its own zeroed buffer): their address, all zero, is then
    // the world's doing.
    if (entry == "GetAllShortCuts")
        m_context.knownAddresses.insert("00:00:00:00:00:00");
}

void WorldActions::script()
{
    RandomSource& r = m_context.random;
    // The weights add up to 100: 40 for results, 25 for outputs, 20 for switches, and 15 for
    // taking scripted things back, without which they would pile up over a run.
    switch (r.weighted({ 40, 25, 20, 15 })) {
    case 0: { // result NAME V...
        std::vector<std::string> words { "result", calledEntry() };
        // One to three values, each either the word "pass" or a number.
        size_t count = 1 + r.below(3);
        for (size_t i = 0; i < count; ++i)
            words.push_back(r.chance(15) ? "pass" : number(r.chance(85) ? r.pick(kResults) : hostileNumber(r)));
        m_context.kavren("script", words);
        break;
    }
    case 1: { // output NAME V...
        std::vector<std::string> words { "output" };
        switch (r.below(4)) {
        case 0: {
            std::string entry = r.pick(kArrayEntries);
            words.push_back(entry);
            // From 0 to 5 records. With 0 the loop adds nothing, and "clear" below stands in the
            // place of the records.
            size_t records = r.below(6);
            for (size_t i = 0; i < records; ++i) {
                if (entry == "GetAllShortCuts") {
                    // Drawn in a statement of its own because the operands of + have no fixed
                    // order of evaluation. Two draws in one expression could swap between
                    // compilers, and a seed would no longer repeat its run. The other records
                    // below are built the same way.
                    std::string made = address();
                    words.push_back(made + "|" + hostileText(r));
                } else if (entry == "GetRemoteServices") {
                    static const std::vector<long long> kClasses = { 0x1101, 0x1103, 0x1106, 0x110A, 0x110C, 0x110E, 0x111F };
                    std::string serviceClass = number(r.chance(70) ? r.pick(kClasses) : hostileNumber(r));
                    words.push_back(serviceClass + "|" + hostileText(r));
                } else if (entry == "PIMGetCalllogs") {
                    std::string kind = number(r.chance(80) ? r.between(0, 2) : hostileNumber(r));
                    // The kind and three fields make the four parts that a calllog line of the
                    // world text has.
                    words.push_back(kind + "|" + fields(r, 3));
                } else if (entry == "PIMGetOppContacts") {
                    // Eleven fields, ten separators, as in the opp_contact line of the world text.
                    words.push_back(fields(r, 11));
                } else if (entry == "DUNGetCountry" || entry == "DUNGetProvider") {
                    std::string id = number(usuallyBelow(r, 5000));
                    words.push_back(id + "|" + hostileText(r));
                } else {
                    // Two fields for GetPhoneList, like a phonebook line; what is left here is
                    // PIMGetContacts, with four, like a contact line.
                    words.push_back(fields(r, entry == "GetPhoneList" ? 2 : 4));
                }
            }
            if (records == 0)
                words.push_back("clear");
            break;
        }
        case 1:
            words.insert(words.end(), { r.pick(kTextOutputs), hostileText(r) });
            break;
        case 2:
            words.insert(words.end(), { r.pick(kAddressOutputs), address() });
            break;
        default:
            if (r.chance(50)) {
                // Drawn first for the same reason as the addresses above: the second number is
                // drawn inside the + expression.
                std::string signal = number(usuallyBelow(r, 5));
                words.insert(words.end(), { "GetSignalBattch", signal + "|" + number(usuallyBelow(r, 5)) });
            } else {
                words.insert(words.end(), { "DUNGetParams", fields(r, 5) });
            }
            break;
        }
        m_context.kavren("script", words);
        break;
    }
    case 2: { // switch count|change|unterminated|hf-param
        switch (r.below(4)) {
        case 0: {
            std::string entry = r.pick(kArrayEntries);
            givesEmptyRecords(entry);
            m_context.kavren("script", { "switch", "count", entry, number(usuallyBelow(r, 300)) });
            break;
        }
        case 1: {
            std::string entry = r.pick(kArrayEntries);
            givesEmptyRecords(entry);
            // Mostly a shift of -3 to 5, so that the count can fall short of the records as well
            // as run past them.
            m_context.kavren("script", { "switch", "change", entry, number(r.chance(85) ? r.between(-3, 5) : hostileNumber(r)) });
            break;
        }
        case 2: {
            std::string entry = r.chance(50) ? r.pick(kArrayEntries) : r.pick(kTextOutputs);
            // Both states are drawn, so a later action can turn the switch off again.
            m_context.kavren("script", { "switch", "unterminated", entry, r.chance(50) ? "on" : "off" });
            break;
        }
        default:
            m_context.kavren("script", { "switch", "hf-param", r.chance(50) ? "die" : "keep" });
            break;
        }
        break;
    }
    default: {
        static const std::vector<std::string> kForget = { "result", "output", "switch" };
        std::string what = r.pick(kForget);
        // A switch is taken back without an entry name. For results and outputs, half the time a
        // single entry is cleared and otherwise the lot.
        if (what != "switch" && r.chance(50))
            m_context.kavren("script", { what, calledEntry(), "clear" });
        else
            m_context.kavren("script", { what, "clear" });
        break;
    }
    }
}

void WorldActions::hold()
{
    std::string entry = calledEntry();
    // The mark is the place in the journal where the present spell of holds began. Further holds
    // leave it alone, and it is set before the command goes out, so that a call caught at once
    // lies after it.
    if (m_context.held.empty())
        m_context.holdMark = m_context.journalSeen;
    Result held = m_context.kavren("hold", { "hold", entry });
    // Recorded on success alone, so release() does not name an entry whose hold was refused.
    if (held.ok)
        m_context.held.insert(entry);
}

void WorldActions::release()
{
    // Leaves before any draw, so a release with nothing held uses up no random number.
    if (m_context.held.empty())
        return;
    if (m_context.random.chance(50)) {
        m_context.kavren("release", { "release", "all" });
        m_context.held.clear();
        return;
    }
    // Lets go of one entry and keeps the rest held, so calls can come back in another order than
    // they were made.
    auto it = m_context.held.begin();
    std::advance(it, static_cast<long>(m_context.random.below(m_context.held.size())));
    std::string entry = *it;
    m_context.kavren("release", { "release", entry });
    m_context.held.erase(entry);
}

void WorldActions::dialer(const Screen& screen)
{
    RandomSource& r = m_context.random;
    static const std::vector<long long> kGarbage = { 1, -1, 0x10, 0x41414141, 0xDEADBEEF, 0x7FFFFFFFFFFF, LLONG_MIN };
    // Mostly 0 to 25, otherwise any 32-bit number.
    long long event = r.chance(85) ? r.between(0, 25) : static_cast<long long>(r.next() & 0xFFFFFFFFull);
    long long lParam = 0;
    // With the skip on, lParam stays 0 and no draw is made for it. Otherwise 48 posts in 100 carry
    // a value from the list (0.80 x 0.60), 32 a random one and 20 zero.
    if (m_context.skipping(Skip::DialerLParam))
        m_context.note("dialer posts carry lParam 0 (skipped: dialer-lparam)");
    else if (r.chance(80))
        lParam = r.chance(60) ? r.pick(kGarbage) : static_cast<long long>(r.next());
    std::vector<std::string> args { "peer", "dialer", "post", number(event), number(lParam) };
    const TopWindow* front = screen.front();
    switch (r.below(3)) {
    case 0:
        args.push_back(m_context.mainWindow);
        break;
    case 1:
        // With no front window no handle is added, and the post goes out in the same form as the
        // broadcast below.
        if (front)
            args.push_back(front->hwnd);
        break;
    default:
        break; // a broadcast
    }
    m_context.command("dialer", args);
}

void WorldActions::serial()
{
    RandomSource& r = m_context.random;
    // The weights add up to 98; feeding bytes takes 45 of them, nearly half.
    switch (r.weighted({ 10, 45, 8, 8, 10, 12, 5 })) {
    case 0:
        m_context.kavren("serial", { "serial", "open" });
        break;
    case 1: {
        std::vector<std::string> words { "serial", "feed" };
        size_t arrivals = 1 + r.below(4);
        // One to four arrivals, each a word of its own, so that data can reach the program in
        // pieces. About a fifth use the larger size of 1500 in place of 64.
        for (size_t i = 0; i < arrivals; ++i)
            words.push_back(hostileHex(r, r.chance(80) ? 64 : 1500));
        m_context.kavren("serial", words);
        break;
    }
    case 2:
        m_context.kavren("serial", { "serial", "break" });
        break;
    case 3: {
        // The last value, 14, is the first three together (8 + 2 + 4), so that several bits arrive
        // in one error.
        static const std::vector<long long> kBits = { 8, 2, 4, 14 };
        m_context.kavren("serial", { "serial", "error", number(r.chance(80) ? r.pick(kBits) : r.between(0, 255)) });
        break;
    }
    case 4:
        m_context.kavren("serial", { "serial", "echo", r.chance(50) ? "on" : "off" });
        break;
    case 5: // what the program wrote, taken so that it does not pile up
        m_context.kavren("serial", { "serial", "written", "0", "0" });
        break;
    default:
        m_context.kavren("serial", { "serial", "state" });
        break;
    }
}

void WorldActions::stream()
{
    RandomSource& r = m_context.random;
    std::vector<std::string> args { "system", "stream", "QDX4:" };
    // The weights add up to 100. Ending and failing the stream share 7 of them, so that most
    // actions still find it running.
    switch (r.weighted({ 50, 25, 3, 4, 14, 4 })) {
    case 0: {
        args.push_back("record");
        size_t records = 1 + r.below(3);
        // Words go in pairs, so one to three records make two to six words. The first word of a
        // pair is 0 about 70 times in 100.
        for (size_t i = 0; i < records; ++i) {
            args.push_back(r.chance(70) ? "0" : word(r));
            args.push_back(word(r));
        }
        break;
    }
    case 1: {
        args.push_back("feed");
        size_t chunks = 1 + r.below(3);
        for (size_t i = 0; i < chunks; ++i)
            args.push_back(hostileHex(r, 20));
        break;
    }
    case 2:
        args.push_back("end");
        break;
    case 3:
        args.push_back("fail");
        // Half the failures name a code from 1 to 1500; the others leave the word out.
        if (r.chance(50))
            args.push_back(number(r.between(1, 1500)));
        break;
    case 4: // the replies, taken so that they do not pile up
        args.push_back("replies");
        break;
    default:
        args.push_back("state");
        break;
    }
    m_context.command("stream", args);
}

void WorldActions::transfer()
{
    RandomSource& r = m_context.random;
    switch (r.weighted({ 40, 40, 20 })) {
    case 0: {
        // Tiny chunks come slowly: a flood of reports would leave the program no idle
        // moment, which is the world's doing, not a program that does not answer.
        bool tiny = r.chance(15);
        long long ms = tiny ? r.between(25, 2000) : (r.chance(85) ? r.between(0, 50) : r.between(0, 2000));
        // The two draws belong together: a chunk of 1 to 3 bytes goes with a delay of at least 25
        // ms, so at most 40 chunks and 120 bytes in a second. Ordinary chunks may have no delay at
        // all, as they hold 512 bytes or more.
        long long bytes = tiny ? r.between(1, 3) : r.between(512, 16384);
        m_context.kavren("transfer", { "transfer", "chunk", number(ms), number(bytes) });
        break;
    }
    case 1:
        if (r.chance(40))
            m_context.kavren("transfer", { "transfer", "fail-after", "off" });
        else
            m_context.kavren("transfer", { "transfer", "fail-after", number(r.between(0, 100000)) });
        break;
    default:
        m_context.kavren("transfer", { "transfer", "state" });
        break;
    }
}

void WorldActions::power()
{
    RandomSource& r = m_context.random;
    // The first value fills three of the nine places and so comes up about a third of the time
    // when the list is used.
    static const std::vector<std::string> kFlags = { "0x00200000", "0x00200000", "0x00200000", "0x0020FFFF", "0x00210000",
        "0x00010000", "0x00100000", "0x00020000", "0x00300000" };
    if (r.chance(15)) {
        m_context.command("power", { "system", "power", "resume" });
        return;
    }
    std::vector<std::string> args { "system", "power", r.chance(90) ? r.pick(kFlags) : std::to_string(r.next() & 0xFFFFFFFFull) };
    if (r.chance(20))
        args.push_back(hostileText(r));
    m_context.command("power", args);
}

void WorldActions::mode()
{
    // Does not look at the present mode, so it may well send the one already in force.
    m_context.kavren("mode", { "mode", m_context.random.chance(50) ? "world" : "scripted" });
}

void WorldActions::happening()
{
    RandomSource& r = m_context.random;
    static const std::vector<std::string> kKeys = { "play", "pause", "stop", "forward", "backward" };
    switch (r.below(3)) {
    case 0:
        // The plain number is that of a contact of the first device, written without its space.
        m_context.kavren("happening", { "ring", r.chance(70) ? "07700900101" : hostileText(r) });
        break;
    case 1:
        m_context.kavren("happening", { "press", r.chance(85) ? r.pick(kKeys) : number(hostileNumber(r)) });
        break;
    default:
        m_context.kavren("happening", { "push" });
        break;
    }
}

void WorldActions::media()
{
    RandomSource& r = m_context.random;
    static const std::vector<std::string> kTitles = { "Media Player", "TCPMP" };
    std::string title = r.pick(kTitles);
    // A stop is sent for a title this class has started and not yet stopped. In the other 40 cases
    // of 100 the running title is started once more.
    if (m_players.count(title) && r.chance(60)) {
        m_context.command("media", { "peer", "media", "stop", title });
        m_players.erase(title);
        return;
    }
    Result started = m_context.command("media", { "peer", "media", "start", title, "0", "0", "200", "120" });
    // A player that failed to start is not recorded, so no stop is sent for it later.
    if (started.ok)
        m_players.insert(title);
}

void WorldActions::endMedia()
{
    for (const auto& title : m_players)
        m_context.command("media", { "peer", "media", "stop", title }, "(driver) the run is over");
    // Emptied after the loop, so a second call sends nothing.
    m_players.clear();
}

} // namespace soak
