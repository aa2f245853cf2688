// tamrix::Comm: one serial port opened by its device name ("COM3:"), 8 data bits, no
// parity, one stop bit at the caller's baud rate, read and written synchronously, with the
// event mask a reader thread waits on.
#pragma once

#include <windows.h>

namespace tamrix {

class Comm {
public:
    // EV_RXFLAG | EV_CTS | EV_DSR | EV_RLSD | EV_RING; with the event character set to line
    // feed, EV_RXFLAG fires at the end of each received line.
    static constexpr DWORD DEFAULT_EVENT_MASK = 0x13A;
    static constexpr int PORT_NAME_CHARS = 10;

    Comm();
    virtual ~Comm();

    Comm(const Comm&) = delete;
    Comm& operator=(const Comm&) = delete;

    // FALSE when not open; otherwise ends a blocked waitCommEvent and closes the handle.
    virtual BOOL close();
    // Stores the name (cut to 9 characters) for the failure lines, then answers FALSE when
    // open already (the open port kept); otherwise opens the device for reading and
    // writing, unshared.
    virtual BOOL open(const WCHAR* portName, BOOL modemLines);
    // Line settings and time-outs; timeouts null means MAXDWORD/0/0 for reads, 10/1000 for
    // writes. A failed step is logged and closes the port.
    virtual BOOL configure(DWORD baudRate, const COMMTIMEOUTS* timeouts);

    BOOL isOpen();
    // Bytes read or written; 0 when the call fails.
    DWORD read(void* buffer, DWORD count);
    DWORD write(const void* buffer, DWORD count);
    // Stores the mask and arms the port with it; the system's result.
    BOOL setCommMask(DWORD mask);
    // Arms the port with the stored mask again.
    BOOL resetCommMask();
    // Waits for an event of the armed mask, then arms the stored mask again (also when the
    // wait failed). The event bits, 0 when the wait failed or the port was closed.
    DWORD waitCommEvent();
    // Bytes waiting in the receive queue; 0 when the call fails. Line errors are dropped.
    DWORD clearError();

    // The device handle (INVALID_HANDLE_VALUE while closed) and the stored name.
    HANDLE getHandle();
    void getPortName(WCHAR* buffer, int chars);

private:
    struct State {
        HANDLE handle;
        DWORD mask;
        BOOL modemLines;
        WCHAR name[PORT_NAME_CHARS];
    };
    State state();
    BOOL fail(const WCHAR* format, const WCHAR* name);
    static void closeHandle(HANDLE handle);

    WCHAR m_portName[PORT_NAME_CHARS];
    HANDLE m_handle;
    DWORD m_eventMask;
    BOOL m_modemLines;
    CRITICAL_SECTION m_lock;
};

} // namespace tamrix

// The process-wide ports of the GPS receiver and of the traffic module, opened by their
// owner (never in the generator's run), and the USB port that received data is copied to
// (null: no copy; nothing in the system sets it).
extern tamrix::Comm g_GpsPort;
extern tamrix::Comm g_TrafficPort;
extern tamrix::Comm* g_pUsbSerialPort;
