// The stream-device listener.
#include "DeviceListener.h"

#include <atomic>

#include "DeviceRecord.h"
#include "HelperThread.h"

namespace {

// How long the stop waits for the reader once its read has been failed by the close.
const DWORD kStopWaitMs = 5000;

// The listener's state, one for the process.
struct ListenerState {
    // Whoever takes the handle out first (the stop, or the reader ending on its own)
    // closes the device; the other finds INVALID_HANDLE_VALUE.
    std::atomic<HANDLE> hDevice { INVALID_HANDLE_VALUE };
    std::atomic<bool> bStop { false };
    // The reader, on the user-interface thread only (start and stop).
    HANDLE hThread = nullptr;
};

ListenerState s_listener;

void CloseHeldDevice()
{
    HANDLE hDevice = s_listener.hDevice.exchange(INVALID_HANDLE_VALUE);
    if (hDevice != INVALID_HANDLE_VALUE)
        CloseHandle(hDevice);
}

} // namespace

HANDLE StartDeviceListener()
{
    HANDLE hDevice = CreateFileW(u"QDX4:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, 0, nullptr);
    if (hDevice == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    s_listener.bStop = false;
    s_listener.hDevice = hDevice;
    HANDLE hThread = StartHelperThread(DeviceListenerThread, hDevice);
    if (!hThread) {
        CloseHeldDevice();
        return INVALID_HANDLE_VALUE;
    }
    s_listener.hThread = hThread;
    return hDevice;
}

int StopDeviceListener()
{
    s_listener.bStop = true;
    CloseHeldDevice();
    // The reader must be gone before the exit handlers take the launcher's lock away.
    if (HANDLE hThread = s_listener.hThread) {
        s_listener.hThread = nullptr;
        WaitForSingleObject(hThread, kStopWaitMs);
        CloseHandle(hThread);
    }
    return 1;
}

int DeviceListenerThread(void* device)
{
    HANDLE hDevice = static_cast<HANDLE>(device);
    // A record may come in pieces: it is answered once all of it is here.
    CDeviceRecord record;
    while (!s_listener.bStop) {
        DWORD nRead = 0;
        if (!ReadFile(hDevice, record.Free(), record.FreeBytes(), &nRead, nullptr) || nRead == 0)
            break;
        BYTE reply[CDeviceRecord::RECORD_BYTES];
        if (!record.Received(nRead) || !record.Reply(reply))
            continue;
        DWORD nWritten = 0;
        WriteFile(hDevice, reply, sizeof(reply), &nWritten, nullptr);
    }
    CloseHeldDevice();
    return 0;
}
