// Files of the device root that the platform and the simulated peers read themselves
// (registry.reg, device.ini, bluetooth.world, device_library.ini, the run folder's
// records). For the platform and simulated peers; product code never includes this.
#pragma once

#include <filesystem>
#include <string>

namespace wince::root {

enum class FileState {
    Ready,      // a regular file, opened or read
    Missing,    // nothing has the name
    Unreadable, // something has the name but cannot be read as a file
};

struct OpenedDeviceFile {
    FileState state = FileState::Missing;
    int fd = -1;         // when Ready: read-only, close-on-exec, the caller's to close
    std::string problem; // when Unreadable: why, for the reader's debug line
};

// Opens a device file for reading only when it is a regular file. The open cannot block
// (a FIFO in the file's place would hold its reader for good) and the type is checked on
// the descriptor that is handed back, so nothing can change in between. A folder, a
// FIFO, a device or a socket, also through a link, is Unreadable.
OpenedDeviceFile openDeviceFile(const std::filesystem::path& file);

struct DeviceFileText {
    FileState state = FileState::Missing;
    std::string text;    // when Ready: the whole file
    std::string problem; // when Unreadable: why
};

// The whole of a device file, opened by openDeviceFile's rule.
DeviceFileText readDeviceFile(const std::filesystem::path& file);

} // namespace wince::root
