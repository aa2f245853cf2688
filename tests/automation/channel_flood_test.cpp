// System test: floods of the automation channel. Connections beyond the server's limit
// are refused, also when no thread can be made for them, and the program serves again
// once they go; a command line beyond the limit is refused by its start, and the program
// goes on serving.
#include "sample_program.h"

#include "protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using sample_run::SampleProgram;
using wince::automation::Client;
using wince::automation::Result;
namespace protocol = wince::automation::protocol;

const std::string kBusyLine = std::string("error \"") + protocol::kBusy + "\"\n";

// Connections that say nothing, held open until the test lets them go.
class IdleConnections {
public:
    IdleConnections(const std::string& socket, int count)
    {
        sockaddr_un address;
        if (!protocol::fillAddress(socket, address))
            return;
        for (int i = 0; i < count; ++i) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return;
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
                ::close(fd);
                return;
            }
            m_fds.push_back(fd);
        }
    }
    ~IdleConnections() { closeAll(); }
    void closeAll()
    {
        for (int fd : m_fds)
            ::close(fd);
        m_fds.clear();
    }
    size_t size() const { return m_fds.size(); }
    // How many the program refused (answered kBusy and closed) and how many it keeps.
    // Call it after a later connection was answered: connections are taken in the order
    // they came, and a refusal is written before the next is taken.
    void count(int& refused, int& kept) const
    {
        refused = kept = 0;
        for (int fd : m_fds) {
            pollfd p { fd, POLLIN, 0 };
            if (::poll(&p, 1, 0) <= 0) {
                ++kept;
                continue;
            }
            std::string text;
            char buffer[256];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;)
                text.append(buffer, static_cast<size_t>(n));
            EXPECT_EQ(text, kBusyLine);
            ++refused;
        }
    }

private:
    std::vector<int> m_fds;
};

class ChannelFloods : public ::testing::Test {
protected:
    test_root::DeviceRoot m_root = test_root::DeviceRoot::sample("wince-flood");
};

// A command sent after the idle connections: once it is answered, the program has taken
// each of them. Served or refused, it is answered.
void answerAfter(const std::string& socket)
{
    Result probe = Client(socket, 0).windows();
    EXPECT_TRUE(probe.ok || probe.error == protocol::kBusy) << probe.error;
}

TEST_F(ChannelFloods, ConnectionsBeyondTheLimitAreRefusedAndServingResumesOnceTheyGo)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    const int beyond = 8;
    IdleConnections idle(program.socket(), protocol::kMaxConnections + beyond);
    ASSERT_EQ(idle.size(), static_cast<size_t>(protocol::kMaxConnections + beyond));
    answerAfter(program.socket());
    int refused = 0, kept = 0;
    idle.count(refused, kept);
    EXPECT_LE(kept, protocol::kMaxConnections);
    EXPECT_GE(refused, beyond);

    idle.closeAll();
    // Asked again while the program is still letting them go.
    Result served = Client(program.socket(), 20000).windows();
    EXPECT_TRUE(served.ok) << served.error;
    EXPECT_TRUE(program.running());
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

// Clients that waited for the program's end and gave up hold no place once they have
// gone: more of them than the limit, one after another, leave the program serving.
TEST_F(ChannelFloods, ClientsThatStoppedWaitingForTheEndHoldNoPlace)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    const Client impatient(program.socket(), 20000);
    for (int i = 0; i < protocol::kMaxConnections + 8; ++i) {
        Result waited = impatient.waitExit(1);
        ASSERT_FALSE(waited.ok) << i;
        ASSERT_EQ(waited.error, "no answer in time") << i;
    }
    Result served = Client(program.socket(), 0).windows();
    EXPECT_TRUE(served.ok) << served.error;
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

long addressSpaceOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kib = 0;
    while (status >> key)
        if (key == "VmSize:" && status >> kib)
            return kib * 1024;
    return -1;
}

// With its address space held a few thread stacks above what it uses, the program can
// make no thread for most connections: it refuses them and lives on. The sanitizers
// reserve address space of their own, so the sanitized builds skip this test.
TEST_F(ChannelFloods, ConnectionsNoThreadCanBeMadeForAreRefusedNotTheProgram)
{
    if (kSanitized)
        GTEST_SKIP() << "a sanitized program's address space cannot be held";
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    const long used = addressSpaceOf(program.pid());
    ASSERT_GT(used, 0);
    rlimit before {};
    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_AS, nullptr, &before), 0);
    rlimit held = before;
    held.rlim_cur = static_cast<rlim_t>(used) + 24 * 1024 * 1024;
    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_AS, &held, nullptr), 0);

    IdleConnections idle(program.socket(), protocol::kMaxConnections);
    ASSERT_EQ(idle.size(), static_cast<size_t>(protocol::kMaxConnections));
    answerAfter(program.socket());
    // Room for a few stacks: most connections found no thread, below the limit.
    int refused = 0, kept = 0;
    idle.count(refused, kept);
    EXPECT_LT(kept, protocol::kMaxConnections / 2);
    EXPECT_TRUE(program.running());

    idle.closeAll();
    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_AS, &before, nullptr), 0);
    Result served = Client(program.socket(), 20000).windows();
    EXPECT_TRUE(served.ok) << served.error;
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

TEST_F(ChannelFloods, ACommandLineBeyondTheLimitIsRefusedByItsStart)
{
    SampleProgram program(m_root);
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    const Client client(program.socket(), 20000);
    // `peer sample` answers its arguments: "peer", tab, "sample", tab and the payload.
    const size_t head = std::string("peer\tsample\t").size();
    const std::string tooLong = "the command is longer than " + std::to_string(protocol::kMaxCommandLength)
        + " bytes: peer\tsample\t" + std::string(64 - head, 'x') + "...";
    struct Case {
        const char* what;
        size_t lineLength;
        std::string error; // empty: answered
    };
    const Case cases[] = {
        { "the longest taken", protocol::kMaxCommandLength, "" },
        { "one byte more", protocol::kMaxCommandLength + 1, tooLong },
        { "megabytes more", 4 * 1024 * 1024, tooLong },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string payload(c.lineLength - head, 'x');
        Result result = client.peer("sample", { payload });
        if (c.error.empty()) {
            ASSERT_TRUE(result.ok) << result.error.substr(0, 200);
            EXPECT_EQ(result.lines[0]["args"][0].asString(), payload);
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.error, c.error);
        }
    }
    // An unknown command is quoted by its start only.
    Result unknown = client.command({ std::string(60000, 'u') });
    EXPECT_EQ(unknown.error, "unknown command or missing arguments: " + std::string(64, 'u') + "...");
    EXPECT_TRUE(client.windows().ok);
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

} // namespace
