// Named mutexes and message queues seen by the other processes of the device
// (single-instance detection, the memory tuning's "wince_organiseMemory", the generator's
// lock on its description, the power monitor's queue), with a child program as the other
// process.
#include <windows.h>

#include <case_name.h>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <wince/wait_testing.h>

#include "ipc_device.h"

extern char** environ;

namespace {

struct Child {
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
};

Child spawn(const char* mode, const std::string& name)
{
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = ipc_test::childProgram().string();
    char* argv[] = { const_cast<char*>(program.c_str()), const_cast<char*>(mode), const_cast<char*>(name.c_str()), nullptr };
    Child child;
    EXPECT_EQ(posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    child.toChild = in[1];
    child.fromChild = out[0];
    return child;
}

int finish(Child& child)
{
    close(child.toChild);
    close(child.fromChild);
    int status = 0;
    waitpid(child.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the child's "create": 10 when it found the name taken, 20 when it made it.
int createInChild(const std::string& name)
{
    Child child = spawn("create", name);
    return finish(child);
}

std::string readLine(int fd)
{
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

TEST(NamedAcrossProcesses, AMutexThisProcessHoldsExistsForAnother)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"wince_organiseMemory");
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    ReleaseMutex(mutex);
    EXPECT_EQ(createInChild("wince_organiseMemory"), 10);
    // Names are exact.
    EXPECT_EQ(createInChild("wince_organisememory"), 20);
    CloseHandle(mutex);
    EXPECT_EQ(createInChild("wince_organiseMemory"), 20);
}

TEST(NamedAcrossProcesses, AMutexAnotherProcessHoldsExistsHere)
{
    Child child = spawn("hold", "Vantorel single instance");
    ASSERT_EQ(readLine(child.fromChild), "ready 0");
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Vantorel single instance");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // As for any existing mutex, the initial ownership was not granted.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    // Within this process the name now answers as usual.
    HANDLE again = CreateMutexW(nullptr, FALSE, u"Vantorel single instance");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(again);
    CloseHandle(mutex);
    EXPECT_EQ(finish(child), 20);

    // Once the other process let go, the name is free.
    HANDLE fresh = CreateMutexW(nullptr, TRUE, u"Vantorel single instance");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(ReleaseMutex(fresh));
    CloseHandle(fresh);
}

TEST(NamedAcrossProcesses, AProcessThatDiesLetsGo)
{
    const std::string name(100, 'n'); // a long name takes the hashed lock file
    Child child = spawn("hold", name);
    ASSERT_EQ(readLine(child.fromChild), "ready 0");
    EXPECT_EQ(createInChild(name), 10);
    kill(child.pid, SIGKILL);
    finish(child);
    EXPECT_EQ(createInChild(name), 20);
}

// ---- A named mutex's ownership is the device's -------------------------------------

std::u16string wide(const std::string& name)
{
    return std::filesystem::path(name).u16string();
}

// The child's "try": 30 when the mutex is owned elsewhere, 31 when it was free, 32 when
// its last owner ended owning it.
int tryInChild(const std::string& name)
{
    Child child = spawn("try", name);
    return finish(child);
}

struct LettingGo {
    const char* name;
    const char* mode; // the child's
    bool killed;      // killed instead of told to go on
    DWORD waitHere;   // what the wait here ends with
    int childExit;    // -1: killed
};
void PrintTo(const LettingGo& c, std::ostream* os)
{
    *os << "the owner " << c.name;
}
class MutexOwnedElsewhere : public ::testing::TestWithParam<LettingGo> { };

TEST_P(MutexOwnedElsewhere, BlocksAWaitHereUntilTheOwnerLetsGo)
{
    const std::string name = "shared lock " + std::string(GetParam().name);
    Child child = spawn(GetParam().mode, name);
    ASSERT_EQ(readLine(child.fromChild), "owned 0");
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide(name).c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(mutex, 20), WAIT_TIMEOUT);

    // The owner lets go only once this thread waits.
    std::thread lettingGo([&] {
        EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(mutex, 1, 10000));
        if (GetParam().killed) {
            kill(child.pid, SIGKILL);
        } else {
            close(child.toChild);
            child.toChild = -1;
        }
    });
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), GetParam().waitHere);
    lettingGo.join();
    EXPECT_EQ(finish(child), GetParam().childExit);

    // Owned here now: the other processes wait; released, it is free and not abandoned.
    EXPECT_EQ(tryInChild(name), 30);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(tryInChild(name), 31);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

INSTANTIATE_TEST_SUITE_P(Owners, MutexOwnedElsewhere,
    ::testing::Values(LettingGo { "releases it", "own", false, WAIT_OBJECT_0, 20 },
        LettingGo { "ends owning it", "own-exit", false, WAIT_ABANDONED, 21 },
        LettingGo { "is killed owning it", "own", true, WAIT_ABANDONED, -1 }),
    [](const ::testing::TestParamInfo<LettingGo>& info) { return caseName(info.param.name); });

DWORD ownAndEnd(LPVOID parameter)
{
    return WaitForSingleObject(static_cast<HANDLE>(parameter), 0);
}

TEST(NamedAcrossProcesses, AMutexOwnedHereMakesAnotherProcessWait)
{
    const std::string name = "owned from its creation";
    HANDLE mutex = CreateMutexW(nullptr, TRUE, wide(name).c_str());
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(tryInChild(name), 30);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(tryInChild(name), 31);

    // A thread here that ends owning it leaves it abandoned for the next owner, whichever
    // process that is; that owner alone is told.
    HANDLE thread = CreateThread(nullptr, 0, ownAndEnd, mutex, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 99;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(tryInChild(name), 32);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(NamedAcrossProcesses, WaitingForAllOfASharedMutexAndMoreFailsLoudly)
{
    HANDLE handles[2] = { CreateMutexW(nullptr, FALSE, u"shared lock wait all"), CreateEventW(nullptr, TRUE, TRUE, nullptr) };
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(handles[0]));
    CloseHandle(handles[0]);
    CloseHandle(handles[1]);
}

// Named message queues: only the name's existence crosses processes; each process's
// queue and its messages stay its own.
TEST(NamedAcrossProcesses, AQueueAnotherProcessHoldsExistsHereButItsMessagesDoNotCross)
{
    Child child = spawn("hold-queue", "MonitorSysPower");
    ASSERT_EQ(readLine(child.fromChild), "ready 0");
    MSGQUEUEOPTIONS reader = { sizeof(MSGQUEUEOPTIONS), 0, 0, 44, TRUE };
    HANDLE queue = CreateMsgQueue(u"MonitorSysPower", &reader);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The handle reaches a queue of this process: what is written here is read here.
    MSGQUEUEOPTIONS sender = { sizeof(MSGQUEUEOPTIONS), 0, 5, 44, FALSE };
    HANDLE writer = CreateMsgQueue(u"MonitorSysPower", &sender);
    ASSERT_NE(writer, nullptr);
    BYTE message[16] = { 1, 0, 1, 0 };
    EXPECT_TRUE(WriteMsgQueue(writer, message, sizeof message, 0, 0));
    BYTE got[44] = {};
    DWORD read = 0, flags = 0;
    EXPECT_TRUE(ReadMsgQueue(queue, got, sizeof got, &read, 0, &flags));
    EXPECT_EQ(read, 16u);
    CloseMsgQueue(writer);
    CloseMsgQueue(queue);
    EXPECT_EQ(finish(child), 20);

    // A queue this process holds exists for another; once it is closed it does not.
    HANDLE mine = CreateMsgQueue(u"MonitorSysPower", &reader);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    Child other = spawn("create-queue", "MonitorSysPower");
    EXPECT_EQ(finish(other), 10);
    CloseMsgQueue(mine);
    Child after = spawn("create-queue", "MonitorSysPower");
    EXPECT_EQ(finish(after), 20);
}

size_t lockFiles()
{
    size_t files = 0;
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(ipc_test::root() / "run" / "names", error))
        files += entry.path().extension() == ".lock" || entry.path().extension() == ".owner";
    return files;
}

TEST(NamedAcrossProcesses, LockFilesStayInsideTheRunFolderAndGoWithTheLastHolder)
{
    const size_t before = lockFiles();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"../../escape\\name");
    ASSERT_NE(mutex, nullptr);
    EXPECT_FALSE(std::filesystem::exists(ipc_test::root() / "escape"));
    EXPECT_EQ(lockFiles(), before + 2); // the name's and its ownership's
    CloseHandle(mutex);
    EXPECT_EQ(lockFiles(), before);
}

} // namespace
