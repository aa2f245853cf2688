// The device root of the device-file tests.
#pragma once

#include <filesystem>

namespace devfiles {
std::filesystem::path root();
// Where the build installs the simulated device library in a root.
constexpr const char16_t* kDeviceLibrary = u"\\My Flash Disk\\Orthelin\\device.dll";
} // namespace devfiles
