// Point-to-point message queues (CreateMsgQueue and its family).
//
// A queue has reader and writer handles; a handle's direction is chosen when it is made
// (MSGQUEUEOPTIONS.bReadAccess). Messages are read in the order written (FIFO). A reader
// handle is signalled for WaitForSingleObject while a message waits; a writer handle while
// the queue has room.
//
// Broken queues: unless the queue was made with MSGQUEUE_ALLOW_BROKEN, a write while no
// reader handle is open fails at once with ERROR_PIPE_NOT_CONNECTED (it never blocks, even
// with INFINITE), and so does a read of an empty queue that no writer holds; blocked calls
// end the same way when the last handle of the other side closes. The power manager and
// the device manager hold a writer on each queue registered with them.
#pragma once

#include <wince/types.h>

#define MSGQUEUE_NOPRECOMMIT 0x00000001u
#define MSGQUEUE_ALLOW_BROKEN 0x00000002u
// Write flag of an alert message (not supported: the write fails loudly).
#define MSGQUEUE_MSGALERT 0x00000001u

typedef struct MSGQUEUEOPTIONS_OS {
    DWORD dwSize; // sizeof(MSGQUEUEOPTIONS), 20
    DWORD dwFlags;
    DWORD dwMaxMessages; // 0: no limit
    DWORD cbMaxMessage;
    BOOL bReadAccess;
} MSGQUEUEOPTIONS, *LPMSGQUEUEOPTIONS, *PMSGQUEUEOPTIONS;

// CreateMsgQueue: a named queue that exists already is opened with its own limits (the
// options' limits are ignored, the direction is taken) and ERROR_ALREADY_EXISTS; a name
// held by another kind of object fails with ERROR_INVALID_HANDLE. dwSize must be 20 and
// cbMaxMessage not 0 (ERROR_INVALID_PARAMETER). Deviation: a name that another process
// of the device holds also gives ERROR_ALREADY_EXISTS, but the handle reaches a queue of
// this process: messages do not cross processes.
HANDLE CreateMsgQueue(LPCWSTR lpszName, LPMSGQUEUEOPTIONS lpOptions);
// OpenMsgQueue: another handle (of the direction the options ask) to the queue behind
// hMsgQ. Only the calling process can be the source (hSrcProc = GetCurrentProcess()).
HANDLE OpenMsgQueue(HANDLE hSrcProc, HANDLE hMsgQ, LPMSGQUEUEOPTIONS lpOptions);
// ReadMsgQueue: one whole message; ERROR_TIMEOUT when none came in time. A buffer
// smaller than the message fails with ERROR_INSUFFICIENT_BUFFER, sets the count to the
// message's size and leaves the message in the queue. *pdwFlags receives the message's
// flags (0).
BOOL ReadMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbBufferSize, LPDWORD lpNumberOfBytesRead, DWORD dwTimeout,
    DWORD* pdwFlags);
// WriteMsgQueue: a message longer than cbMaxMessage fails with ERROR_INSUFFICIENT_BUFFER,
// an empty one with ERROR_INVALID_PARAMETER; a full queue waits for room up to dwTimeout,
// then fails with ERROR_TIMEOUT. dwFlags must be 0.
BOOL WriteMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbDataSize, DWORD dwTimeout, DWORD dwFlags);
// CloseMsgQueue: closes a queue handle (CloseHandle does the same); other handles fail
// with ERROR_INVALID_HANDLE.
BOOL CloseMsgQueue(HANDLE hMsgQ);
