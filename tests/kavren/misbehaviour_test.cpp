// Scripted results and outputs, and the misbehaviour switches robustness tests use:
// counts that change or lie, texts without a terminator, hidden entry points and an
// absent library.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "kavren_fixture.h"

#include <test_device_root.h>

extern char** environ;

namespace kt {

// Runs in a child process on the device root named by WINCE_ROOT; 0 when it holds.
int runScenario(const std::string& name)
{
    if (name == "absent") {
        HMODULE module = LoadLibraryW(u"KAVREN.dll");
        return module == nullptr && GetLastError() == static_cast<DWORD>(ERROR_MOD_NOT_FOUND) ? 0 : 1;
    }
    if (name == "hidden-from-load") {
        HMODULE module = LoadLibraryW(u"KAVREN.dll");
        if (!module)
            return 2;
        bool initHidden = GetProcAddressW(module, u"KAVREN_Init") == nullptr;
        bool unInitHidden = GetProcAddressW(module, u"KAVREN_UnInit") == nullptr;
        bool otherBound = GetProcAddressW(module, u"KAVREN_Connect") != nullptr;
        return initHidden && unInitHidden && otherBound ? 0 : 3;
    }
    return 99;
}

} // namespace kt

namespace {

// A device root of its own for a child process (a copy of the sample device);
// `withLibrary` installs KAVREN.dll, `world` replaces the sample's world.
test_root::DeviceRoot childRoot(bool withLibrary, const std::string& world)
{
    test_root::DeviceRoot root = test_root::DeviceRoot::sample("wince-kavren-child");
    if (withLibrary)
        root.install(test_root::Installed::Kavren);
    if (!world.empty())
        root.setWorld(world);
    return root;
}

int runChild(const std::string& scenario, const test_root::DeviceRoot& root)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "WINCE_ROOT=", 11) != 0)
            entries.emplace_back(*e);
    entries.push_back(root.environmentEntry());
    entries.push_back("KAVREN_TEST_SCENARIO=" + scenario);
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = { self.data(), nullptr };
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- The library as the binding sees it ----------------------------------------------------

class Binding : public kt::KavrenTest {
protected:
    void TearDown() override { kt::control().command("show all"); }
};

TEST_F(Binding, OneHiddenEntryPointIsMissingAndOnlyIt)
{
    command("hide KAVREN_PIMRegisterCallbackEx");
    SetLastError(0);
    EXPECT_EQ(kt::lookUp("KAVREN_PIMRegisterCallbackEx"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_NE(kt::lookUp("KAVREN_PIMRegisterCallback"), nullptr);
    command("show PIMRegisterCallbackEx");
    EXPECT_NE(kt::lookUp("KAVREN_PIMRegisterCallbackEx"), nullptr);
}

TEST_F(Binding, SeveralOrAllCanBeHidden)
{
    command("hide KAVREN_SetDefaultPinCode KAVREN_UnPairDevice KAVREN_AVRCPForcePause");
    int missing = 0;
#define KAVREN_TEST_LOOKUP(name, result, params) missing += kt::lookUp("KAVREN_" #name) ? 0 : 1;
    KAVREN_ENTRY_POINTS(KAVREN_TEST_LOOKUP)
    EXPECT_EQ(missing, 3);
    command("hide all");
    missing = 0;
    KAVREN_ENTRY_POINTS(KAVREN_TEST_LOOKUP)
#undef KAVREN_TEST_LOOKUP
    EXPECT_EQ(missing, KAVREN_ENTRY_POINT_COUNT);
    // The control channel itself stays reachable.
    EXPECT_NE(GetProcAddressW(kt::library(), KAVRENSIM_COMMAND_NAME), nullptr);
    EXPECT_EQ(kt::control().command("hide KAVREN_Nothing").rfind("error unknown entry point", 0), 0u);
}

TEST_F(Binding, WorldFileHidesNamesFromTheFirstLookUp)
{
    auto root = childRoot(true, "[library]\nhidden = KAVREN_Init, KAVREN_UnInit\n");
    EXPECT_EQ(runChild("hidden-from-load", root), 0);
}

TEST_F(Binding, AbsentLibraryIsNotFound)
{
    auto root = childRoot(false, "");
    EXPECT_EQ(runChild("absent", root), 0);
}

// ---- Scripted results and outputs -------------------------------------------------------------

class Scripted : public kt::KavrenTest {};

TEST_F(Scripted, ResultQueueThenNormalBehaviour)
{
    command("result KAVREN_Init 3 pass");
    EXPECT_EQ(KAVREN(Init)(), 3);
    EXPECT_NE(kt::control().command("state").find("running 0"), std::string::npos);
    EXPECT_EQ(KAVREN(Init)(), 0);
    EXPECT_NE(kt::control().command("state").find("running 1"), std::string::npos);
}

TEST_F(Scripted, LastResultStaysUntilCleared)
{
    command("result Connect 7");
    const BYTE phone[6] = { 1, 2, 3, 4, 5, 6 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(KAVREN(Connect)(phone, KAVREN_SVC_HF), 7);
    command("result Connect clear");
    EXPECT_EQ(KAVREN(Connect)(phone, KAVREN_SVC_HF), KAVREN_ERROR); // the stack is not started
    EXPECT_EQ(kt::control().command("result Connect soon").rfind("error", 0), 0u);
}

TEST_F(Scripted, OutputQueueForASingleValue)
{
    command("output GetRemoteName \"Out One\" \"Out Two\"");
    const BYTE anyone[6] = { 9, 9, 9, 9, 9, 9 };
    std::vector<std::u16string> names;
    for (int i = 0; i < 3; ++i) {
        WCHAR name[64] = {};
        EXPECT_EQ(KAVREN(GetRemoteName)(anyone, name), 0);
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string> { u"Out One", u"Out Two", u"Out Two" }));
}

TEST_F(Scripted, OutputRecordsForAnArray)
{
    command("output GetAllShortCuts \"01:02:03:04:05:06|Rec One\" \"0A:0A:0A:0A:0A:0A|\"");
    KAVREN_DEVICE_INFO devices[2] = {};
    int count = 2;
    ASSERT_EQ(KAVREN(GetAllShortCuts)(devices, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(kt::addressText(devices[0].addr), "01:02:03:04:05:06");
    EXPECT_EQ(std::u16string(devices[0].name), u"Rec One");
    EXPECT_EQ(devices[1].name[0], 0);
    command("output GetAllShortCuts");
    ASSERT_EQ(KAVREN(GetAllShortCuts)(nullptr, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(Scripted, ScriptedModeLeavesEveryCallbackToTheTests)
{
    command("mode scripted");
    KAVREN(RegisterConnectCallback)(kt::recordConnect);
    KAVREN(RegisterPairCallback)(kt::recordPair);
    const BYTE speaker[6] = { 0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A };
    ASSERT_EQ(KAVREN(Init)(), 0);
    EXPECT_EQ(KAVREN(Connect)(speaker, KAVREN_CLS_AVRCP_TG), 0);
    EXPECT_EQ(KAVREN(PairDevice)(speaker), 0);
    EXPECT_EQ(KAVREN(DeviceDiscovery)(kt::recordDiscovery), 0);
    EXPECT_FALSE(kt::Recorder::instance().waitForEvents("connect", 1, 100));
    EXPECT_TRUE(kt::Recorder::instance().events().empty());
    // A fired connection is a link the stack ends on UnInit.
    command("fire connect 1 0A:0B:0C:0D:0E:0F 2 wait");
    EXPECT_EQ(KAVREN(Connect)(speaker, KAVREN_CLS_AUDIO_SOURCE), KAVREN_ALREADY_CONNECTED);
    ASSERT_EQ(KAVREN(UnInit)(), 0);
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("connect", 2));
    EXPECT_EQ(kt::Recorder::instance().events("connect")[1].values, (std::vector<long long> { 0, 2 }));
}

// ---- Counts -------------------------------------------------------------------------------

struct CountCase {
    const char* name;
    const char* switchCommand;
    int firstCount; // what the first call reports
    int capacity; // the count the second call is given
    int written;
    int secondCount;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.name;
}

const CountCase kCounts[] = {
    { "negative", "switch count PIMGetContacts -1", -1, -1, 0, -1 },
    { "huge", "switch count PIMGetContacts 2147483647", 2147483647, 2, 2, 2147483647 },
    { "grows", "switch change PIMGetContacts 3", 3, 3, 3, 6 },
    { "shrinks", "switch change PIMGetContacts -2", 3, 3, 1, 1 },
    { "plain", "switch clear", 3, 3, 3, 3 },
};

class Counts : public kt::KavrenTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(Counts, SecondCallNeverWritesPastTheCallersCount)
{
    const CountCase& c = GetParam();
    command("mode scripted");
    command(c.switchCommand);
    int count = 0;
    ASSERT_EQ(KAVREN(PIMGetContacts)(nullptr, &count), 0);
    EXPECT_EQ(count, c.firstCount);
    size_t room = static_cast<size_t>(std::max(c.capacity, 0)) + 1;
    std::vector<KAVREN_CONTACT> buffer(room);
    std::memset(buffer.data(), 0xA5, room * sizeof(KAVREN_CONTACT));
    int asked = c.capacity;
    ASSERT_EQ(KAVREN(PIMGetContacts)(buffer.data(), &asked), 0);
    EXPECT_EQ(asked, c.secondCount);
    KAVREN_CONTACT untouched;
    std::memset(&untouched, 0xA5, sizeof untouched);
    int written = 0;
    for (const auto& record : buffer)
        written += std::memcmp(&record, &untouched, sizeof record) != 0 ? 1 : 0;
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(std::memcmp(&buffer.back(), &untouched, sizeof untouched), 0);
}

INSTANTIATE_TEST_SUITE_P(Switches, Counts, ::testing::ValuesIn(kCounts),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// ---- Texts without a terminator -------------------------------------------------------------

struct UnterminatedCase {
    const char* name;
    const char* entry;
    // Fills and returns the field the switch affects, as UTF-16 units (bytes widened).
    std::vector<unsigned> (*field)();
};

void PrintTo(const UnterminatedCase& c, std::ostream* os)
{
    *os << c.name;
}

const UnterminatedCase kUnterminated[] = {
    { "remote_name", "GetRemoteName",
        [] {
            const BYTE phone[6] = { 1, 2, 3, 4, 5, 6 };
            WCHAR name[64] = {};
            KAVREN(GetRemoteName)(phone, name);
            return std::vector<unsigned>(std::begin(name), std::end(name));
        } },
    { "shortcut_name", "GetAllShortCuts",
        [] {
            KAVREN_DEVICE_INFO info {};
            int count = 1;
            KAVREN(GetAllShortCuts)(&info, &count);
            return std::vector<unsigned>(std::begin(info.name), std::end(info.name));
        } },
    { "pin", "GetDefaultPinCode",
        [] {
            char pin[8] = {};
            int capacity = 8;
            KAVREN(GetDefaultPinCode)(pin, &capacity);
            return std::vector<unsigned>(std::begin(pin), std::end(pin));
        } },
    { "default_path", "GetDefaultPath",
        [] {
            WCHAR path[KAVREN_PATH_CHARS] = {};
            KAVREN(GetDefaultPath)(path);
            return std::vector<unsigned>(std::begin(path), std::end(path));
        } },
    { "dun_country", "DUNGetCountry",
        [] {
            KAVREN_DUN_ITEM item {};
            int count = 1;
            KAVREN(DUNGetCountry)(&item, &count);
            return std::vector<unsigned>(std::begin(item.name), std::end(item.name));
        } },
};

class Unterminated : public kt::KavrenTest, public ::testing::WithParamInterface<UnterminatedCase> {};

TEST_P(Unterminated, FieldIsFilledToItsEndWithoutANul)
{
    command(std::string("switch unterminated ") + GetParam().entry + " on");
    auto units = GetParam().field();
    EXPECT_EQ(std::count(units.begin(), units.end(), 0u), 0) << "a terminator was written";
    command(std::string("switch unterminated ") + GetParam().entry + " off");
    units = GetParam().field();
    EXPECT_GT(std::count(units.begin(), units.end(), 0u), 0);
}

INSTANTIATE_TEST_SUITE_P(Switches, Unterminated, ::testing::ValuesIn(kUnterminated),
    [](const ::testing::TestParamInfo<UnterminatedCase>& info) { return std::string(info.param.name); });

// ---- Held entry points ------------------------------------------------------------------------

TEST_F(Scripted, HeldCallBlocksItsCallerUntilReleased)
{
    command("hold KAVREN_Init UnInit");
    std::atomic<int> result { -1 };
    std::thread caller([&] { result = KAVREN(Init)(); });
    ASSERT_TRUE(waitUntil([] { return kt::control().command("held Init") == "ok 1"; }));
    // The call is journaled as begun, without a result; other entry points still answer.
    auto lines = kt::control().journal();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().name, "KAVREN_Init");
    EXPECT_NE(lines.back().text.find("KAVREN_Init()"), std::string::npos);
    EXPECT_EQ(lines.back().text.find(" = "), std::string::npos);
    WCHAR name[64] = {};
    EXPECT_EQ(KAVREN(GetLocalName)(name, 64), 0);
    EXPECT_EQ(result.load(), -1);
    command("release Init");
    caller.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(kt::control().command("held Init"), "ok 0");
    // Released once is released for good; UnInit stays held until reset lets it go.
    EXPECT_EQ(KAVREN(Init)(), 0);
    std::thread stopper([&] { result = KAVREN(UnInit)(); });
    ASSERT_TRUE(waitUntil([] { return kt::control().command("held UnInit") == "ok 1"; }));
    command("reset");
    stopper.join();
    EXPECT_EQ(kt::control().command("hold NoSuchEntry").rfind("error", 0), 0u);
    EXPECT_EQ(kt::control().command("held"), "error held NAME");
}

// ---- Many callers at once ------------------------------------------------------------------

TEST_F(Scripted, CallersOnManyThreadsWhileCallbacksRun)
{
    ASSERT_EQ(KAVREN(Init)(), 0);
    KAVREN(RegisterConnectCallback)(kt::recordConnect);
    KAVREN(HFAP_RegisterCallback)(0, kt::recordHandsFree);
    const BYTE phone[6] = { 1, 2, 3, 4, 5, 6 };
    std::atomic<bool> stop { false };
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                short service = (t % 2) ? KAVREN_SVC_HF : KAVREN_SVC_SPP;
                KAVREN(Connect)(phone, service);
                KAVREN(IsConnected)(phone, service);
                KAVREN_DEVICE_INFO devices[4];
                int count = 4;
                KAVREN(GetAllShortCuts)(devices, &count);
                KAVREN(Disconnect)(phone, service);
            }
        });
    }
    std::thread firer([&] {
        while (!stop)
            kt::control().command("fire hf 21 text hello wait");
    });
    std::thread reader([&] {
        while (!stop)
            kt::control().journal();
    });
    for (auto& caller : callers)
        caller.join();
    stop = true;
    firer.join();
    reader.join();
    command("fire connect 0 null 1 wait"); // drains the stack thread's queue behind it
    size_t calls = 0;
    for (const auto& line : kt::control().journal())
        calls += line.callback ? 0 : 1;
    EXPECT_EQ(calls, 3u + 4u * 200u * 4u);
    EXPECT_EQ(KAVREN(UnInit)(), 0);
}

} // namespace
