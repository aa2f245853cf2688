// The Comm functions of the serial ports (comm.h); ReadFile and WriteFile reach the port
// through its handle.
#include <wince/comm.h>
#include <wince/fault.h>

#include "serial_port.h"

using namespace wince::kernel;
using wince::kernel::serial::SerialHandle;

namespace {

// The port handle, or null with ERROR_INVALID_HANDLE (also for a handle of another kind).
std::shared_ptr<SerialHandle> portOf(HANDLE handle)
{
    return HandleTable::lookupAs<SerialHandle>(handle);
}

BOOL invalidParameter()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

// GetCommState: the control block in force; DCBlength comes back as 28.
BOOL GetCommState(HANDLE hFile, LPDCB lpDCB)
{
    if (wince::fault::shouldFail("GetCommState"))
        return FALSE;
    if (!lpDCB)
        return invalidParameter();
    auto port = portOf(hFile);
    return port ? port->port().getState(port->session(), lpDCB) : FALSE;
}

// SetCommState: see comm.h for the values refused.
BOOL SetCommState(HANDLE hFile, LPDCB lpDCB)
{
    if (wince::fault::shouldFail("SetCommState"))
        return FALSE;
    if (!lpDCB)
        return invalidParameter();
    auto port = portOf(hFile);
    return port ? port->port().setState(port->session(), lpDCB) : FALSE;
}

// GetCommTimeouts: the timeouts in force on the port. As for every Comm call, a handle
// that is not an open port fails with ERROR_INVALID_HANDLE, one whose port has gone with
// ERROR_DEV_NOT_EXIST.
BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts)
{
    if (wince::fault::shouldFail("GetCommTimeouts"))
        return FALSE;
    if (!lpCommTimeouts)
        return invalidParameter();
    auto port = portOf(hFile);
    return port ? port->port().getTimeouts(port->session(), lpCommTimeouts) : FALSE;
}

// SetCommTimeouts: all three read values MAXDWORD fail with ERROR_INVALID_PARAMETER, as
// on Windows; the rules the values set are in comm.h.
BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts)
{
    if (wince::fault::shouldFail("SetCommTimeouts"))
        return FALSE;
    if (!lpCommTimeouts)
        return invalidParameter();
    auto port = portOf(hFile);
    return port ? port->port().setTimeouts(port->session(), lpCommTimeouts) : FALSE;
}

// SetCommMask: bits other than the EV_* of comm.h fail with ERROR_INVALID_PARAMETER.
BOOL SetCommMask(HANDLE hFile, DWORD dwEvtMask)
{
    if (wince::fault::shouldFail("SetCommMask"))
        return FALSE;
    auto port = portOf(hFile);
    return port ? port->port().setMask(port->session(), dwEvtMask) : FALSE;
}

// WaitCommEvent: synchronous only; with no mask armed it fails with
// ERROR_INVALID_PARAMETER instead of waiting for ever.
BOOL WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPVOID lpOverlapped)
{
    if (lpEvtMask)
        *lpEvtMask = 0;
    if (wince::fault::shouldFail("WaitCommEvent"))
        return FALSE;
    if (!lpEvtMask || lpOverlapped)
        return invalidParameter();
    auto port = portOf(hFile);
    return port ? port->port().waitEvent(port->session(), lpEvtMask) : FALSE;
}

// ClearCommError: answers the errors seen (CE_*) and clears them; COMSTAT tells the bytes
// received and not yet read, the bytes not yet sent and the CTS and DSR holds. lpErrors
// and lpStat may be null.
BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat)
{
    if (wince::fault::shouldFail("ClearCommError"))
        return FALSE;
    auto port = portOf(hFile);
    return port ? port->port().clearError(port->session(), lpErrors, lpStat) : FALSE;
}

// ClearCommBreak: ends a break that SETBREAK started; without one it succeeds and changes
// nothing.
BOOL ClearCommBreak(HANDLE hFile)
{
    if (wince::fault::shouldFail("ClearCommBreak"))
        return FALSE;
    auto port = portOf(hFile);
    return port ? port->port().clearBreak(port->session()) : FALSE;
}

// PurgeComm: PURGE_RXCLEAR drops the bytes received; PURGE_RXABORT and PURGE_TXABORT end
// a blocked ReadFile or WriteFile (ERROR_OPERATION_ABORTED); a host serial line also
// flushes its own queues. Other bits fail with ERROR_INVALID_PARAMETER.
BOOL PurgeComm(HANDLE hFile, DWORD dwFlags)
{
    if (wince::fault::shouldFail("PurgeComm"))
        return FALSE;
    auto port = portOf(hFile);
    return port ? port->port().purge(port->session(), dwFlags) : FALSE;
}

// EscapeCommFunction: an unknown function fails with ERROR_INVALID_PARAMETER.
BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc)
{
    if (wince::fault::shouldFail("EscapeCommFunction"))
        return FALSE;
    auto port = portOf(hFile);
    return port ? port->port().escape(port->session(), dwFunc) : FALSE;
}

// SetupComm: a receive size of 0 fails with ERROR_INVALID_PARAMETER.
BOOL SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue)
{
    if (wince::fault::shouldFail("SetupComm"))
        return FALSE;
    auto port = portOf(hFile);
    return port ? port->port().setup(port->session(), dwInQueue, dwOutQueue) : FALSE;
}
