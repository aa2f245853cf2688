// CE paths onto the device root's fs/ folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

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

// ---- The pieces the file calls build on ----

// A CE path as host (UTF-8) component names, after "." and ".." are applied lexically.
struct CePath {
    // The components joined with '/', relative to fs/ ("" for the root). Names cannot
    // hold '/': it separates CE paths too.
    std::string relative;
    bool isRoot() const { return relative.empty(); }
    std::vector<std::string_view> components() const;
    std::string_view lastComponent() const;
};

// Splits and checks a CE path. False with *error: ERROR_PATH_NOT_FOUND for an empty
// path, ERROR_INVALID_NAME for a forbidden character or an unpaired surrogate,
// ERROR_ACCESS_DENIED for a ".." above the root.
bool parseCePath(std::u16string_view cePath, CePath& out, DWORD* error);

// Characters no file name may hold: control characters and < > : " | ? *.
bool isForbiddenNameChar(char16_t c);

// Where a parsed path lies on the host. Every folder above the last component exists
// (else ERROR_PATH_NOT_FOUND); the last component may not.
struct MappedPath {
    std::filesystem::path host;
    bool exists = false;
};
std::optional<MappedPath> resolveCePath(const CePath& path, DWORD* error);

// Does the link at `host` lead to a place inside fs/?
bool linkStaysInside(const std::filesystem::path& host);

// fs/ as an absolute host path.
const std::filesystem::path& fsRootHost();

// fs/ opened once for the process (O_PATH), or -1 when it cannot be opened.
int fsRootDescriptor();

// Opens `relative` (exact spelling) beneath fs/, refusing to follow anything out of it.
// -1 with errno: ENOSYS when the host kernel cannot do it, EXDEV for a way out.
int openBeneath(const std::string& relative, int flags, mode_t mode);

// The CE spelling of a host (UTF-8) name; bytes that are not UTF-8 become U+FFFD.
std::u16string ceNameOf(std::string_view hostName);

// Case-insensitive comparison of names as CE does it (simple upper-casing per UTF-16 unit).
char16_t foldCase(char16_t c);
bool sameNameNoCase(std::u16string_view a, std::u16string_view b);

} // namespace wince::kernel
