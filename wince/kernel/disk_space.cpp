// GetDiskFreeSpaceExW: volume sizes are device facts from device.ini.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <wince/debug.h>
#include <wince/device_root.h>
#include <wince/errors.h>
#include <wince/fault.h>
#include <wince/files.h>

#include "path_map.h"

using namespace wince::kernel;

namespace {

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL badSetting(const std::string& section, const std::string& key)
{
    std::u16string line = u"GetDiskFreeSpaceExW: device.ini [";
    line += ceNameOf(section);
    line += u"] ";
    line += ceNameOf(key);
    line += u" is missing or malformed\r\n";
    wince::debug::append(line);
    return fail(ERROR_INVALID_DATA);
}

bool parseBytes(std::string text, uint64_t& value)
{
    size_t begin = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
    text = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

// Bytes held by files of the object store: everything in fs/ outside the storage volumes.
uint64_t objectStoreUse()
{
    uint64_t used = 0;
    std::error_code ec;
    for (const auto& top : std::filesystem::directory_iterator(fsRootHost(), ec)) {
        if (!wince::root::setting("volumes", top.path().filename().native()).empty())
            continue;
        if (top.is_regular_file(ec)) {
            used += top.file_size(ec);
            continue;
        }
        if (!top.is_directory(ec) || top.is_symlink(ec))
            continue;
        for (std::filesystem::recursive_directory_iterator it(top.path(), std::filesystem::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && !it->is_symlink(ec))
                used += it->file_size(ec);
        }
    }
    return used;
}

} // namespace

// GetDiskFreeSpaceExW: a storage volume ("\Storage Card\...") reports device.ini
// "[volumes] name=total,free" (bytes); any other path lies in the object store, whose size
// is [memory] store_pages * page_size and whose free bytes are that size less the files
// stored there. A path that does not exist (a removed card) fails with
// ERROR_PATH_NOT_FOUND. CE has no current drive: a null path means the root.
BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
    PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes)
{
    if (wince::fault::shouldFail("GetDiskFreeSpaceExW"))
        return FALSE;
    CePath parsed;
    DWORD error = ERROR_SUCCESS;
    if (!parseCePath(lpDirectoryName ? lpDirectoryName : u"\\", parsed, &error))
        return fail(error);
    auto mapped = resolveCePath(parsed, &error);
    if (!mapped)
        return fail(error);
    if (!mapped->exists)
        return fail(ERROR_PATH_NOT_FOUND);

    uint64_t total = 0, free = 0;
    std::string volume;
    if (!parsed.isRoot()) {
        // The stored spelling of the first component names the volume.
        auto relative = mapped->host.lexically_relative(fsRootHost());
        volume = relative.begin()->native();
    }
    std::string sizes = volume.empty() ? std::string() : wince::root::setting("volumes", volume);
    if (!sizes.empty()) {
        size_t comma = sizes.find(',');
        if (comma == std::string::npos || !parseBytes(sizes.substr(0, comma), total) || !parseBytes(sizes.substr(comma + 1), free))
            return badSetting("volumes", volume);
    } else {
        long pages = wince::root::settingNumber("memory", "store_pages", -1);
        long pageSize = wince::root::settingNumber("memory", "page_size", -1);
        if (pages < 0)
            return badSetting("memory", "store_pages");
        if (pageSize <= 0)
            return badSetting("memory", "page_size");
        total = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
        uint64_t used = objectStoreUse();
        free = used < total ? total - used : 0;
    }
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = free;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = total;
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = free;
    return TRUE;
}
