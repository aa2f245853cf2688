// Control of the simulated system, for tests, the automation channel and simulated peers
// (never for product code): power transitions, storage-card mounts, simulated stream
// devices and serial peers, and the memory model. Everything here is thread-safe.
// Time-outs are in platform milliseconds (see WINCE_TIME_SCALE).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <wince/comm.h>
#include <wince/types.h>

namespace wince::system {

// ---- Power manager -------------------------------------------------------------
// Writes a PBT_TRANSITION record (flags, state name) to every queue registered for it.
void powerTransition(DWORD powerStateFlags, std::u16string_view stateName);
// Writes a PBT_RESUME record to every queue registered for it.
void powerResume();
// The sequence of a device going to sleep and waking: "suspend" (POWER_STATE_SUSPEND),
// PBT_RESUME, then "on" (POWER_STATE_ON).
void suspendAndResume();

// ---- Storage volumes -----------------------------------------------------------
// A volume is a name of device.ini [volumes] ("Storage Card"). Mounted, its folder is in
// the device's fs/; unmounted, the folder is kept aside in the device root's cards/
// folder. Mounting or unmounting notifies the FAT mount class's listeners. Both answer
// false (with a debug line) when the volume is not known or already in that state.
bool mountVolume(std::u16string_view name = u"Storage Card");
bool unmountVolume(std::u16string_view name = u"Storage Card");
// Mounted volumes, as device-notification replays report them.
std::vector<std::u16string> mountedVolumes();

// ---- Simulated stream devices ("QDX4:") --------------------------------------------
// Every feed is one transfer: a ReadFile returns bytes of one transfer at most (a shorter
// read leaves the rest for the next), so records and short chunks arrive as fed.
class StreamDevice {
public:
    virtual ~StreamDevice() = default;
    virtual void feed(std::span<const BYTE> bytes) = 0;
    // After the transfers already fed, reads succeed with 0 bytes from now on.
    virtual void end() = 0;
    // After the transfers already fed, the next read fails once with `error`.
    virtual void fail(DWORD error) = 0;
    // Each WriteFile's bytes, in order; taking them empties the list.
    virtual std::vector<std::vector<BYTE>> takeReplies() = 0;
    // True once at least `count` replies wait to be taken.
    virtual bool waitForReplies(size_t count, DWORD timeoutMs) = 0;
    // Handles open on the device, and ReadFile calls blocked in it now.
    virtual size_t openHandles() const = 0;
    virtual size_t blockedReads() const = 0;
    virtual bool waitForBlockedReads(size_t count, DWORD timeoutMs) const = 0;
    // Unregisters the name; open handles fail from then on (ERROR_DEV_NOT_EXIST).
    virtual void remove() = 0;
};
// Registers a device name ("QDX4:"); null when the name is not a device name or is taken.
std::shared_ptr<StreamDevice> createStreamDevice(std::u16string_view name);
// The simulated stream device registered under `name` ("QDX4:", any case). A device that
// device.ini declares in [devices] ("QDX4=stream") is there from the start: it is
// registered on its first use, by this call or by the program's CreateFileW. Null when
// there is none.
std::shared_ptr<StreamDevice> streamDevice(std::u16string_view name);

// ---- Simulated serial peers ("COM3:") ----------------------------------------------
// The other end of a simulated serial port. Bytes and events fed while the port is
// closed are lost, as on a real line.
class SerialPeer {
public:
    virtual ~SerialPeer() = default;
    // Bytes arriving at the port (EV_RXCHAR, EV_RXFLAG for the event character).
    virtual void feed(std::span<const BYTE> bytes) = 0;
    // The peer's modem lines as the port sees them (MS_CTS_ON | MS_DSR_ON | MS_RING_ON |
    // MS_RLSD_ON); each line that changes gives its event (EV_CTS, ..., EV_RING on rising).
    virtual void setModemLines(DWORD modemStatus) = 0;
    // A break on the line: CE_BREAK and EV_BREAK.
    virtual void sendBreak() = 0;
    // Line errors (CE_FRAME, CE_OVERRUN, CE_RXPARITY): EV_ERR.
    virtual void lineError(DWORD errors) = 0;
    // The next write puts only its first `bytes` bytes on the line, which then stalls: the
    // write ends at its write time-out, successful with that count and no error, as on
    // Windows (without write time-outs it waits until it is purged or the port closes).
    virtual void stallNextWrite(DWORD bytes) = 0;
    // The next ReadFile fails with `error` (not 0); the bytes waiting stay for the read
    // after it.
    virtual void failNextRead(DWORD error) = 0;
    // Bytes the program wrote, in order; taking them empties the record.
    virtual std::vector<BYTE> takeWritten() = 0;
    virtual bool waitForWritten(size_t count, DWORD timeoutMs) = 0;
    // Called on the writer's thread with each write's bytes (an echoing peer feeds them
    // back); the bytes are not recorded for takeWritten while a handler is set.
    virtual void onWrite(std::function<void(std::span<const BYTE>)> handler) = 0;
    // The program's side: the control block and time-outs in force, whether the port is
    // open, and the lines it drives (SETDTR/SETRTS/SETBREAK state as kLine* bits).
    virtual DCB commState() const = 0;
    virtual COMMTIMEOUTS commTimeouts() const = 0;
    virtual bool isOpen() const = 0;
    virtual DWORD controlLines() const = 0;
    // ReadFile and WaitCommEvent calls blocked in the port now.
    virtual size_t blockedCalls() const = 0;
    virtual bool waitForBlockedCalls(size_t count, DWORD timeoutMs) const = 0;
    // Unregisters the port; an open handle fails from then on (ERROR_DEV_NOT_EXIST).
    virtual void remove() = 0;
};
constexpr DWORD kLineDtr = 0x1;
constexpr DWORD kLineRts = 0x2;
constexpr DWORD kLineBreak = 0x4;
// Registers a simulated port "COMn:"; null when the name is not "COMn:" or is taken.
// A simulated port takes precedence over a host port of the same name in device.ini.
std::shared_ptr<SerialPeer> createSerialPeer(std::u16string_view name);

// ---- Wave driver ---------------------------------------------------------------------
// One message the simulated wave driver received through waveOutMessage (wince/audio.h).
struct AudioMessage {
    UINT message;
    DWORD param1;
    DWORD param2;
    DWORD thread; // the sender's GetCurrentThreadId
    DWORD time;   // GetTickCount when it arrived
    UINT result;  // what waveOutMessage answered
};
// The messages received so far, oldest first; clearAudioMessages forgets them.
std::vector<AudioMessage> audioMessages();
void clearAudioMessages();

// ---- Memory model ------------------------------------------------------------------
// Re-reads device.ini (all of it) and forgets memory-division changes.
void resetMemory();

} // namespace wince::system
