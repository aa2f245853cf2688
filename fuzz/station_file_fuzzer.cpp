// Fuzzes the station list's files as a device holds them. The first byte chooses the
// file: stnlist.ini, or the legacy stnlist.dat (also parsed from a buffer of exactly its
// bytes, so that a read beyond them is caught). Loading never takes more than 50
// stations, and every name it keeps is terminated.
#include "fuzz_device_root.h"

#include <stationlist.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

// The navigation program's folder below the flash disk, as paths.xml names it; the station
// files lie in its Data.
const std::string kQuentaFolder = "\\Program Files\\Tamrix\\Quenta_CE";

std::filesystem::path flashDisk()
{
    return std::filesystem::path(fuzz_device::root()) / "fs" / "My Flash Disk";
}

struct Files {
    std::string ini;
    std::string dat;
};

// The host paths of the two files, worked out once.
const Files& files()
{
    static const Files paths = [] {
        std::string relative = kQuentaFolder.substr(1) + "\\Data";
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const std::filesystem::path data = flashDisk() / relative;
        return Files { (data / "stnlist.ini").string(), (data / "stnlist.dat").string() };
    }();
    return paths;
}

void checkList()
{
    check(g_stationCount <= STATION_LIST_SIZE);
    for (const StationEntry& entry : g_stationList)
        check(std::memchr(entry.name, 0, sizeof(entry.name)) != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::filesystem::create_directories(std::filesystem::path(files().ini).parent_path());
    // A device holds paths.xml; without it the platform first waits a second for a storage
    // card that might hold one.
    std::ofstream(flashDisk() / "paths.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<paths>\r\n  <filegroup>\r\n    <name>quenta</name>\r\n"
        << "    <basepath>" << kQuentaFolder << "</basepath>\r\n  </filegroup>\r\n</paths>\r\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool legacy = data[0] & 1;
    const std::vector<BYTE> bytes(data + 1, data + size);
    // Only the chosen file is there: a load may leave either behind.
    std::remove(legacy ? files().ini.c_str() : files().dat.c_str());
    std::ofstream(legacy ? files().dat : files().ini, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    if (legacy) {
        static LegacyStationFile parsed;
        const LegacyStationParse result = parseLegacyStationFile(bytes.data(), static_cast<DWORD>(bytes.size()), &parsed);
        check(parsed.count <= STATION_LIST_SIZE);
        if (result == LEGACY_STATIONS_LOADED)
            check(bytes.size() >= 6 + parsed.count * sizeof(StationEntry));
        for (const StationEntry& entry : parsed.stations)
            check(std::memchr(entry.name, 0, sizeof(entry.name)) != nullptr);
    }

    std::memset(g_stationList, 0, sizeof(g_stationList));
    g_stationCount = 0;
    check(loadStationsFromFile() <= STATION_LIST_SIZE);
    checkList();
    return 0;
}
