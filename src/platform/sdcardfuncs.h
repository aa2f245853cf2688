// The storage card as start-up code sees it, and the watcher that tells a window when the
// card comes and goes.
#pragma once

#include <salthreadcommon.h>

#include <windows.h>

#include <atomic>
#include <cstddef>

// Ends every worker thread (SD-card watcher, traffic and GPS threads) after its current
// cycle. Nothing in the system sets it.
extern std::atomic<bool> g_stopAllThreads;

// Looks for path up to `tries` times, `pauseMs` apart (the callers pass 10 and 100):
// a card that is still being mounted gets about a second to appear. TRUE when found.
// Uses the process-wide search of os_wfindfirstfilter: no other search may be open.
BOOL sdcard_wait(const WCHAR* path, int tries, DWORD pauseMs);

// Watches the FAT file system's mount notifications and posts (message, 1, 0) to the
// window when the card of registry value External1 (else "\Storage Card") is mounted,
// (message, 0, 0) when it goes. A card mounted already when the watcher starts is
// reported at once. The watcher ends within about a second of a stop request.
class SDCardThread : public SALThread {
public:
    SDCardThread(HWND window, UINT message, int priority = 4);
    ~SDCardThread() override;

protected:
    void execute() override;

private:
    void readRecord(HANDLE queue, const WCHAR* cardPath);

    HWND m_window;
    UINT m_message;
};

// Stops the thread the holder holds (waiting for it), deletes it and empties the holder.
// TRUE, also for an empty holder.
BOOL sdcard_stopThread(SALThread** holder);

// What a device-notification record says, as far as the bytes read hold it.
inline constexpr DWORD SDCARD_RECORD_BYTES = 584; // the most the watcher reads per record
struct SDCardRecord {
    GUID deviceClass;
    BOOL attached;
    int cbName;
    const WCHAR* name; // not terminated: nameChars characters
    size_t nameChars; // within cbName and the bytes read, up to the first NUL
};
// FALSE when the record is too short to hold its header. `bytes` must be aligned for DWORD.
BOOL sdcard_parseRecord(const BYTE* bytes, DWORD size, SDCardRecord* record);
// The record names the card when its name equals the card path, ignoring case, or, for a
// name without a leading backslash, the card path without its first character.
BOOL sdcard_isCardName(const WCHAR* name, size_t nameChars, const WCHAR* cardPath);
