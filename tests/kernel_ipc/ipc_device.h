// A temporary device root for the kernel IPC tests: WINCE_ROOT points at it before any
// test runs. Its device.ini has known memory figures and two volumes.
#pragma once

#include <filesystem>
#include <string>

namespace ipc_test {

std::filesystem::path root();
// Rewrites device.ini: the standard sections plus `extra` (whole sections), re-read at once.
void writeDeviceIni(const std::string& extra = "");
// The child program that plays another process of the device.
std::filesystem::path childProgram();

} // namespace ipc_test
