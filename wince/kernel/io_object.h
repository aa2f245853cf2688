// Kernel objects that ReadFile/WriteFile reach: host files and device-manager devices.
#pragma once

#include <string>

#include "kernel_object.h"

namespace wince::kernel {

class IoObject : public KernelObject {
public:
    // Win32 results: TRUE/FALSE with the last error set on failure.
    virtual BOOL read(void* buffer, DWORD toRead, DWORD* got) = 0;
    virtual BOOL write(const void* buffer, DWORD toWrite, DWORD* put) = 0;
    // SetFilePointer's contract; devices do not seek.
    virtual DWORD setPointer(LONG distance, LONG* distanceHigh, DWORD method)
    {
        (void)distance;
        (void)distanceHigh;
        (void)method;
        SetLastError(ERROR_INVALID_FUNCTION);
        return 0xFFFFFFFFu;
    }
    // GetFileSize's contract.
    virtual DWORD size(DWORD* high)
    {
        (void)high;
        SetLastError(ERROR_INVALID_FUNCTION);
        return 0xFFFFFFFFu;
    }
    virtual BOOL flush() { return TRUE; }
};

// "COM3:", "QDX4:": three letters, a digit and a colon (any case).
bool isDeviceName(std::u16string_view name);

// Opens a device by name through the device manager; null with the last error set
// (ERROR_DEV_NOT_EXIST, ERROR_ACCESS_DENIED for a port already open, ...).
std::shared_ptr<IoObject> openDevice(const std::u16string& name, DWORD access, DWORD share, DWORD disposition);

} // namespace wince::kernel
