// Power notifications: the power manager writes a POWER_BROADCAST record into each message
// queue registered with RequestPowerNotifications.
#pragma once

#include <wince/types.h>

// Notification kinds (the Flags of RequestPowerNotifications, the Message of a record).
#define PBT_TRANSITION 0x00000001u
#define PBT_RESUME 0x00000002u
#define PBT_POWERSTATUSCHANGE 0x00000004u
#define PBT_POWERINFOCHANGE 0x00000008u
#define POWER_NOTIFY_ALL 0xFFFFFFFFu

// System power state flags (upper 16 bits of a transition record's Flags).
#define POWER_STATE_ON 0x00010000u
#define POWER_STATE_OFF 0x00020000u
#define POWER_STATE_CRITICAL 0x00040000u
#define POWER_STATE_BOOT 0x00080000u
#define POWER_STATE_IDLE 0x00100000u
#define POWER_STATE_SUSPEND 0x00200000u
#define POWER_STATE_RESET 0x00800000u

// A record as written to the queue: Message, Flags, Length, then Length bytes of the
// state's name (UTF-16 with its terminator) for PBT_TRANSITION, none for PBT_RESUME. The
// record's size is 12 + Length bytes.
typedef struct _POWER_BROADCAST {
    DWORD Message;
    DWORD Flags;
    DWORD Length;
    WCHAR SystemPowerState[1];
} POWER_BROADCAST, *PPOWER_BROADCAST;

// RequestPowerNotifications: hMsgQ is a queue handle of this process; Flags the kinds
// wanted (not 0). Returns the notification handle, or null (ERROR_INVALID_HANDLE,
// ERROR_INVALID_PARAMETER). A record that does not fit the queue (too long, or the queue
// full) is dropped for that queue, with a debug line.
HANDLE RequestPowerNotifications(HANDLE hMsgQ, DWORD Flags);
// StopPowerNotifications: ERROR_SUCCESS, or ERROR_INVALID_HANDLE.
DWORD StopPowerNotifications(HANDLE h);
