// Serial ports: the port (buffers, events, settings and time-outs, as the Comm functions
// see them) and the line behind it (a simulated peer or a host device).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <wince/comm.h>

#include "io_object.h"

namespace wince::kernel::serial {

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// What a port drives. Called without the port's lock unless noted.
class Line {
public:
    virtual ~Line() = default;
    // Sends bytes until all are taken, the deadline passes or `aborted` says so; the
    // count taken goes to *sent. False (last error set) on a line failure.
    virtual bool transmit(const BYTE* data, DWORD size, DWORD* sent, const Deadline& deadline,
        const std::function<bool()>& aborted) = 0;
    // Applies a control block (under the port's lock); false with the last error when the
    // line cannot take it.
    virtual bool configure(const DCB& dcb) = 0;
    // Drives DTR, RTS and break (system::kLine* bits; under the port's lock).
    virtual void control(DWORD lines) = 0;
    // PURGE_RXCLEAR / PURGE_TXCLEAR on the line's own buffers (under the port's lock).
    virtual void purge(DWORD) {}
    // Bytes the line still holds for sending.
    virtual DWORD pendingOutput() { return 0; }
    // The port's handle closed (no lock held): a host line stops reading.
    virtual void closed() {}
};

class Port : public std::enable_shared_from_this<Port> {
public:
    explicit Port(std::shared_ptr<Line> line);
    ~Port() { m_line->closed(); }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Exclusive: ERROR_ACCESS_DENIED while a handle is open, ERROR_DEV_NOT_EXIST once removed.
    std::shared_ptr<IoObject> open(DWORD access);
    // The device is gone: open and blocked calls fail with ERROR_DEV_NOT_EXIST.
    void remove();
    Line& line() { return *m_line; }

    // The line's side.
    void receive(const BYTE* data, size_t size);
    void modemLines(DWORD status);
    void breakReceived();
    void lineErrors(DWORD errors);
    // The next read fails with `error` (0: none), leaving the bytes waiting.
    void failNextRead(DWORD error);

    // The program's side, for the handle of `session`.
    BOOL read(uint64_t session, void* buffer, DWORD toRead, DWORD* got);
    BOOL write(uint64_t session, const void* buffer, DWORD toWrite, DWORD* put);
    BOOL getState(uint64_t session, DCB* dcb);
    BOOL setState(uint64_t session, const DCB* dcb);
    BOOL getTimeouts(uint64_t session, COMMTIMEOUTS* timeouts);
    BOOL setTimeouts(uint64_t session, const COMMTIMEOUTS* timeouts);
    BOOL setMask(uint64_t session, DWORD mask);
    BOOL waitEvent(uint64_t session, DWORD* events);
    BOOL clearError(uint64_t session, DWORD* errors, COMSTAT* stat);
    BOOL clearBreak(uint64_t session);
    BOOL purge(uint64_t session, DWORD flags);
    BOOL escape(uint64_t session, DWORD function);
    BOOL setup(uint64_t session, DWORD inQueue, DWORD outQueue);
    void close(uint64_t session);

    // For the peer and tests.
    DCB state() const;
    COMMTIMEOUTS timeouts() const;
    bool isOpen() const;
    DWORD controlLines() const;
    size_t blockedCalls() const;
    bool waitForBlockedCalls(size_t count, DWORD timeoutMs) const;

private:
    // Under m_lock: false (last error set) when `session` is not the open one.
    bool usable(uint64_t session) const;
    void raise(DWORD events);
    DWORD linesFromState() const;
    void applyLines(DWORD lines);

    const std::shared_ptr<Line> m_line;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;

    bool m_open = false;
    bool m_removed = false;
    uint64_t m_session = 0;
    DCB m_dcb {};
    COMMTIMEOUTS m_timeouts {};
    std::deque<BYTE> m_received;
    size_t m_capacity = 4096;
    std::chrono::steady_clock::time_point m_lastArrival {};
    DWORD m_errors = 0;
    DWORD m_readFailure = 0;
    DWORD m_modem = 0;
    DWORD m_mask = 0;
    DWORD m_history = 0;
    DWORD m_lines = 0;
    uint64_t m_maskChanges = 0;
    uint64_t m_readAborts = 0;
    uint64_t m_writeAborts = 0;
    size_t m_blocked = 0;
};

// The handle CreateFileW gives for a port.
class SerialHandle : public IoObject {
public:
    SerialHandle(std::shared_ptr<Port> port, uint64_t session, DWORD access)
        : m_port(std::move(port)), m_session(session), m_access(access)
    {
    }
    const char* typeName() const override { return "serial port"; }
    BOOL read(void* buffer, DWORD toRead, DWORD* got) override;
    BOOL write(const void* buffer, DWORD toWrite, DWORD* put) override;
    void handleClosed() override { m_port->close(m_session); }
    unsigned blockedWaiters() const override { return static_cast<unsigned>(m_port->blockedCalls()); }

    Port& port() { return *m_port; }
    uint64_t session() const { return m_session; }

private:
    std::shared_ptr<Port> m_port;
    const uint64_t m_session;
    const DWORD m_access;
};

// A duration of `ms` platform milliseconds in real time.
std::chrono::steady_clock::duration platformDuration(uint64_t ms);

} // namespace wince::kernel::serial
