// CE paths onto the device root's fs/ folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <wince/types.h>

namespace wince::kernel {

// Maps an absolute CE path ("\My Flash Disk\device.xml") onto the host, component by
// component, matching existing names case-insensitively; components that do not exist
// yet keep the caller's spelling. Null (with *error set: ERROR_PATH_NOT_FOUND,
// ERROR_INVALID_NAME, ERROR_ACCESS_DENIED for a path that would leave the root) when
// the path cannot be mapped.
std::optional<std::filesystem::path> mapCePath(std::u16string_view cePath, DWORD* error);

// The CE path of a host path inside fs/ (for the program's own path), or empty.
std::u16string cePathOf(const std::filesystem::path& hostPath);

} // namespace wince::kernel
