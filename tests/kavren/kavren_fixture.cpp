/*
 * Gives the tests one loaded library, one control client, a simulated world reset from text and a
 * store of callback events. SetUp checks the library and the client, resets the world through
 * useWorld and clears the store last. The record functions run on whichever thread calls back,
 * turn their arguments into an Event and pass it to the single Recorder, which guards its list
 * with a lock and wakes waiting tests. setRoot has to come before everything that uses root() or
 * useWorld.
 */
#include "kavren_fixture.h"

#include <test_device_root.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kt {

// A raw string, so the backslashes in paths stand as written. Tests depend on its figures:
// spp_port 7 becomes COM7, and the 1000 bytes of a.jpg fix the expected chunk reports. Several
// entries leave fields empty on purpose of coverage, such as a contact without a name.
const char* const kTestWorld = R"(
[adapter]
name = Test Adapter
address = 00:11:22:33:44:55
pin = 0000
version = KAVREN test 1.0
download_path = \My Flash Disk\Downloads
spp_port = 7

[timing]
discovery_ms = 5
connect_ms = 5
pair_ms = 5
pim_ms = 10
answer_ms = 10
transfer_chunk_ms = 0
transfer_chunk_bytes = 250

[device 06:05:04:03:02:01]
name = Phone One
services = hf, dun, ftp, spp, opp, pbap
paired = yes
signal = 4
battery = 2
contact = Ann | 111 | 222 | 333
contact = Bob | | | 444
contact = | 555 | |
calllog = incoming | Ann | 333 | 2024-05-01
calllog = missed | | 999 | 2024-05-02
calllog = outgoing | Bob | 444 | 2024-05-03
phonebook = Phone One |
phonebook = Phone One | SIM
opp_contact = Cleo | s1 | s2 | s3 | s4 | s5 | s6 | s7
dun_country = 44 | United Kingdom
dun_country = 49 | Germany
dun_country = 99 |
dun_provider = 44 | 4401 | Example Mobile
dun_provider = 44 | 4402 | Sample Telecom
dun_params = 4401 | *99# | web | secret | | +CGDCONT=1,"IP","internet"
folder = \Pictures
file = \Pictures\a.jpg | 1000
file = \notes.txt | text:hello
folder = \Music

[device 0A:0B:0C:0D:0E:0F]
name = Speaker
services = a2dp, avrcp
paired = no
volume = 8

[device 11:11:11:11:11:11]
services = spp

[device 22:22:22:22:22:22]
name = Far Phone
services = hf
visible = no
pairing = reject
)";

namespace {
// Borrowed, not owned: null until setRoot is called, and the object must outlive every use of
// root() and useWorld.
test_root::DeviceRoot* g_root = nullptr;
} // namespace

void setRoot(test_root::DeviceRoot& root)
{
    g_root = &root;
}

std::filesystem::path root()
{
    return g_root->path();
}

HMODULE library()
{
    // Loaded on the first call and kept. A failed load is kept as null too and not tried again,
    // which SetUp reports.
    static HMODULE module = LoadLibraryW(u"KAVREN.dll");
    return module;
}

kavren::SimClient& control()
{
    static kavren::SimClient client(
        reinterpret_cast<KAVRENSIM_COMMAND>(GetProcAddressW(library(), KAVRENSIM_COMMAND_NAME)));
    return client;
}

FARPROC lookUp(const std::string& name)
{
    std::u16string wide(name.begin(), name.end());
    return GetProcAddressW(library(), wide.c_str());
}

void useWorld(const std::string& text)
{
    g_root->setWorld(text);
    std::string reply = control().command("reset " + (root() / "bluetooth.world").string());
    ASSERT_EQ(reply.rfind("ok", 0), 0u) << reply;
}

std::vector<DWORD> libraryThreads()
{
    std::vector<DWORD> ids;
    std::string reply = control().command("threads");
    size_t at = 0;
    // Takes the hex digits after each " 0x" and steps past the marker, so "ok 0x1A 0x2B" gives
    // 0x1A and 0x2B.
    while ((at = reply.find(" 0x", at)) != std::string::npos) {
        ids.push_back(static_cast<DWORD>(std::stoul(reply.substr(at + 3), nullptr, 16)));
        at += 3;
    }
    return ids;
}

Recorder& Recorder::instance()
{
    // Never destroyed: the library's threads may still deliver a callback while the
    // process exits.
    static Recorder* recorder = new Recorder;
    return *recorder;
}

void Recorder::add(Event event)
{
    // Replaces the 0 the record functions pass; it must run on the callback's own thread to name
    // the right one.
    event.thread = GetCurrentThreadId();
    std::lock_guard guard(m_lock);
    m_events.push_back(std::move(event));
    m_changed.notify_all();
}

std::vector<Event> Recorder::events()
{
    std::lock_guard guard(m_lock);
    return m_events;
}

std::vector<Event> Recorder::events(const std::string& kind)
{
    std::lock_guard guard(m_lock);
    std::vector<Event> out;
    for (const auto& e : m_events)
        if (e.kind == kind)
            out.push_back(e);
    return out;
}

bool Recorder::waitForEvents(const std::string& kind, size_t count, int ms)
{
    std::unique_lock lock(m_lock);
    // Counts matching events since the last clear, not since this call, so events already stored
    // satisfy it at once. A time-out gives false.
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        size_t n = 0;
        for (const auto& e : m_events)
            n += e.kind == kind ? 1 : 0;
        return n >= count;
    });
}

void Recorder::clear()
{
    std::lock_guard guard(m_lock);
    m_events.clear();
}

std::string addressText(const BYTE* addr)
{
    if (!addr)
        return "null";
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", addr[5], addr[4], addr[3], addr[2], addr[1],
        addr[0]);
    return text;
}

std::string narrow(const WCHAR* text, size_t limit)
{
    std::string out;
    for (size_t i = 0; text && i < limit && text[i]; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

int recordConnect(BOOL connected, BYTE* addr, short code)
{
    Recorder::instance().add({ "connect", { connected, code }, addressText(addr), 0 });
    return 1;
}

int recordPair(BOOL succeeded, BYTE* addr)
{
    Recorder::instance().add({ "pair", { succeeded }, addressText(addr), 0 });
    return 1;
}

int recordDiscovery(BOOL finished, KAVREN_DEVICE_INFO info)
{
    Recorder::instance().add(
        { "discovery", { finished }, addressText(info.addr) + " " + narrow(info.name, KAVREN_NAME_CHARS), 0 });
    return 0;
}

int recordHandsFree(UINT event, LPARAM param)
{
    std::string text;
    // For these events the parameter points to a string, and for 17 and 18 to a single byte,
    // stored as a number in text. For other events it is not followed, as it may be a plain
    // number.
    if (param && (event == 10 || event == 11 || event == 21 || event == 23))
        text = reinterpret_cast<const char*>(param);
    if (param && (event == 17 || event == 18))
        text = std::to_string(*reinterpret_cast<const unsigned char*>(param));
    Recorder::instance().add({ "hf", { event, static_cast<long long>(param) }, text, 0 });
    return 1;
}

void recordPim(int status)
{
    Recorder::instance().add({ "pim", { status }, {}, 0 });
}

int recordPassThrough(int operation, int state)
{
    Recorder::instance().add({ "passthrough", { operation, state }, {}, 0 });
    return 1;
}

int recordListing(KAVREN_FTP_ITEM* item)
{
    // Null marks the end of the list. A real item belongs to this callback, which copies what it
    // needs and then frees it.
    if (!item) {
        Recorder::instance().add({ "listing", { -1 }, "(end)", 0 });
        return 1;
    }
    Recorder::instance().add(
        { "listing", { item->dwFileAttributes, item->nFileSizeLow }, narrow(item->cFileName, MAX_PATH), 0 });
    std::free(item);
    return 1;
}

void recordTransfer(int first, int last, int reserved, int total, int chunk)
{
    Recorder::instance().add({ "transfer", { first, last, reserved, total, chunk }, {}, 0 });
}

void recordReceived(const WCHAR* path)
{
    Recorder::instance().add({ "received", {}, narrow(path), 0 });
}

void recordMute(BOOL mute)
{
    Recorder::instance().add({ "mute", { mute }, {}, 0 });
}

void recordPhoneSupport(BOOL supported)
{
    Recorder::instance().add({ "phone-support", { supported }, {}, 0 });
}

void KavrenTest::SetUp()
{
    ASSERT_NE(library(), nullptr) << "KAVREN.dll did not load, error " << GetLastError();
    ASSERT_TRUE(control().valid());
    // A failed assertion in useWorld returns only from useWorld, so SetUp goes on, but gtest then
    // skips the test body.
    useWorld(kTestWorld);
    Recorder::instance().clear();
}

void KavrenTest::command(const std::string& text)
{
    std::string reply = control().command(text);
    ASSERT_EQ(reply.rfind("ok", 0), 0u) << text << " -> " << reply;
}

} // namespace kt
