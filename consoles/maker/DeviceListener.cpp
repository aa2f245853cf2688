// The stream-device listener.
#include "DeviceListener.h"

#include <atomic>

#include "HelperThread.h"

namespace {

const DWORD kRecordBytes = 8;
const DWORD kReplyCode = 2;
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

// The record's words as the device sends them, little-endian.
DWORD WordAt(const BYTE* bytes)
{
    return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16
        | static_cast<DWORD>(bytes[3]) << 24;
}

void PutWord(BYTE* bytes, DWORD word)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(word >> (8 * i));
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
    BYTE record[kRecordBytes] = {};
    DWORD nHave = 0;
    while (!s_listener.bStop) {
        DWORD nRead = 0;
        if (!ReadFile(hDevice, record + nHave, kRecordBytes - nHave, &nRead, nullptr) || nRead == 0)
            break;
        // A record may come in pieces: answer it once all of it is here.
        nHave += nRead;
        if (nHave < kRecordBytes)
            continue;
        nHave = 0;
        if (WordAt(record) != 0)
            continue;
        BYTE reply[kRecordBytes];
        PutWord(reply, kReplyCode);
        PutWord(reply + 4, WordAt(record + 4));
        DWORD nWritten = 0;
        WriteFile(hDevice, reply, kRecordBytes, &nWritten, nullptr);
    }
    CloseHeldDevice();
    return 0;
}
