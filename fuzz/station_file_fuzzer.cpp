// Fuzzes the station list's files as a device holds them. The first byte chooses the
// file: stnlist.ini, or the legacy stnlist.dat (also parsed from a buffer of exactly its
// bytes, so that a read beyond them is caught). Loading never takes more than 50
// stations, and every name it keeps is terminated.
#include "fuzz_device_root.h"

#include <stationlist.h>

#include <cstddef>
#include <cstdint>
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

std::filesystem::path dataFolder()
{
    return std::filesystem::path(fuzz_device::root()) / "fs" / "My Flash Disk" / "Program Files" / "Tamrix" / "Quenta_CE"
        / "Data";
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
    std::filesystem::create_directories(dataFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool legacy = data[0] & 1;
    const std::vector<BYTE> bytes(data + 1, data + size);
    std::error_code ignored;
    std::filesystem::remove(dataFolder() / "stnlist.ini", ignored);
    std::filesystem::remove(dataFolder() / "stnlist.dat", ignored);
    std::ofstream(dataFolder() / (legacy ? "stnlist.dat" : "stnlist.ini"), std::ios::binary)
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
