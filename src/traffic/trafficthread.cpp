// The traffic module's port thread (full and half duplex) and transmit thread.
#include "trafficthread.h"

#include "plat_serial.h"
#include "sdcardfuncs.h"
#include "trafficframes.h"
#include "trafficinternal.h"
#include "traffictrace.h"

#include <algorithm>
#include <cstring>

// Moves bytes between g_TrafficPort and the frame receivers, in one of two arrangements. In full
// duplex the port thread only reads, and the transmit thread writes the pending frame when its
// event is signalled. In half duplex the port thread does both: it writes the frame, collects the
// echo, and clears g_trafficTxLength only when the echo matches, otherwise sending again after a
// pause. Both writers copy the frame under the transmit mutex and write after releasing it. The
// loops check for a stop request and for g_stopAllThreads between cycles.
BYTE g_trafficTxBuffer[TRAFFIC_TX_BUFFER_BYTES];
WORD g_trafficTxLength = 0;
BYTE g_trafficRxBuffer[TRAFFIC_RX_BUFFER_BYTES];
std::atomic<DWORD> g_halfDuplexLoopCount { 0 };

namespace {

constexpr DWORD CLOSED_PORT_PAUSE_MS = 100;
constexpr DWORD HALF_DUPLEX_CYCLE_MS = 3;
constexpr DWORD TRANSMIT_WAIT_MS = 1000;
// This and the two quiet values count half-duplex cycles, each of which sleeps 3 ms: 5 is roughly
// 15 ms, 3 roughly 9 ms and 6 roughly 18 ms, plus the time the work takes.
constexpr int ECHO_WAIT_CYCLES = 5;
constexpr BYTE QUIET_AFTER_ECHO = 3; // the line stays reserved after a good echo
constexpr BYTE QUIET_BEFORE_REPEAT = 6;
constexpr BYTE ECHO_START = 0xFE;
constexpr BYTE ECHO_END = 0xFF;
constexpr BYTE SORREL_FRAME_START = 0xEE;

bool stopAll()
{
    return g_stopAllThreads.load();
}

// The pending frame, no more than the buffer holds. Under the transmit mutex.
DWORD pendingBytes()
{
    // The length can be set outside this code; limiting it to 32 keeps the copies into the local
    // frame buffers within bounds.
    return std::min<DWORD>(g_trafficTxLength, TRAFFIC_TX_BUFFER_BYTES);
}

} // namespace

// ---- TrafficTxThread --------------------------------------------------------------

TrafficTxThread::TrafficTxThread(HANDLE transmitEvent, int priority)
    : SALThread(0, 0, priority)
    , m_event(transmitEvent)
{
}

TrafficTxThread::~TrafficTxThread()
{
    // The body uses this object's mutex and event: it must end before they go.
    stop(TRUE);
}

void TrafficTxThread::execute()
{
    TRAFFIC_TRACE(u"TrafficTxThread::execute()+");
    if (stopAll())
        return;
    for (;;) {
        if (stopRequested())
            break;
        transmitCycle();
        if (stopAll())
            break;
    }
}

void TrafficTxThread::transmitCycle()
{
    // Neither the event nor the pending frame is touched while the port is closed, so a waiting
    // request is still there once it opens.
    if (!g_TrafficPort.isOpen()) {
        Sleep(CLOSED_PORT_PAUSE_MS);
        return;
    }
    // The time-out brings the loop back to its stop checks even if nothing is ever sent.
    if (WaitForSingleObject(m_event, TRANSMIT_WAIT_MS) != WAIT_OBJECT_0)
        return;
    BYTE frame[TRAFFIC_TX_BUFFER_BYTES];
    DWORD length = 0;
    {
        SALMutexLock lock(&m_mutex);
        length = pendingBytes();
        std::memcpy(frame, g_trafficTxBuffer, length);
        // Cleared before the write, so a frame the owner queues while the write is running is not
        // wiped out. It also means that a failed or short write is not repeated here.
        g_trafficTxLength = 0;
    }
    char line[TRAFFIC_TRACE_LINE_BYTES] = "";
    debug_begin(line, "transmit");
    TRAFFIC_TRACE(u"**execute()->write +");
    const DWORD written = g_TrafficPort.write(frame, length);
    // Fetched directly after the write, before tracing can replace the thread's last error; it is
    // used only when the write fell short.
    const DWORD error = GetLastError();
    TRAFFIC_TRACE(u"**execute()->write -");
    debug_data(line, frame, length);
    if (written < length) {
        TRAFFIC_TRACE(u"TrafficTxThread::execute(): g_TrafficPort.write(%d) failed [%d bytes], error %d", length, written,
            error);
        debug_field(line, "error", "%u", error);
    }
    debug_field(line, "num-written", "%u", written);
    debug_end(line);
}

// ---- TrafficPortThread ------------------------------------------------------------

TrafficPortThread::TrafficPortThread(BOOL fullDuplex, SALMutex& transmitMutex, int priority)
    : SALThread(0, 0, priority)
    , m_transmitMutex(transmitMutex)
    , m_fullDuplex(fullDuplex)
{
}

TrafficPortThread::~TrafficPortThread()
{
    // The loop uses the echo buffer and the other members, so it has to end before they are
    // destroyed.
    stop(TRUE);
}

void TrafficPortThread::execute()
{
    if (m_fullDuplex)
        PortThreadFuncFullDuplexGNS();
    else
        PortThreadFuncHalfDuplex();
}

void TrafficPortThread::portReceive(DWORD count, const BYTE* buffer)
{
    char line[TRAFFIC_TRACE_LINE_BYTES] = "";
    debug_begin(line, "receive");
    debug_data(line, buffer, count);
    debug_end(line);

    // Read once per call, so a change of framing cannot split a received block; it takes effect
    // with the next block.
    const bool gnsFraming = g_trafficGnsFraming.load() && g_trafficGnsModule.load();
    for (DWORD i = 0; i < count; ++i) {
        const BYTE b = buffer[i];
        if (gnsFraming) {
            receiveByteGNS(b);
        } else if (b == SORREL_FRAME_START) {
            // Stays set between calls, so a frame may be spread over several reads. In EE 31 FE 05
            // FF, the first two bytes go to the Sorrel receiver and the last three to the echo.
            m_inSorrelFrame = TRUE;
            receiveByteSorrel(static_cast<signed char>(b));
        } else if (b == ECHO_START) {
            // The marker bytes are tested before the in-frame case, so 0xFE ends the routing to
            // the Sorrel receiver even in the middle of a frame.
            m_inSorrelFrame = FALSE;
            echoAppend(b);
        } else if (b == ECHO_END) {
            echoAppend(b);
            // Only raises a flag; halfDuplexCycle compares the echo after the whole block has been
            // routed.
            m_echoComplete = 1;
        } else if (m_inSorrelFrame) {
            receiveByteSorrel(static_cast<signed char>(b));
        } else {
            echoAppend(b);
        }
    }
}

BOOL TrafficPortThread::portTransmit()
{
    // Drops what was collected earlier, so the comparison sees only bytes that arrive after this
    // write.
    m_echoLength = 0;
    m_echo[0] = 0;
    m_echoComplete = 0;
    char line[TRAFFIC_TRACE_LINE_BYTES] = "";
    debug_begin(line, "transmit");
    BOOL result = FALSE;
    if (g_TrafficPort.isOpen()) {
        BYTE frame[TRAFFIC_TX_BUFFER_BYTES];
        DWORD length = 0;
        {
            SALMutexLock lock(&m_transmitMutex);
            // Unlike transmitCycle, this leaves g_trafficTxLength set: echoMismatch compares
            // against the buffer, and a repeat sends from it again.
            length = pendingBytes();
            std::memcpy(frame, g_trafficTxBuffer, length);
        }
        const DWORD written = g_TrafficPort.write(frame, length);
        if (written < length) {
            const DWORD error = GetLastError();
            PLAT_LOG(LEVEL_WARNING, u"portTransmit(): WriteFile() failed, [%d,%d] error %d", length, written, error);
            debug_field(line, "error", "%u", error);
        } else {
            result = TRUE;
        }
        debug_data(line, frame, length);
        debug_field(line, "num-written", "%u", written);
    }
    debug_end(line);
    return result;
}

void TrafficPortThread::setPortState(PortState state)
{
    if (state != m_portState)
        TRAFFIC_TRACE(u"** State Change %d->%d", m_portState, state);
    m_portState = state;
}

void TrafficPortThread::echoAppend(BYTE b)
{
    // One byte is kept for the terminator. Further bytes are dropped; 47 is enough for the longest
    // frame, 32 bytes, with up to 15 stray bytes before it.
    if (m_echoLength >= ECHO_BUFFER_BYTES - 1)
        return;
    m_echo[m_echoLength++] = b;
    m_echo[m_echoLength] = 0;
}

BOOL TrafficPortThread::echoMismatch()
{
    // Skips stray bytes before the first 0xFE. With FE 05 FF pending, an echo of 00 FE 05 FF is
    // compared from its second byte and matches; bytes after the frame's length are ignored.
    const BYTE* start = static_cast<const BYTE*>(std::memchr(m_echo, ECHO_START, m_echoLength));
    if (!start)
        return TRUE;
    const DWORD held = static_cast<DWORD>(m_echo + m_echoLength - start);
    // Held through the comparison, so the owner cannot change the frame halfway.
    SALMutexLock lock(&m_transmitMutex);
    const DWORD length = pendingBytes();
    // An echo that stopped short of the frame is no echo of it.
    if (held < length)
        return TRUE;
    return std::memcmp(start, g_trafficTxBuffer, length) != 0 ? TRUE : FALSE;
}

void TrafficPortThread::PortThreadFuncFullDuplexGNS()
{
    TRAFFIC_TRACE(u"PortThreadFuncFullDuplexGNS()+");
    if (!stopAll()) {
        for (;;) {
            if (stopRequested())
                break;
            fullDuplexCycle();
            if (stopAll())
                break;
        }
    }
    TRAFFIC_TRACE(u"PortThreadFuncFullDuplexGNS()-");
}

void TrafficPortThread::fullDuplexCycle()
{
    if (!g_TrafficPort.isOpen()) {
        Sleep(CLOSED_PORT_PAUSE_MS);
        return;
    }
    // Applied on every cycle, so a changed module setting or a reopened port gets the right mask
    // without a restart.
    if (g_trafficGnsModule.load())
        g_TrafficPort.setCommMask(GNS_EVENT_MASK);
    else
        g_TrafficPort.resetCommMask();
    // Waits only as long as the port's read time-outs make a read wait.
    const DWORD got = g_TrafficPort.read(g_trafficRxBuffer, TRAFFIC_RX_BUFFER_BYTES);
    if (got > 0)
        portReceive(got, g_trafficRxBuffer);
}

void TrafficPortThread::PortThreadFuncHalfDuplex()
{
    TRAFFIC_TRACE(u"PortThreadFuncHalfDuplex()+");
    {
        SALMutexLock lock(&m_transmitMutex);
        g_trafficTxLength = 0; // a stale frame is dropped
    }
    m_echoWait = 0;
    if (!stopAll()) {
        for (;;) {
            if (stopRequested())
                break;
            halfDuplexCycle();
            if (stopAll())
                break;
        }
    }
    TRAFFIC_TRACE(u"PortThreadFuncHalfDuplex()-");
}

void TrafficPortThread::halfDuplexCycle()
{
    Sleep(HALF_DUPLEX_CYCLE_MS);
    if (!g_TrafficPort.isOpen())
        return;
    // Counted down before the states are handled: a value of 3 set in one cycle reaches 0 in the
    // third cycle after it.
    if (m_quietCountdown != 0)
        --m_quietCountdown;
    ++g_halfDuplexLoopCount;

    DWORD received = 0;
    const DWORD waiting = g_TrafficPort.clearError();
    if (waiting > 0) {
        // Asks for no more than is waiting or fits; with 1500 bytes waiting, 1024 are taken now
        // and the rest in a later cycle.
        const DWORD got = g_TrafficPort.read(g_trafficRxBuffer, std::min<DWORD>(waiting, TRAFFIC_RX_BUFFER_BYTES));
        if (got == 0) {
            PLAT_LOG(LEVEL_ERROR, u"portThreadFunc(): Unable to read from COM port - error %d",
                static_cast<int>(GetLastError()));
        } else {
            portReceive(got, g_trafficRxBuffer);
            received = got;
        }
    }

    bool echoOverdue = false;
    if (m_echoWait != 0) {
        --m_echoWait;
        // True only in the cycle where the count runs out, the fifth after the write.
        echoOverdue = m_echoWait == 0;
    }
    // An overdue echo is still compared, so one that equals the frame is accepted even if no end
    // byte set the flag.
    if (m_echoComplete || echoOverdue) {
        if (!echoMismatch()) {
            {
                SALMutexLock lock(&m_transmitMutex);
                // This is what stops the repeats; as long as the length is not zero, portIdle
                // sends the frame again.
                g_trafficTxLength = 0;
            }
            m_quietCountdown = QUIET_AFTER_ECHO;
            setPortState(portEchoConfirmed);
        } else {
            m_quietCountdown = QUIET_BEFORE_REPEAT; // the frame stays pending
            setPortState(portEchoFailed);
        }
        m_echoComplete = 0;
        m_echoLength = 0;
        m_echo[0] = 0;
        // The bytes of this cycle belonged to the echo check. Left in place, they would count as
        // incoming traffic below and cut the quiet time short.
        received = 0;
        m_echoWait = 0;
    }

    switch (m_portState) {
    case portIdle: {
        // Incoming bytes come before sending, so a pending frame waits until the line is quiet.
        if (received > 0) {
            setPortState(portReceiving);
            break;
        }
        WORD pending = 0;
        {
            // Held only to read the length; portTransmit takes the mutex itself when it copies the
            // frame.
            SALMutexLock lock(&m_transmitMutex);
            pending = g_trafficTxLength;
        }
        if (pending == 0)
            break;
        if (portTransmit()) {
            m_echoWait = ECHO_WAIT_CYCLES;
            setPortState(portAwaitingEcho);
        } else {
            // A failed write takes the same path as a bad echo: a pause, then another attempt from
            // portIdle.
            m_quietCountdown = QUIET_BEFORE_REPEAT;
            setPortState(portEchoFailed);
        }
        break;
    }
    case portReceiving:
        // A single cycle without bytes ends reception; a pending frame goes out in the next cycle
        // at the earliest.
        if (received == 0)
            setPortState(portIdle);
        break;
    case portAwaitingEcho:
        break; // the echo check ends it
    case portEchoConfirmed:
    case portEchoFailed:
        // New traffic cancels the pause but leads to portReceiving, not portIdle, so nothing is
        // sent over it.
        if (received > 0) {
            m_quietCountdown = 0;
            setPortState(portReceiving);
        } else if (m_quietCountdown == 0) {
            // After a failed echo the count of 6 runs out in the sixth cycle, and the frame is
            // repeated in the seventh if nothing arrives meanwhile.
            setPortState(portIdle);
        }
        break;
    }
}
