// Fuzzes the plain-text search of paths.xml that runs before the XML classes may
// allocate: any bytes as the file, any group name. The search must end, its answer must
// be terminated within 260 bytes, and a base path found must be text of the file.
#include "fuzz_device_root.h"

#include <settingsfiles.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::filesystem::create_directories(std::filesystem::path(fuzz_device::root()) / "fs" / "My Flash Disk");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string host = fuzz_device::root() + "/fs/My Flash Disk/paths.xml";
    std::ofstream(host, std::ios::binary | std::ios::trunc) << text;

    // The group name: the input's first line (at most 32 bytes), then the usual ones.
    const std::string fromInput = text.substr(0, std::min(text.find('\n'), static_cast<size_t>(32)));
    const char* const groups[] = { fromInput.c_str(), "settings", "oxbrin" };
    for (const char* group : groups) {
        char out[MAX_PATH + 8];
        std::memset(out, '#', sizeof(out));
        out[0] = '\0';
        const BOOL found = init_readSettingFromPathsFile(out, u"\\My Flash Disk", group, PATHS_FILEGROUP, PATHS_FILEGROUP_END,
            PATHS_NAME, PATHS_NAME_END, PATHS_BASEPATH, PATHS_BASEPATH_END);
        const void* end = std::memchr(out, '\0', MAX_PATH);
        check(end != nullptr);
        check(out[MAX_PATH] == '#');
        if (found && out[0])
            check(text.find(out) != std::string::npos);
        if (!found)
            check(out[0] == '\0');
    }
    return 0;
}
