// Another process of the same device (WINCE_ROOT is inherited), for the cross-process
// name tests:
//   kernel_ipc_child create <name>  exit 10 when the mutex name existed, 20 when new
//   kernel_ipc_child hold <name>    create it, print "ready", hold it until stdin closes
//   kernel_ipc_child create-queue <name>, hold-queue <name>: the same with a named
//   message queue (a reader)
//   kernel_ipc_child own <name>       wait for the mutex, print "owned <wait result>",
//                                     release it when stdin closes
//   kernel_ipc_child own-exit <name>  the same, but end owning it when stdin closes
//   kernel_ipc_child try <name>       wait 0 ms for the mutex and release it: exit 30 on
//                                     WAIT_TIMEOUT, 31 on WAIT_OBJECT_0, 32 on WAIT_ABANDONED
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::u16string name = std::filesystem::path(argv[2]).u16string();
    const std::string mode = argv[1];
    if (mode == "own" || mode == "own-exit" || mode == "try") {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        if (!mutex)
            return 3;
        const DWORD result = WaitForSingleObject(mutex, mode == "try" ? 0 : INFINITE);
        if (mode == "try") {
            if (result != WAIT_TIMEOUT)
                ReleaseMutex(mutex);
            return result == WAIT_TIMEOUT ? 30 : result == WAIT_OBJECT_0 ? 31 : result == WAIT_ABANDONED ? 32 : 4;
        }
        std::printf("owned %u\n", static_cast<unsigned>(result));
        std::fflush(stdout);
        char c;
        while (read(0, &c, 1) > 0) {
        }
        if (mode == "own-exit")
            return 21;
        return ReleaseMutex(mutex) ? 20 : 5;
    }
    const bool queue = mode == "create-queue" || mode == "hold-queue";
    MSGQUEUEOPTIONS options = { sizeof(MSGQUEUEOPTIONS), 0, 0, 44, TRUE };
    HANDLE mutex = queue ? CreateMsgQueue(name.c_str(), &options) : CreateMutexW(nullptr, TRUE, name.c_str());
    if (!mutex)
        return 3;
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (mode == "hold" || mode == "hold-queue") {
        std::printf("ready %d\n", existed ? 1 : 0);
        std::fflush(stdout);
        char c;
        while (read(0, &c, 1) > 0) {
        }
    }
    CloseHandle(mutex);
    return existed ? 10 : 20;
}
