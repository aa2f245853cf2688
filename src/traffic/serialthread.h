// The GPS receive thread: reads the NMEA output of the GPS receiver from g_GpsPort,
// optionally copies the raw bytes to the USB serial port, cuts the stream into sentences
// at each line feed and posts every sentence as a text block to the navigation
// application's window (the block as wParam, its length as lParam; the receiver frees it
// with os_free). The owner of the GPS feed opens the port, sets the consumer and starts
// and stops the thread; a thread waiting for the port's events ends at the next event or
// when the port is closed.
#pragma once

#include <salthreadcommon.h>

#include <windows.h>

#include <atomic>

// Settings of the owner (all 0 at start), read without a lock.
extern std::atomic<HWND> g_gpsSentenceWindow;
extern std::atomic<UINT> g_gpsSentenceMessage;
// Set: wait for whole lines (EV_RXFLAG at the line feed) and read exactly what waits;
// clear: wait for any byte and read up to 1024 bytes.
extern std::atomic<BOOL> g_gpsLineEvents;
// Copy every chunk read to the USB serial port (g_pUsbSerialPort).
extern std::atomic<BOOL> g_copyGpsToUsb;

inline constexpr int GPS_READ_BUFFER_BYTES = 1024;
inline constexpr int GPS_SENTENCE_CHARS = 256;
// Event masks: the line feed or any byte, with the modem-line events.
inline constexpr DWORD GPS_LINE_EVENT_MASK = 0x13A;
inline constexpr DWORD GPS_CHAR_EVENT_MASK = 0x139;

// The sentence being collected and its count (the receive thread's).
extern char g_gpsSentence[GPS_SENTENCE_CHARS];
extern WORD g_gpsSentenceCount;

// Adds a character to the sentence; posts the sentence at a line feed (kept, with the
// carriage return before it) or when 256 characters are held.
void GPSMsgProcessChar(char c);

class RxThread : public SALThread {
public:
    explicit RxThread(int priority = 4);
    ~RxThread() override;

    // One cycle of the reading loop (the thread body runs them until it is stopped).
    void rxCycle();
    // Still draining what waited before the first event.
    BOOL draining() const { return m_first; }
    // Arms the port's event mask as the body does before its first cycle.
    void armPort();

protected:
    void execute() override;

private:
    BOOL m_first { TRUE };
    BYTE m_readBuffer[GPS_READ_BUFFER_BYTES] {};
};
