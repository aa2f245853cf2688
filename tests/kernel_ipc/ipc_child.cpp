// Another process of the same device (WINCE_ROOT is inherited), for the cross-process
// name tests:
//   kernel_ipc_child create <name>  exit 10 when the mutex name existed, 20 when new
//   kernel_ipc_child hold <name>    create it, print "ready", hold it until stdin closes
//   kernel_ipc_child create-queue <name>, hold-queue <name>: the same with a named
//   message queue (a reader)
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
