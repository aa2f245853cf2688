// The device manager's driver registry: simulated devices register under a device name
// ("QDX4:", "COM3:"); CreateFileW reaches them through openDevice (io_object.h).
#pragma once

#include <memory>
#include <string>

#include "io_object.h"

namespace wince::kernel {

class DeviceDriver {
public:
    virtual ~DeviceDriver() = default;
    // A new open of the device; null with the last error set.
    virtual std::shared_ptr<IoObject> open(DWORD access, DWORD share) = 0;
};

// Device names compare without case ("qdx4:" is "QDX4:").
std::u16string deviceKey(std::u16string_view name);
// False when the name is not a device name or is taken.
bool registerDevice(std::u16string_view name, std::shared_ptr<DeviceDriver> driver);
// Removes the name if `driver` is the one registered under it.
void unregisterDevice(std::u16string_view name, const DeviceDriver* driver);
// The driver registered under the name, registering a device that device.ini [devices]
// declares first; null when there is none.
std::shared_ptr<DeviceDriver> findDevice(std::u16string_view name);
// A simulated stream device of that name, registered unless one is already (stream_device.cpp).
std::shared_ptr<DeviceDriver> makeDeclaredStreamDevice(std::u16string_view name);

// A port "COMn:" that device.ini names in [serial] (serial_host.cpp); null with
// ERROR_DEV_NOT_EXIST when it names none.
std::shared_ptr<IoObject> openHostSerialPort(const std::u16string& name, DWORD access);

} // namespace wince::kernel
