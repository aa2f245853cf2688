// Device notifications: the device manager writes a DEVDETAIL record into each message
// queue registered for a device class whenever a device of that class comes or goes.
// The class served is the FAT file system's mount class (storage volumes).
#pragma once

#include <wince/types.h>

// {169E1941-04CE-4690-97AC-776187EB67CC}: volumes mounted by the FAT file system.
inline constexpr GUID FATFS_MOUNT_GUID = { 0x169E1941, 0x04CE, 0x4690, { 0x97, 0xAC, 0x77, 0x61, 0x87, 0xEB, 0x67, 0xCC } };

// A record as written to the queue: the class, a reserved word, whether the device came
// (TRUE) or went, the name's length in bytes (UTF-16 with its terminator) and the name
// (a volume's folder name without a leading backslash, "Storage Card"). The record's
// size is 28 + cbName bytes.
typedef struct _DEVDETAIL {
    GUID guidDevClass;
    DWORD dwReserved;
    BOOL fAttached;
    int cbName;
    WCHAR szName[1];
} DEVDETAIL, *PDEVDETAIL;

// RequestDeviceNotifications: devclass FATFS_MOUNT_GUID, or null for every class served;
// with fAll the devices present now are reported at once. Another class fails with
// ERROR_NOT_SUPPORTED (and a debug line).
HANDLE RequestDeviceNotifications(const GUID* devclass, HANDLE hMsgQ, BOOL fAll);
BOOL StopDeviceNotifications(HANDLE h);
