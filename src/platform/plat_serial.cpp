// tamrix::Comm, the platform library's serial port, and the process-wide ports.
#include "plat_serial.h"

#include "plat_stream.h"
#include "platform.h"

#include <cstddef>
#include <cstring>

// Opens serial ports, sets them to eight data bits without parity and moves bytes through them,
// with one lock per port guarding its handle, name, event mask and modem-line choice. open stores
// the handle, configure applies the line settings and closes the port when a step fails, and
// reads, writes and waits then use a handle copied under the lock. The lock is not held during
// those calls, so close can run while another thread waits. Neither open nor configure arms the
// stored event mask, so setCommMask or resetCommMask has to come before the first waitCommEvent.
tamrix::Comm g_GpsPort;
tamrix::Comm g_TrafficPort;
tamrix::Comm* g_pUsbSerialPort = nullptr;

namespace tamrix {

namespace {

constexpr DWORD DCB_BYTES = 28;
// The flag word keeps bits 15 to 31 as read; bits 0 to 14 are cleared but for fBinary.
constexpr DWORD DCB_KEPT_FLAG_BITS = 0xFFFF8000u;
constexpr DWORD DCB_FLAG_BINARY = 0x1u;
// MAXDWORD with two zeros makes a read return at once with the bytes already received, even if
// there are none. A write may take 10 ms per byte plus 1000 ms, so 100 bytes get 2000 ms.
constexpr COMMTIMEOUTS DEFAULT_TIMEOUTS = { MAXDWORD, 0, 0, 10, 1000 };

static_assert(sizeof(DCB) == DCB_BYTES, "the device control block is 28 bytes");

} // namespace

Comm::Comm()
    : m_portName {}
    , m_handle(INVALID_HANDLE_VALUE)
    , m_eventMask(DEFAULT_EVENT_MASK)
    , m_modemLines(FALSE)
{
    InitializeCriticalSection(&m_lock);
}

Comm::~Comm()
{
    // No other thread may use the port from here on: a later call would enter a deleted critical
    // section.
    EnterCriticalSection(&m_lock);
    if (m_handle != INVALID_HANDLE_VALUE) {
        closeHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
    LeaveCriticalSection(&m_lock);
    DeleteCriticalSection(&m_lock);
}

// A reader blocked in WaitCommEvent on another thread returns (SetCommMask ends a pending
// wait) before the handle goes.
void Comm::closeHandle(HANDLE handle)
{
    SetCommMask(handle, 0);
    CloseHandle(handle);
}

BOOL Comm::close()
{
    EnterCriticalSection(&m_lock);
    const HANDLE handle = m_handle;
    // Cleared in the same locked stretch that closes the handle, so of two threads closing
    // together only one gets TRUE. A waitCommEvent woken by the close needs the lock to re-arm and
    // then finds INVALID_HANDLE_VALUE.
    m_handle = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE)
        closeHandle(handle);
    LeaveCriticalSection(&m_lock);
    return handle != INVALID_HANDLE_VALUE;
}

BOOL Comm::open(const WCHAR* portName, BOOL modemLines)
{
    if (!portName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EnterCriticalSection(&m_lock);
    // The name is stored first, also when the port is open already: later failure lines
    // show the name asked for last.
    os_wcsncpy(m_portName, portName, PORT_NAME_CHARS);
    if (m_handle != INVALID_HANDLE_VALUE) {
        LeaveCriticalSection(&m_lock);
        return FALSE;
    }
    // Only remembered here; configure turns it into the DTR and RTS settings. A refused second
    // open does not reach this line, so the open port keeps its choice.
    m_modemLines = modemLines;
    const HANDLE handle = CreateFileW(portName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD error = GetLastError();
    if (handle != INVALID_HANDLE_VALUE)
        m_handle = handle;
    // The failure line is written after the lock is released, when another open may already have
    // replaced m_portName.
    WCHAR name[PORT_NAME_CHARS];
    std::memcpy(name, m_portName, sizeof(name));
    LeaveCriticalSection(&m_lock);
    if (handle != INVALID_HANDLE_VALUE)
        return TRUE;
    // Logged outside the lock: the log may write to a port itself.
    g_lastError = error;
    PLAT_LOG(LEVEL_ERROR, u"Unable to open %ls - error %d", name, static_cast<int>(error));
    return FALSE;
}

// One consistent snapshot, so configure keeps the same handle and name through all its steps even
// if another thread closes the port meanwhile.
Comm::State Comm::state()
{
    State current;
    EnterCriticalSection(&m_lock);
    current.handle = m_handle;
    current.mask = m_eventMask;
    current.modemLines = m_modemLines;
    std::memcpy(current.name, m_portName, sizeof(current.name));
    LeaveCriticalSection(&m_lock);
    return current;
}

BOOL Comm::fail(const WCHAR* format, const WCHAR* name)
{
    // Read first, because logging and close may both replace the thread's last error.
    const DWORD error = GetLastError();
    g_lastError = error;
    PLAT_LOG(LEVEL_ERROR, format, name, static_cast<int>(error));
    close();
    return FALSE;
}

BOOL Comm::configure(DWORD baudRate, const COMMTIMEOUTS* timeouts)
{
    const State current = state();
    DCB dcb {};
    dcb.DCBlength = DCB_BYTES;
    // A port that is not open fails at this first step, as its handle is INVALID_HANDLE_VALUE.
    if (!GetCommState(current.handle, &dcb))
        return fail(u"Unable to read %ls configuration - error %d", current.name);

    dcb.BaudRate = baudRate;
    DWORD flags = 0;
    // The flag bit-fields fill the 32-bit word right after BaudRate. Treating them as one word
    // resets them together: 0xABCD9013 becomes 0xABCD8001.
    std::memcpy(&flags, reinterpret_cast<const BYTE*>(&dcb) + offsetof(DCB, BaudRate) + sizeof(DWORD), sizeof(flags));
    flags = (flags & DCB_KEPT_FLAG_BITS) | DCB_FLAG_BINARY;
    std::memcpy(reinterpret_cast<BYTE*>(&dcb) + offsetof(DCB, BaudRate) + sizeof(DWORD), &flags, sizeof(flags));
    // Has to follow the flag word's rewrite, which has just cleared both control fields to
    // disabled and would wipe values set earlier.
    if (current.modemLines) {
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
    }
    dcb.wReserved = 0;
    dcb.XonLim = 256;
    dcb.XoffLim = 256;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = 0x20;
    dcb.EofChar = 0x1A;
    dcb.EvtChar = 0x0A;
    if (!SetCommState(current.handle, &dcb))
        return fail(u"Unable to configure %ls - error %d", current.name);

    COMMTIMEOUTS set {};
    if (!GetCommTimeouts(current.handle, &set))
        return fail(u"Unable to read %ls time-out parameters - error %d", current.name);
    // Replaces every field, so none of the values just read survive.
    set = timeouts ? *timeouts : DEFAULT_TIMEOUTS;
    if (!SetCommTimeouts(current.handle, &set))
        return fail(u"Unable to set %ls time-out parameters - error %d", current.name);
    return TRUE;
}

BOOL Comm::isOpen()
{
    EnterCriticalSection(&m_lock);
    const BOOL open = m_handle != INVALID_HANDLE_VALUE;
    LeaveCriticalSection(&m_lock);
    return open;
}

// The calls below use a handle taken under the lock but run without it: a reader blocks in
// them while another thread may close the port, and a closed handle simply fails.

DWORD Comm::read(void* buffer, DWORD count)
{
    DWORD done = 0;
    if (!ReadFile(getHandle(), buffer, count, &done, nullptr))
        return 0;
    return done;
}

DWORD Comm::write(const void* buffer, DWORD count)
{
    DWORD done = 0;
    if (!WriteFile(getHandle(), buffer, count, &done, nullptr))
        return 0;
    return done;
}

BOOL Comm::setCommMask(DWORD mask)
{
    EnterCriticalSection(&m_lock);
    // Kept even if the port is closed or SetCommMask fails, so resetCommMask and waitCommEvent arm
    // this mask later.
    m_eventMask = mask;
    const HANDLE handle = m_handle;
    LeaveCriticalSection(&m_lock);
    return SetCommMask(handle, mask);
}

BOOL Comm::resetCommMask()
{
    const State current = state();
    return SetCommMask(current.handle, current.mask);
}

DWORD Comm::waitCommEvent()
{
    DWORD events = 0;
    const BOOL waited = WaitCommEvent(getHandle(), &events, nullptr);
    resetCommMask();
    return waited ? events : 0;
}

DWORD Comm::clearError()
{
    DWORD errors = 0;
    COMSTAT status {};
    if (!ClearCommError(getHandle(), &errors, &status))
        return 0;
    return status.cbInQue;
}

HANDLE Comm::getHandle()
{
    EnterCriticalSection(&m_lock);
    const HANDLE handle = m_handle;
    LeaveCriticalSection(&m_lock);
    return handle;
}

void Comm::getPortName(WCHAR* buffer, int chars)
{
    // A negative count would become a huge size_t in the copy below.
    if (!buffer || chars <= 0)
        return;
    EnterCriticalSection(&m_lock);
    os_wcsncpy(buffer, m_portName, static_cast<size_t>(chars));
    LeaveCriticalSection(&m_lock);
}

} // namespace tamrix
