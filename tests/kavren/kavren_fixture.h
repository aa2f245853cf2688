// Shared pieces of the simulator's tests: the temporary device root, the library loaded
// as a console loads it, its control client and a recorder for callbacks.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <kavren/KAVREN.h>
#include <kavren/sim_control.h>
#include <wait_until.h>

namespace kt {

// The temporary device root of this test process.
std::filesystem::path root();
// KAVREN.dll loaded with LoadLibraryW by its bare name, once per process.
HMODULE library();
kavren::SimClient& control();
FARPROC lookUp(const std::string& name);

// Writes `text` as the world file and resets the simulator onto it.
void useWorld(const std::string& text);
// A world with fast timings: a phone 06:05:04:03:02:01, a speaker 0A:0B:0C:0D:0E:0F, a
// nameless serial device 11:11:11:11:11:11 and an out-of-sight phone 22:22:22:22:22:22.
extern const char* const kTestWorld;

// The tests' one polling helper, by the name these tests have always called it.
using ::waitUntil;

// The library's thread ids, from the control channel.
std::vector<DWORD> libraryThreads();

// What a callback saw.
struct Event {
    std::string kind;
    std::vector<long long> values;
    std::string text;
    DWORD thread = 0;
};

// Callbacks record here; tests read with events() and wait with waitForEvents().
class Recorder {
public:
    static Recorder& instance();
    void add(Event event);
    std::vector<Event> events();
    std::vector<Event> events(const std::string& kind);
    bool waitForEvents(const std::string& kind, size_t count, int ms = 10000);
    void clear();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// Recording callbacks of every type.
int recordConnect(BOOL connected, BYTE* addr, short code);
int recordPair(BOOL succeeded, BYTE* addr);
int recordDiscovery(BOOL finished, KAVREN_DEVICE_INFO info);
int recordHandsFree(UINT event, LPARAM param); // events 10, 11, 21, 23 as text; 17, 18 as a byte
void recordPim(int status);
int recordPassThrough(int operation, int state);
int recordListing(KAVREN_FTP_ITEM* item); // frees the item
void recordTransfer(int first, int last, int reserved, int total, int chunk);
void recordReceived(const WCHAR* path);
void recordMute(BOOL mute);
void recordPhoneSupport(BOOL supported);

std::string addressText(const BYTE* addr);
std::string narrow(const WCHAR* text, size_t limit = 1024);

// Every test starts on the test world in world mode, with an empty recorder.
class KavrenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void command(const std::string& text);
};

} // namespace kt

// The entry point `name` as its table field type, looked up with GetProcAddressW.
#define KAVREN(name) (reinterpret_cast<PFN_KAVREN_##name>(kt::lookUp("KAVREN_" #name)))
