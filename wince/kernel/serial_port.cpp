// The serial port as the Comm functions see it: receive buffer, events, errors, control
// block, time-outs and the Windows read/write timing rules on the platform clock.
#include "serial_port.h"

#include <algorithm>
#include <utility>

#include <wince/debug.h>
#include <wince/files.h>
#include <wince/system.h>

#include "clock.h"

namespace wince::kernel::serial {

static_assert(sizeof(DCB) == 28, "DCB is 28 bytes on the device");
static_assert(sizeof(COMMTIMEOUTS) == 20);
static_assert(sizeof(COMSTAT) == 12);

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kModemBits = MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON;
constexpr DWORD kEventBits = EV_RXCHAR | EV_RXFLAG | EV_TXEMPTY | EV_CTS | EV_DSR | EV_RLSD | EV_BREAK | EV_ERR | EV_RING | EV_RX80FULL;
constexpr DWORD kLineErrorBits = CE_FRAME | CE_OVERRUN | CE_RXPARITY;

BOOL failWith(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Port settings a fresh port starts with: 9600 baud, 8 data bits, no parity, one stop
// bit, binary, DTR and RTS on, XON/XOFF characters 0x11/0x13, no time-outs.
DCB defaultState()
{
    DCB dcb {};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = CBR_9600;
    dcb.fBinary = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.XonLim = 512;
    dcb.XoffLim = 128;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return dcb;
}

bool validState(const DCB& dcb)
{
    if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS)
        return false;
    // Windows' invalid combinations: 5 data bits with 2 stop bits, 6-8 with 1.5.
    if ((dcb.ByteSize == 5 && dcb.StopBits == TWOSTOPBITS) || (dcb.ByteSize > 5 && dcb.StopBits == ONE5STOPBITS))
        return false;
    if ((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar)
        return false;
    return true;
}

} // namespace

Clock::duration platformDuration(uint64_t ms)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(double(ms) / clock::scale()));
}

Port::Port(std::shared_ptr<Line> line) : m_line(std::move(line)), m_dcb(defaultState()) {}

std::shared_ptr<IoObject> Port::open(DWORD access)
{
    std::lock_guard guard(m_lock);
    if (m_removed) {
        SetLastError(ERROR_DEV_NOT_EXIST);
        return nullptr;
    }
    if (m_open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!m_line->configure(m_dcb))
        return nullptr;
    m_open = true;
    ++m_session;
    m_received.clear();
    m_errors = 0;
    m_mask = 0;
    m_history = 0;
    m_lines = linesFromState();
    m_line->control(m_lines);
    return std::make_shared<SerialHandle>(shared_from_this(), m_session, access);
}

void Port::close(uint64_t session)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_open || session != m_session)
            return;
        m_open = false;
        m_received.clear();
        m_lines = 0; // a closed port drops DTR and RTS
        m_line->control(m_lines);
    }
    m_changed.notify_all();
    m_line->closed();
}

void Port::remove()
{
    {
        std::lock_guard guard(m_lock);
        m_removed = true;
    }
    m_changed.notify_all();
}

bool Port::usable(uint64_t session) const
{
    if (m_removed) {
        SetLastError(ERROR_DEV_NOT_EXIST);
        return false;
    }
    if (!m_open || session != m_session) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

void Port::raise(DWORD events)
{
    m_history |= events & m_mask;
    m_changed.notify_all();
}

DWORD Port::linesFromState() const
{
    DWORD lines = m_lines & system::kLineBreak;
    if (m_dcb.fDtrControl != DTR_CONTROL_DISABLE)
        lines |= system::kLineDtr;
    if (m_dcb.fRtsControl == RTS_CONTROL_ENABLE || m_dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        lines |= system::kLineRts;
    return lines;
}

void Port::applyLines(DWORD lines)
{
    m_lines = lines;
    m_line->control(lines);
}

void Port::receive(const BYTE* data, size_t size)
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return;
    const size_t fullMark = m_capacity * 8 / 10;
    const bool wasBelow = m_received.size() < fullMark;
    DWORD events = 0;
    for (size_t i = 0; i < size; ++i) {
        if (m_received.size() >= m_capacity) {
            m_errors |= CE_RXOVER;
            continue;
        }
        m_received.push_back(data[i]);
        events |= EV_RXCHAR;
        if (data[i] == static_cast<BYTE>(m_dcb.EvtChar))
            events |= EV_RXFLAG;
    }
    if (wasBelow && m_received.size() >= fullMark)
        events |= EV_RX80FULL;
    if (events & EV_RXCHAR)
        m_lastArrival = Clock::now();
    raise(events);
}

void Port::modemLines(DWORD status)
{
    std::lock_guard guard(m_lock);
    status &= kModemBits;
    const DWORD changed = m_modem ^ status;
    const bool ringRose = (status & MS_RING_ON) && !(m_modem & MS_RING_ON);
    m_modem = status;
    if (!m_open)
        return;
    DWORD events = 0;
    if (changed & MS_CTS_ON)
        events |= EV_CTS;
    if (changed & MS_DSR_ON)
        events |= EV_DSR;
    if (changed & MS_RLSD_ON)
        events |= EV_RLSD;
    if (ringRose)
        events |= EV_RING;
    raise(events);
}

void Port::breakReceived()
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return;
    m_errors |= CE_BREAK;
    raise(EV_BREAK);
}

void Port::lineErrors(DWORD errors)
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return;
    m_errors |= errors;
    raise((errors & kLineErrorBits) ? EV_ERR : 0);
}

void Port::failNextRead(DWORD error)
{
    std::lock_guard guard(m_lock);
    m_readFailure = error;
}

BOOL Port::read(uint64_t session, void* buffer, DWORD toRead, DWORD* got)
{
    *got = 0;
    std::unique_lock lock(m_lock);
    if (!usable(session))
        return FALSE;
    if (m_dcb.fAbortOnError && m_errors)
        return failWith(ERROR_OPERATION_ABORTED);
    if (m_readFailure)
        return failWith(std::exchange(m_readFailure, 0));
    const COMMTIMEOUTS t = m_timeouts;
    const auto start = Clock::now();
    const bool immediate = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
    const bool firstBytes = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD
        && t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD;
    Deadline total;
    if (firstBytes)
        total = start + platformDuration(t.ReadTotalTimeoutConstant);
    else if (t.ReadTotalTimeoutMultiplier || t.ReadTotalTimeoutConstant)
        total = start + platformDuration(uint64_t(t.ReadTotalTimeoutMultiplier) * toRead + t.ReadTotalTimeoutConstant);
    const DWORD interval = (t.ReadIntervalTimeout != MAXDWORD) ? t.ReadIntervalTimeout : 0;
    const uint64_t aborts = m_readAborts;
    auto* out = static_cast<BYTE*>(buffer);
    DWORD count = 0;
    bool expired = false;
    for (;;) {
        *got = count;
        if (!usable(session))
            return FALSE;
        if (m_readAborts != aborts)
            return failWith(ERROR_OPERATION_ABORTED);
        const DWORD take = static_cast<DWORD>(std::min<size_t>(toRead - count, m_received.size()));
        std::copy_n(m_received.begin(), take, out + count);
        m_received.erase(m_received.begin(), m_received.begin() + take);
        count += take;
        if (count == toRead || immediate || (firstBytes && count > 0) || expired)
            break;
        Deadline deadline = total;
        if (interval && count > 0) {
            auto byInterval = std::max(m_lastArrival, start) + platformDuration(interval);
            deadline = deadline ? std::min(*deadline, byInterval) : byInterval;
        }
        ++m_blocked;
        m_changed.notify_all();
        if (!deadline)
            m_changed.wait(lock);
        else if (m_changed.wait_until(lock, *deadline) == std::cv_status::timeout)
            expired = true; // one last look at what has arrived
        --m_blocked;
    }
    *got = count;
    return TRUE;
}

BOOL Port::write(uint64_t session, const void* buffer, DWORD toWrite, DWORD* put)
{
    *put = 0;
    COMMTIMEOUTS t;
    uint64_t aborts;
    {
        std::lock_guard guard(m_lock);
        if (!usable(session))
            return FALSE;
        if (m_dcb.fAbortOnError && m_errors)
            return failWith(ERROR_OPERATION_ABORTED);
        t = m_timeouts;
        aborts = m_writeAborts;
    }
    Deadline deadline;
    if (t.WriteTotalTimeoutMultiplier || t.WriteTotalTimeoutConstant)
        deadline = Clock::now() + platformDuration(uint64_t(t.WriteTotalTimeoutMultiplier) * toWrite + t.WriteTotalTimeoutConstant);
    auto aborted = [&] {
        std::lock_guard guard(m_lock);
        return m_writeAborts != aborts || m_removed || !m_open || session != m_session;
    };
    if (!m_line->transmit(static_cast<const BYTE*>(buffer), toWrite, put, deadline, aborted))
        return FALSE;
    std::lock_guard guard(m_lock);
    if (!usable(session))
        return FALSE;
    if (*put < toWrite && m_writeAborts != aborts)
        return failWith(ERROR_OPERATION_ABORTED);
    raise(EV_TXEMPTY);
    return TRUE;
}

BOOL Port::getState(uint64_t session, DCB* dcb)
{
    std::lock_guard guard(m_lock);
    if (!usable(session))
        return FALSE;
    *dcb = m_dcb;
    dcb->DCBlength = sizeof(DCB);
    return TRUE;
}

BOOL Port::setState(uint64_t session, const DCB* dcb)
{
    std::lock_guard guard(m_lock);
    if (!usable(session))
        return FALSE;
    if (!validState(*dcb))
        return failWith(ERROR_INVALID_PARAMETER);
    if (!m_line->configure(*dcb))
        return FALSE;
    m_dcb = *dcb;
    applyLines(linesFromState());
    return TRUE;
}

BOOL Port::getTimeouts(uint64_t session, COMMTIMEOUTS* timeouts)
{
    std::lock_guard guard(m_lock);
    if (!usable(session))
        return FALSE;
    *timeouts = m_timeouts;
    return TRUE;
}

BOOL Port::setTimeouts(uint64_t session, const COMMTIMEOUTS* timeouts)
{
    std::lock_guard guard(m_lock);
    if (!usable(session))
        return FALSE;
    // As Windows: all three read values MAXDWORD is refused.
    if (timeouts->ReadIntervalTimeout == MAXDWORD && timeouts->ReadTotalTimeoutMultiplier == MAXDWORD
        && timeouts->ReadTotalTimeoutConstant == MAXDWORD)
        return failWith(ERROR_INVALID_PARAMETER);
    m_timeouts = *timeouts;
    return TRUE;
}

BOOL Port::setMask(uint64_t session, DWORD mask)
{
    std::lock_guard guard(m_lock);
    if (!usable(session))
        return FALSE;
    if (mask & ~kEventBits)
        return failWith(ERROR_INVALID_PARAMETER);
    m_mask = mask;
    m_history = 0;
    ++m_maskChanges; // ends a pending wait
    m_changed.notify_all();
    return TRUE;
}

BOOL Port::waitEvent(uint64_t session, DWORD* events)
{
    *events = 0;
    std::unique_lock lock(m_lock);
    if (!usable(session))
        return FALSE;
    if (m_mask == 0)
        return failWith(ERROR_INVALID_PARAMETER);
    const uint64_t changes = m_maskChanges;
    for (;;) {
        if (!usable(session))
            return FALSE;
        if (m_maskChanges != changes)
            return failWith(ERROR_OPERATION_ABORTED);
        if (m_history & m_mask) {
            *events = m_history & m_mask;
            m_history = 0;
            return TRUE;
        }
        ++m_blocked;
        m_changed.notify_all();
        m_changed.wait(lock);
        --m_blocked;
    }
}

BOOL Port::clearError(uint64_t session, DWORD* errors, COMSTAT* stat)
{
    std::lock_guard guard(m_lock);
    if (!usable(session))
        return FALSE;
    if (errors)
        *errors = m_errors;
    m_errors = 0;
    if (stat) {
        *stat = COMSTAT {};
        stat->fCtsHold = m_dcb.fOutxCtsFlow && !(m_modem & MS_CTS_ON);
        stat->fDsrHold = m_dcb.fOutxDsrFlow && !(m_modem & MS_DSR_ON);
        stat->cbInQue = static_cast<DWORD>(m_received.size());
        stat->cbOutQue = m_line->pendingOutput();
    }
    return TRUE;
}

BOOL Port::clearBreak(uint64_t session)
{
    std::lock_guard guard(m_lock);
    if (!usable(session))
        return FALSE;
    applyLines(m_lines & ~system::kLineBreak);
    return TRUE;
}

BOOL Port::purge(uint64_t session, DWORD flags)
{
    std::lock_guard guard(m_lock);
    if (!usable(session))
        return FALSE;
    if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
        return failWith(ERROR_INVALID_PARAMETER);
    if (flags & PURGE_RXCLEAR)
        m_received.clear();
    if (flags & PURGE_RXABORT)
        ++m_readAborts;
    if (flags & PURGE_TXABORT)
        ++m_writeAborts;
    m_line->purge(flags);
    m_changed.notify_all();
    return TRUE;
}

BOOL Port::escape(uint64_t session, DWORD function)
{
    std::lock_guard guard(m_lock);
    if (!usable(session))
        return FALSE;
    switch (function) {
    case SETRTS:
        applyLines(m_lines | system::kLineRts);
        return TRUE;
    case CLRRTS:
        applyLines(m_lines & ~system::kLineRts);
        return TRUE;
    case SETDTR:
        applyLines(m_lines | system::kLineDtr);
        return TRUE;
    case CLRDTR:
        applyLines(m_lines & ~system::kLineDtr);
        return TRUE;
    case SETBREAK:
        applyLines(m_lines | system::kLineBreak);
        return TRUE;
    case CLRBREAK:
        applyLines(m_lines & ~system::kLineBreak);
        return TRUE;
    case SETXOFF:
    case SETXON:
        debug::append(u"EscapeCommFunction: SETXOFF/SETXON are not supported\r\n");
        return failWith(ERROR_NOT_SUPPORTED);
    default:
        return failWith(ERROR_INVALID_PARAMETER);
    }
}

BOOL Port::setup(uint64_t session, DWORD inQueue, DWORD)
{
    std::lock_guard guard(m_lock);
    if (!usable(session))
        return FALSE;
    if (inQueue == 0)
        return failWith(ERROR_INVALID_PARAMETER);
    m_capacity = inQueue;
    return TRUE;
}

DCB Port::state() const
{
    std::lock_guard guard(m_lock);
    return m_dcb;
}

COMMTIMEOUTS Port::timeouts() const
{
    std::lock_guard guard(m_lock);
    return m_timeouts;
}

bool Port::isOpen() const
{
    std::lock_guard guard(m_lock);
    return m_open;
}

DWORD Port::controlLines() const
{
    std::lock_guard guard(m_lock);
    return m_lines;
}

size_t Port::blockedCalls() const
{
    std::lock_guard guard(m_lock);
    return m_blocked;
}

bool Port::waitForBlockedCalls(size_t count, DWORD timeoutMs) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_until(lock, clock::deadlineAfter(timeoutMs), [&] { return m_blocked >= count; });
}

// ReadFile on a port: the time-out rules of comm.h. Needs GENERIC_READ.
BOOL SerialHandle::read(void* buffer, DWORD toRead, DWORD* got)
{
    if (!(m_access & GENERIC_READ)) {
        *got = 0;
        return failWith(ERROR_ACCESS_DENIED);
    }
    return m_port->read(m_session, buffer, toRead, got);
}

// WriteFile on a port: the write time-outs of comm.h. Needs GENERIC_WRITE.
BOOL SerialHandle::write(const void* buffer, DWORD toWrite, DWORD* put)
{
    if (!(m_access & GENERIC_WRITE)) {
        *put = 0;
        return failWith(ERROR_ACCESS_DENIED);
    }
    return m_port->write(m_session, buffer, toWrite, put);
}

} // namespace wince::kernel::serial
