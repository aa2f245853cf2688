// Serial ports "COM1:" .. "COM9:", opened with CreateFileW and read and written with
// ReadFile/WriteFile (synchronous only).
//
// A port is either simulated (its peer is driven through wince/system.h) or a host serial
// device or pseudo-terminal named in device.ini ([serial] COM3=/dev/ttyUSB0). Ports are
// opened exclusively: a second open fails with ERROR_ACCESS_DENIED, whatever the sharing.
//
// Time-outs follow Windows on the platform clock:
// - ReadIntervalTimeout MAXDWORD with both read totals 0: a read returns at once with
//   what has been received (possibly nothing);
// - ReadIntervalTimeout and ReadTotalTimeoutMultiplier MAXDWORD with a constant between 0
//   and MAXDWORD: a read returns at once when bytes are waiting, else with the first bytes
//   to arrive, else after the constant with nothing;
// - otherwise a read ends when all bytes arrived, when ReadTotalTimeoutMultiplier * bytes
//   asked + ReadTotalTimeoutConstant passed (when either is set), or when more than
//   ReadIntervalTimeout passes between two bytes once the first has arrived; all zero
//   means no time-out at all. A read that times out succeeds with the bytes it has.
// - writes end after WriteTotalTimeoutMultiplier * bytes + WriteTotalTimeoutConstant
//   (when either is set) with the bytes written so far; a simulated peer takes every
//   byte at once unless it stalls the line.
//
// A host port applies the control block with termios (DTR/DSR flow control and
// RTS_CONTROL_TOGGLE are not supported there). A simulated port keeps every field for its
// peer to read but acts only on EvtChar, fDtrControl/fRtsControl (the lines the peer
// sees) and fAbortOnError.
#pragma once

#include <wince/types.h>

// The device control block: 28 bytes, the flag word's bit fields from bit 0 upwards.
typedef struct _DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
} DCB, *LPDCB;

typedef struct _COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

typedef struct _COMSTAT {
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
} COMSTAT, *LPCOMSTAT;

#define CBR_110 110u
#define CBR_300 300u
#define CBR_600 600u
#define CBR_1200 1200u
#define CBR_2400 2400u
#define CBR_4800 4800u
#define CBR_9600 9600u
#define CBR_14400 14400u
#define CBR_19200 19200u
#define CBR_38400 38400u
#define CBR_57600 57600u
#define CBR_115200 115200u

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0x00
#define DTR_CONTROL_ENABLE 0x01
#define DTR_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_TOGGLE 0x03

// Events of SetCommMask / WaitCommEvent.
#define EV_RXCHAR 0x0001u
#define EV_RXFLAG 0x0002u
#define EV_TXEMPTY 0x0004u
#define EV_CTS 0x0008u
#define EV_DSR 0x0010u
#define EV_RLSD 0x0020u
#define EV_BREAK 0x0040u
#define EV_ERR 0x0080u
#define EV_RING 0x0100u
#define EV_RX80FULL 0x0400u

// Errors of ClearCommError.
#define CE_RXOVER 0x0001u
#define CE_OVERRUN 0x0002u
#define CE_RXPARITY 0x0004u
#define CE_FRAME 0x0008u
#define CE_BREAK 0x0010u
#define CE_TXFULL 0x0100u

// Modem lines (the peer's side, wince::system::SerialPeer::setModemLines).
#define MS_CTS_ON 0x0010u
#define MS_DSR_ON 0x0020u
#define MS_RING_ON 0x0040u
#define MS_RLSD_ON 0x0080u

#define PURGE_TXABORT 0x0001u
#define PURGE_RXABORT 0x0002u
#define PURGE_TXCLEAR 0x0004u
#define PURGE_RXCLEAR 0x0008u

// EscapeCommFunction.
#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define SETBREAK 8
#define CLRBREAK 9

// GetCommState fills every field and sets DCBlength to 28. SetCommState checks the
// values (BaudRate not 0, ByteSize 5-8, Parity 0-4, StopBits 0-2, distinct XON/XOFF
// characters when XON/XOFF is on) and fails with ERROR_INVALID_PARAMETER otherwise;
// DCBlength is not checked, as on Windows. The settings stay with the port between opens.
BOOL GetCommState(HANDLE hFile, LPDCB lpDCB);
BOOL SetCommState(HANDLE hFile, LPDCB lpDCB);
BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);

// SetCommMask arms the events of the mask, forgets events seen so far and ends a pending
// WaitCommEvent (FALSE with ERROR_OPERATION_ABORTED, event bits 0). WaitCommEvent returns
// at once with the armed events seen since the mask was set or since the last wait, else
// blocks until one happens; closing the handle ends it with FALSE (ERROR_INVALID_HANDLE).
// lpOverlapped must be null.
BOOL SetCommMask(HANDLE hFile, DWORD dwEvtMask);
BOOL WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPVOID lpOverlapped);

// Answers and clears the errors seen (CE_*); lpErrors and lpStat may be null. With
// fAbortOnError set, reads and writes fail (ERROR_OPERATION_ABORTED) while errors are
// pending.
BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat);
// Ends a break that SETBREAK started.
BOOL ClearCommBreak(HANDLE hFile);
// PURGE_RXCLEAR drops received bytes; PURGE_RXABORT ends a blocked ReadFile (FALSE with
// ERROR_OPERATION_ABORTED and the count of bytes it had taken); PURGE_TXABORT ends a
// blocked WriteFile the same way; PURGE_TXCLEAR has nothing to drop (writes are not queued).
BOOL PurgeComm(HANDLE hFile, DWORD dwFlags);
// SETDTR/CLRDTR/SETRTS/CLRRTS/SETBREAK/CLRBREAK; SETXON/SETXOFF are not supported
// (ERROR_NOT_SUPPORTED and a debug line).
BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc);
// Sets the receive buffer size (bytes beyond it are lost with CE_RXOVER); the transmit
// size is accepted and not used.
BOOL SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue);
