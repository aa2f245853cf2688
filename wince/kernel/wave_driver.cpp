// waveOutMessage and the simulated wave driver behind it: it records what it receives
// and answers the private messages of this device's driver.
#include <mutex>
#include <vector>

#include <wince/audio.h>
#include <wince/debug.h>
#include <wince/format.h>
#include <wince/system.h>
#include <wince/threads.h>

#include "core_exports.h"

namespace {

struct WaveDriver {
    std::mutex lock;
    std::vector<wince::system::AudioMessage> received;
};
WaveDriver& driver()
{
    static WaveDriver* d = new WaveDriver; // a program's exit handlers may still send
    return *d;
}

const char16_t* messageName(UINT message)
{
    switch (message) {
    case WODM_BT_SCO_ON:
        return u"WODM_BT_SCO_ON";
    case WODM_BT_SCO_OFF:
        return u"WODM_BT_SCO_OFF";
    default:
        return u"not supported";
    }
}

void debugLine(LPCWSTR format, ...)
{
    WCHAR line[160] = {};
    va_list args;
    va_start(args, format);
    _vsnwprintf(line, 159, format, args);
    va_end(args);
    wince::debug::append(line);
}

[[maybe_unused]] const bool g_registered = [] {
    MMRESULT (*entry)(HWAVEOUT, UINT, DWORD, DWORD) = waveOutMessage;
    wince::kernel::registerCoreExport("waveOutMessage", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(entry)));
    return true;
}();

} // namespace

// waveOutMessage: a null handle names wave device 0, the device's only one; this platform
// opens no wave devices, so any other handle is MMSYSERR_INVALHANDLE with a debug line.
// The driver answers WODM_BT_SCO_ON and WODM_BT_SCO_OFF with MMSYSERR_NOERROR and every
// other message with MMSYSERR_NOTSUPPORTED; each message it receives is recorded and
// written to the debug channel.
MMRESULT waveOutMessage(HWAVEOUT hwo, UINT uMsg, DWORD dw1, DWORD dw2)
{
    if (hwo) {
        // No wave device is ever opened here, so no handle can be one of ours.
        debugLine(u"waveOutMessage: handle %p is not an open wave device\r\n", static_cast<void*>(hwo));
        return MMSYSERR_INVALHANDLE;
    }
    MMRESULT result = uMsg == WODM_BT_SCO_ON || uMsg == WODM_BT_SCO_OFF ? MMSYSERR_NOERROR : MMSYSERR_NOTSUPPORTED;
    {
        WaveDriver& d = driver();
        std::lock_guard guard(d.lock);
        d.received.push_back({ uMsg, dw1, dw2, GetCurrentThreadId(), GetTickCount(), result });
    }
    debugLine(u"wave driver: message %u (%s), %lu, %lu -> %u\r\n", uMsg, messageName(uMsg), dw1, dw2, result);
    return result;
}

namespace wince::system {

std::vector<AudioMessage> audioMessages()
{
    WaveDriver& d = driver();
    std::lock_guard guard(d.lock);
    return d.received;
}

void clearAudioMessages()
{
    WaveDriver& d = driver();
    std::lock_guard guard(d.lock);
    d.received.clear();
}

} // namespace wince::system
