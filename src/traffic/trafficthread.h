// The traffic tuner module's port threads on g_TrafficPort. TrafficPortThread reads what
// the module sends and routes it byte by byte: full duplex it only reads; half duplex it
// also sends the pending frame itself, waits for the module to echo it and repeats it
// until the echo comes back intact. TrafficTxThread writes the pending frame whenever its
// event is signalled (full-duplex use). The owner of the traffic module builds, starts
// and stops them, opens g_TrafficPort and fills the transmit buffer holding the transmit
// thread's mutex.
#pragma once

#include <salthreadcommon.h>

#include <windows.h>

#include <atomic>

inline constexpr int TRAFFIC_TX_BUFFER_BYTES = 32;
inline constexpr int TRAFFIC_RX_BUFFER_BYTES = 1024;

// The frame to transmit and its pending byte count (0: nothing pending), guarded by the
// transmit thread's mutex.
extern BYTE g_trafficTxBuffer[TRAFFIC_TX_BUFFER_BYTES];
extern WORD g_trafficTxLength;
// The target of each read of the port thread.
extern BYTE g_trafficRxBuffer[TRAFFIC_RX_BUFFER_BYTES];
// Half-duplex cycles run (statistics for the owner, never reset).
extern std::atomic<DWORD> g_halfDuplexLoopCount;

enum PortState {
    portIdle = 0,
    portReceiving = 1,
    portAwaitingEcho = 2,
    portEchoConfirmed = 3,
    portEchoFailed = 4,
};

class TrafficTxThread : public SALThread {
public:
    // `transmitEvent` (the owner's) requests a transmission.
    explicit TrafficTxThread(HANDLE transmitEvent, int priority = 4);
    ~TrafficTxThread() override;

    // Guards g_trafficTxBuffer and g_trafficTxLength.
    SALMutex& transmitMutex() { return m_mutex; }

    // One cycle of the transmit loop: waits up to 1000 ms for the event, then writes the
    // pending frame (a closed port sleeps 100 ms instead).
    void transmitCycle();

protected:
    void execute() override;

private:
    SALMutex m_mutex;
    HANDLE m_event;
};

class TrafficPortThread : public SALThread {
public:
    static constexpr int ECHO_BUFFER_BYTES = 48;
    // Full-duplex event mask with the GNS module: EV_RXCHAR, EV_TXEMPTY, EV_CTS, EV_DSR,
    // EV_RLSD, EV_BREAK, EV_ERR, EV_RING.
    static constexpr DWORD GNS_EVENT_MASK = 0x1FD;

    // The half-duplex loop reads the transmit buffer under `transmitMutex`, the transmit
    // thread's.
    TrafficPortThread(BOOL fullDuplex, SALMutex& transmitMutex, int priority = 4);
    ~TrafficPortThread() override;

    // Traces and routes bytes received: GNS framing, or Sorrel frames apart from the echo.
    void portReceive(DWORD count, const BYTE* buffer);
    // Writes the pending frame; TRUE when every byte was written.
    BOOL portTransmit();
    void setPortState(PortState state);
    // Appends a byte while fewer than 47 are held, keeping the echo terminated.
    void echoAppend(BYTE b);
    // FALSE when the echo holds 0xFE followed by the pending frame's bytes from there.
    BOOL echoMismatch();

    // One cycle of each loop (the thread body runs them until it is stopped).
    void fullDuplexCycle();
    void halfDuplexCycle();

    PortState portState() const { return m_portState; }
    BYTE quietCountdown() const { return m_quietCountdown; }
    WORD echoLength() const { return m_echoLength; }
    const BYTE* echo() const { return m_echo; }
    BOOL echoComplete() const { return m_echoComplete != 0; }

protected:
    void execute() override;

private:
    void PortThreadFuncFullDuplexGNS();
    void PortThreadFuncHalfDuplex();

    SALMutex& m_transmitMutex;
    BOOL m_fullDuplex;
    PortState m_portState { portIdle };
    BYTE m_quietCountdown { 0 };
    BYTE m_echo[ECHO_BUFFER_BYTES] {};
    WORD m_echoLength { 0 };
    WORD m_echoComplete { 0 };
    BOOL m_inSorrelFrame { FALSE };
    // Cycles left for the echo of the frame just written; 0 when none is awaited.
    int m_echoWait { 0 };
};
