// System test: the automation socket is its user's alone. Its mode does not depend on the
// umask the program starts with, a client of another user is refused and served nothing,
// the exit code file is written without following links planted beside the socket, and
// the client reads only an exit code file its own user's program could have written.
#include "sample_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <case_name.h>

namespace {

namespace fs = std::filesystem;
using sample_run::control;
using sample_run::CtlChild;
using sample_run::CtlResult;
using sample_run::SampleProgram;
using sample_run::Start;

// An unprivileged user (nobody) that a test run as root becomes to act as another user.
constexpr uid_t kOtherUser = 65534;
// How long a wince-ctl that should answer at once is given before it counts as hung.
constexpr int kAnswerMs = 20000;

std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A folder of the test's own for the socket, removed at the end; `mode` lets another user
// pass through it (0711) or not (0700).
class SocketFolder {
public:
    explicit SocketFolder(mode_t mode)
    {
        std::string name = (fs::temp_directory_path() / "wince-access-XXXXXX").string();
        if (::mkdtemp(name.data()))
            m_path = name;
        ::chmod(m_path.c_str(), mode);
    }
    ~SocketFolder()
    {
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

class ChannelAccess : public ::testing::Test {
protected:
    test_root::DeviceRoot m_root = test_root::DeviceRoot::sample("wince-access");
};

class SocketMode : public ChannelAccess, public ::testing::WithParamInterface<int> {};

TEST_P(SocketMode, IsTheOwnersAloneWhateverTheUmask)
{
    SocketFolder folder(0700);
    SampleProgram program(m_root, Start { (folder.path() / "auto.sock").string(), GetParam() });
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    struct stat info {};
    ASSERT_EQ(::lstat(program.socket().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    // Nothing of how it was made is left beside it.
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string> { "auto.sock" });
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

INSTANTIATE_TEST_SUITE_P(Umask, SocketMode, ::testing::Values(0000, 0002),
                         [](const auto& info) { return "Umask0" + std::to_string(info.param); });

// Another user's wince-ctl is refused: by the socket's mode as the program made it, and
// by the program itself when the socket has been opened to everyone. Either way it says
// "permission denied" and what it asked is not done. Changing user needs root: the test
// is skipped when it cannot.
TEST_F(ChannelAccess, AnotherUsersClientIsRefusedAndServedNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    SocketFolder folder(0711);
    SampleProgram program(m_root, Start { (folder.path() / "auto.sock").string() });
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    struct Case {
        const char* what;
        bool openToAll;
    };
    for (const Case& c : { Case { "as made", false }, Case { "opened to all", true } }) {
        SCOPED_TRACE(c.what);
        if (c.openToAll) {
            ASSERT_EQ(::chmod(program.socket().c_str(), 0666), 0);
        }
        CtlResult refused = program.ctlAs(kOtherUser, { "type", "Sample", "1001", "intruder" });
        if (refused.status == 77)
            GTEST_SKIP() << "this process cannot change its user";
        EXPECT_EQ(refused.status, 1) << refused.output;
        ASSERT_FALSE(refused.lines.empty()) << refused.output;
        EXPECT_EQ(refused.lines.back()["error"].asString(), "permission denied");
        ASSERT_EQ(program.ctl({ "idle" }).status, 0);
        EXPECT_EQ((*control(program.ctl({ "controls", "Sample" }), 1001))["text"].asString(), "");
    }
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);
}

// Links planted at the exit file's old temporary name and at its own name, pointing at a
// file only its owner may write: the program's exit code replaces the link at the exit
// file's name and the file pointed at stays as it was.
TEST_F(ChannelAccess, TheExitFileIsWrittenWithoutFollowingLinks)
{
    SocketFolder folder(0700);
    const fs::path socket = folder.path() / "auto.sock";
    const fs::path kept = folder.path() / "kept";
    {
        std::ofstream(kept) << "kept\n";
    }
    ::chmod(kept.c_str(), 0600);
    fs::create_symlink(kept, socket.string() + ".exit.tmp");
    SampleProgram program(m_root, Start { socket.string() });
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    // The program cleared the exit file of any earlier run when it started: planted now.
    fs::create_symlink(kept, socket.string() + ".exit");
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    EXPECT_EQ(program.reap(), 2);

    EXPECT_EQ(fileText(kept), "kept\n");
    const fs::path exitFile = socket.string() + ".exit";
    struct stat info {};
    ASSERT_EQ(::lstat(exitFile.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(fileText(exitFile), "2\n");
    CtlResult code = program.ctl({ "exit-code" });
    ASSERT_EQ(code.status, 0) << code.output;
    EXPECT_EQ(code.lines[0]["exit_code"].asInt(), 2);
    // No temporary file is left, and the planted link at the old name is untouched.
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string> { "auto.sock.exit", "auto.sock.exit.tmp", "kept" }));
    EXPECT_TRUE(fs::is_symlink(socket.string() + ".exit.tmp"));
}

// The error wince-ctl reported last, or "" when it reported none.
std::string errorOf(const CtlResult& result)
{
    return result.lines.empty() ? "" : result.lines.back()["error"].asString();
}

// What someone sharing the socket's folder may plant at "<socket>.exit" while the program
// runs, each holding the exit code 0, and whether the client may take it as the program's.
struct PlantedExitFile {
    const char* name;
    void (*plant)(const fs::path& exitFile);
    bool trusted;
    bool needsRoot = false; // to make a file of another user
};

void writeCodeZero(const fs::path& file, mode_t mode)
{
    {
        std::ofstream(file) << "0\n";
    }
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

const PlantedExitFile kPlantedExitFiles[] = {
    // Opening a FIFO for reading waits for a writer that never comes.
    { "Fifo", [](const fs::path& exitFile) { ASSERT_EQ(::mkfifo(exitFile.c_str(), 0600), 0); }, false },
    { "LinkToAPrivateFile",
      [](const fs::path& exitFile) {
          const fs::path target = exitFile.parent_path() / "code";
          writeCodeZero(target, 0600);
          fs::create_symlink(target, exitFile);
      },
      false },
    { "GroupMayRead", [](const fs::path& exitFile) { writeCodeZero(exitFile, 0640); }, false },
    { "AllMayRead", [](const fs::path& exitFile) { writeCodeZero(exitFile, 0644); }, false },
    { "AllMayWrite", [](const fs::path& exitFile) { writeCodeZero(exitFile, 0666); }, false },
    { "AnotherUsersPrivateFile",
      [](const fs::path& exitFile) {
          writeCodeZero(exitFile, 0600);
          ASSERT_EQ(::chown(exitFile.c_str(), kOtherUser, kOtherUser), 0);
      },
      false, true },
    // What the program itself writes: trusted, so the client answers from it.
    { "OwnPrivateFile", [](const fs::path& exitFile) { writeCodeZero(exitFile, 0600); }, true },
};

void PrintTo(const PlantedExitFile& planted, std::ostream* os)
{
    *os << planted.name;
}

class ExitFilePlanted : public ChannelAccess, public ::testing::WithParamInterface<PlantedExitFile> {};

// While the program runs, exit-code and wait-exit report what the program says: it is
// still running, and wait-exit waits for its real end and its real exit code (2, the
// close). Only a regular file of the client's own user that group and others cannot
// reach is read in its place; anything else is as if there were none, and never holds
// the client up.
TEST_P(ExitFilePlanted, IsReadOnlyWhenItIsTheUsersPrivateFile)
{
    const PlantedExitFile& planted = GetParam();
    if (planted.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "making a file of another user needs root";
    SocketFolder folder(0700);
    SampleProgram program(m_root, Start { (folder.path() / "auto.sock").string() });
    ASSERT_TRUE(program.waitForWindow("Sample").isObject());
    planted.plant(program.socket() + ".exit");
    if (HasFatalFailure())
        return;

    CtlResult code = program.ctlWithin({ "exit-code" }, kAnswerMs);
    ASSERT_FALSE(code.hung) << "exit-code did not answer";
    CtlResult waited = program.ctlWithin({ "wait-exit", "300" }, kAnswerMs);
    ASSERT_FALSE(waited.hung) << "wait-exit did not answer";
    if (planted.trusted) {
        ASSERT_EQ(code.status, 0) << code.output;
        EXPECT_EQ(code.lines.at(0)["exit_code"].asInt(), 0);
        ASSERT_EQ(waited.status, 0) << waited.output;
        EXPECT_EQ(waited.lines.at(0)["exit_code"].asInt(), 0);
        EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
        EXPECT_EQ(program.reap(), 2);
        return;
    }
    EXPECT_EQ(code.status, 1) << code.output;
    EXPECT_EQ(errorOf(code), "the program is still running");
    // The program does not end by itself: the wait runs out.
    EXPECT_EQ(waited.status, 1) << waited.output;
    EXPECT_EQ(errorOf(waited), "no answer in time");

    CtlChild waiting(program, { "wait-exit", "20000" });
    EXPECT_EQ(program.ctl({ "close", "Sample" }).status, 0);
    CtlResult ended = waiting.finish(kAnswerMs);
    ASSERT_EQ(ended.status, 0) << ended.output;
    EXPECT_EQ(ended.lines.at(0)["exit_code"].asInt(), 2);
    EXPECT_EQ(program.reap(), 2);
}

INSTANTIATE_TEST_SUITE_P(Planted, ExitFilePlanted, ::testing::ValuesIn(kPlantedExitFiles),
                         [](const auto& info) { return caseName(info.param.name); });

} // namespace
