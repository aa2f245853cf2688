// The traffic tuner's station list and its files.
#include "stationlist.h"

#include "trafficinternal.h"

#include <inifile.h>
#include <plat_file.h>
#include <plat_stream.h>
#include <settingsfiles.h>
#include <storagepaths.h>

#include <cstring>

// Keeps the station list in a fixed array, drops stations that scans keep missing, and carries the
// list across restarts. Loading prefers stnlist.ini; when that cannot be opened, the bytes of
// stnlist.dat are parsed into a separate structure, copied into the list and written out as an ini
// file. The list operations take g_trafficStateMutex, while the file helpers in the unnamed
// namespace change the globals without locking and rely on their caller holding it. The legacy
// parser and the path check work on their arguments alone.
SALMutex g_trafficStateMutex;

StationEntry g_stationList[STATION_LIST_SIZE];
WORD g_stationCount = 0;
WORD g_currentStation = 0;
BYTE g_stationListChanged = 0;

namespace {

constexpr const WCHAR* STATION_INI_NAME = u"stnlist.ini";
constexpr const WCHAR* STATION_DAT_NAME = u"stnlist.dat";
constexpr int STATION_FILE_VERSION = 3;
constexpr WORD LEGACY_FILE_VERSION = 2;
constexpr WORD REMOVE_AFTER_MISSES = 3;

// The INI writer, able to say whether what it wrote reached the file.
class StationIniFile : public tamrix::CIniFile {
public:
    // The null test matters beyond avoiding a failure: fflush(nullptr) would flush every open
    // output stream and could report success for a file that was never opened.
    BOOL flush() { return m_stream && fflush(m_stream) == 0; }
};

// How many entries are in use, whatever the owner left in the count.
int usedEntries()
{
    // Loops over the list use this instead of g_stationCount, which other code can write; a count
    // of 60 is treated as 50, so no index leaves the array.
    return g_stationCount < STATION_LIST_SIZE ? g_stationCount : STATION_LIST_SIZE;
}

// "<application folder>\Data\<name>"; FALSE (logged) when the folder's name is unsafe.
bool stationFilePath(WCHAR* path, const WCHAR* fileName)
{
    StoragePaths::getInstance()->formatAppPath(path, MAX_PATH, u"%ls%ls%ls", u"Data", u"\\", fileName);
    if (isStationFilePathSafe(path))
        return true;
    PLAT_LOG(LEVEL_ERROR, u"%hs(): refused station file path %ls\n", "stationFilePath", path);
    return false;
}

WORD readWord(const BYTE* bytes)
{
    // Low byte first, whatever the host's byte order or the alignment of the buffer: 0x6B, 0x03
    // gives 0x036B, which is 875.
    return static_cast<WORD>(bytes[0] | (bytes[1] << 8));
}

// The order must match stationFields and the WORDs of a legacy record: key 3 is "Frequency",
// fields[3] and record bytes 6 and 7. The strings are also the keys looked up in saved files, so
// renaming one loses that value on loading.
const char* const STATION_KEYS[] = { "Entries", "Index", "Current", "Frequency", "PI", "Signal", "Location Table",
    "ODA", "TMC", "Remove Counter" };

WORD* stationFields(StationEntry& entry, int key)
{
    // Returns a pointer into the caller's entry, so one table serves saving, loading and legacy
    // parsing. The key is not checked and must be below STATION_KEY_COUNT.
    WORD* const fields[] = { &entry.entries, &entry.index, &entry.current, &entry.frequency, &entry.pi, &entry.signal,
        &entry.locationTable, &entry.oda, &entry.tmc, &entry.removeCounter };
    return fields[key];
}

constexpr int STATION_KEY_COUNT = sizeof(STATION_KEYS) / sizeof(STATION_KEYS[0]);

// saveStationsToFile, telling its caller whether every line was written and flushed.
int writeStationFile(bool* complete)
{
    *complete = false;
    TRAFFIC_TRACE(u"saveStationsToFile()+");
    WCHAR path[MAX_PATH];
    StationIniFile ini;
    // A refused path or a failed open leaves *complete false, yet the count is still returned;
    // only *complete tells whether the file was written.
    if (stationFilePath(path, STATION_INI_NAME) && ini.open(path, tamrix::CIniFile::MODE_WRITE)) {
        TRAFFIC_TRACE(u"** Save Station File CS=%u, SC=%u", g_currentStation, g_stationCount);
        bool written = ini.setInt("Stations", "Version", STATION_FILE_VERSION)
            && ini.setInt("Stations", "Station", g_currentStation) && ini.setInt("Stations", "List index", g_stationCount);
        for (int i = 0; i < usedEntries(); ++i) {
            StationEntry& entry = g_stationList[i];
            char section[32];
            os_snprintf(section, sizeof(section), "Station%d", i);
            // The write stands to the left of && so that one failed line does not stop the later
            // ones from being attempted, while the failure stays recorded in `written`.
            for (int key = 0; key < STATION_KEY_COUNT; ++key)
                written = ini.setInt(section, STATION_KEYS[key], *stationFields(entry, key)) && written;
            // The owner fills the name; it is written no further than its 20 bytes.
            char name[sizeof(entry.name) + 1];
            std::memcpy(name, entry.name, sizeof(entry.name));
            name[sizeof(entry.name)] = 0;
            written = ini.setString(section, "Name", name) && written;
            TRAFFIC_TRACE(u"%d:%u %hs", i, entry.frequency, name);
        }
        *complete = written && ini.flush();
    }
    TRAFFIC_TRACE(u"saveStationsToFile(): return %d", g_stationCount);
    ini.close();
    return g_stationCount;
}

void loadStationIni(tamrix::CIniFile& ini)
{
    int version = 0;
    // Without a version, or with another one, the count stays at the 0 set by loadStationsFromFile
    // and g_currentStation is not touched.
    if (!ini.getInt("Stations", "Version", &version))
        return;
    if (version != STATION_FILE_VERSION) {
        TRAFFIC_TRACE(u"** Station list version updated");
        return;
    }
    TRAFFIC_TRACE(u"** Load Station File CS=%u,SC=%u", g_currentStation, g_stationCount);
    int value = 0;
    if (ini.getInt("Stations", "Station", &value))
        g_currentStation = static_cast<WORD>(value);
    if (ini.getInt("Stations", "List index", &value)) {
        // Narrowed before it is limited: -1 in the file becomes 65535 and then 50. If the key is
        // absent the count stays 0 and the loop below reads nothing.
        const WORD count = static_cast<WORD>(value);
        g_stationCount = count > STATION_LIST_SIZE ? STATION_LIST_SIZE : count;
    }
    for (int i = 0; i < g_stationCount; ++i) {
        StationEntry& entry = g_stationList[i];
        char section[32];
        os_snprintf(section, sizeof(section), "Station%d", i);
        for (int key = 0; key < STATION_KEY_COUNT; ++key) {
            if (ini.getInt(section, STATION_KEYS[key], &value))
                *stationFields(entry, key) = static_cast<WORD>(value);
        }
        // Cleared in full so that the tail of a longer, earlier name cannot remain behind a
        // shorter one.
        std::memset(entry.name, 0, sizeof(entry.name));
        ini.getString(section, "Name", entry.name, sizeof(entry.name));
        TRAFFIC_TRACE(u",%u", entry.frequency);
        // Set inside the loop, so a file with zero stations does not report a change.
        g_stationListChanged = 1;
    }
}

void loadLegacyFile(tamrix::COSFile& file, const WCHAR* path)
{
    // Room for the 6-byte header and 50 records of 40 bytes, 2006 bytes in all. Anything further
    // in the file is not read, and the parser would not use it.
    BYTE bytes[LEGACY_STATION_FILE_MAX_BYTES];
    DWORD size = 0;
    // A read may deliver less than asked for, so reading goes on until the buffer is full or a
    // read returns 0.
    while (size < sizeof(bytes)) {
        const DWORD got = file.Read(bytes + size, sizeof(bytes) - size);
        if (got == 0)
            break;
        size += got;
    }
    // Being static, it is shared by all calls; the mutex held by loadStationsFromFile keeps two
    // loads from mixing in it.
    static LegacyStationFile legacy; // beside the list it fills, not on the port thread's stack
    switch (parseLegacyStationFile(bytes, size, &legacy)) {
    case LEGACY_STATIONS_LOADED:
        g_currentStation = legacy.currentStation;
        g_stationCount = legacy.count;
        std::memcpy(g_stationList, legacy.stations, legacy.count * sizeof(StationEntry));
        g_stationListChanged = 1;
        TRAFFIC_TRACE(u"** Load Station File CS=%u,SC=%u", g_currentStation, g_stationCount);
        for (int i = 0; i < g_stationCount; ++i)
            TRAFFIC_TRACE(u",%u", g_stationList[i].frequency);
        TRAFFIC_TRACE(u"\r\n");
        break;
    case LEGACY_STATIONS_OTHER_VERSION:
        TRAFFIC_TRACE(u"** Station list version updated");
        break;
    case LEGACY_STATIONS_MALFORMED:
        PLAT_LOG(LEVEL_ERROR, u"%hs(): %ls is truncated (%u bytes), nothing loaded\n", "loadStationsFromFile", path,
            size);
        break;
    }
}

} // namespace

// 875 gives 0 and 1080 gives 205, so the whole band fits in a byte. A frequency outside 875 to
// 1130 wraps and does not survive the way back.
BYTE frequencyToChannel(WORD frequency)
{
    return static_cast<BYTE>(frequency - FREQUENCY_BAND_LOW);
}

WORD channelToFrequency(BYTE channel)
{
    return static_cast<WORD>(channel + FREQUENCY_BAND_LOW);
}

// The not-found value 51 lies beyond the last index, 49, so the result must be compared with it
// before it is used as an index.
WORD findStation(WORD frequency)
{
    SALMutexLock lock(&g_trafficStateMutex);
    for (int i = 0; i < usedEntries(); ++i) {
        if (g_stationList[i].frequency == frequency)
            return static_cast<WORD>(i);
    }
    return STATION_NOT_FOUND;
}

void clearStationListEntries(WORD from, WORD to)
{
    SALMutexLock lock(&g_trafficStateMutex);
    TRAFFIC_TRACE(u"clearStationListEntries(%d, %d)+", from, to);
    int i = 0;
    // The limit is worked out anew on each pass because a removal shortens the list.
    while (i < usedEntries()) {
        StationEntry& entry = g_stationList[i];
        const WORD f = entry.frequency;
        bool missed;
        // The end points do not count as missed. From 900 to 950, a station at 920 is missed but
        // 900 and 950 are not; from 1000 to 900 (wrapped), 1050 and 880 are missed and 950 is not.
        // With equal ends, every station except the one at that frequency is missed.
        if (from == to)
            missed = f != to;
        else if (to > from)
            missed = f > from && f < to;
        else
            missed = f > from || f < to;
        if (!missed) {
            ++i;
            continue;
        }
        ++entry.removeCounter;
        TRAFFIC_TRACE(u"** %u RC=%d", f, entry.removeCounter);
        // Misses one to three keep the station; the fourth removes it.
        if (entry.removeCounter <= REMOVE_AFTER_MISSES) {
            ++i;
            continue;
        }
        TRAFFIC_TRACE(u"** %d Removed From Station list", f);
        g_stationListChanged = 1;
        // Closes the gap while keeping the order; the regions overlap, hence memmove. `i` is not
        // advanced, because the next station now sits at this index.
        std::memmove(&g_stationList[i], &g_stationList[i + 1], (STATION_LIST_SIZE - 1 - i) * sizeof(StationEntry));
        // The shift leaves a second copy of the last slot; zeroing it keeps unused entries zero.
        std::memset(&g_stationList[STATION_LIST_SIZE - 1], 0, sizeof(StationEntry));
        // Counts down from the limited value, so an excessive count of 60 becomes 49, not 59.
        const int used = usedEntries();
        g_stationCount = static_cast<WORD>(used - 1);
    }
    TRAFFIC_TRACE(u"clearStationListEntries()-");
}

int saveStationsToFile()
{
    SALMutexLock lock(&g_trafficStateMutex);
    bool complete = false;
    return writeStationFile(&complete);
}

int loadStationsFromFile()
{
    SALMutexLock lock(&g_trafficStateMutex);
    TRAFFIC_TRACE(u"loadStationsFromFile()+");
    WCHAR iniPath[MAX_PATH];
    // Returns before the count is reset, so a refused path leaves the list in memory as it was.
    if (!stationFilePath(iniPath, STATION_INI_NAME))
        return 0;

    tamrix::CIniFile debugIni;
    if (OpenDebugIniFile(&debugIni)) {
        BOOL deleteList = FALSE;
        debugIni.getBool("Quenta_CE", "TrafficDeleteStationList", &deleteList);
        debugIni.close();
        if (deleteList) {
            // The return that follows also skips the legacy conversion for this call.
            tamrix::COSFile::Remove(iniPath);
            return 0;
        }
    }

    g_stationCount = 0;
    tamrix::CIniFile ini;
    // An ini file that opens decides the outcome, even if its version is not accepted; stnlist.dat
    // is then not looked at.
    if (ini.open(iniPath, tamrix::CIniFile::MODE_READ)) {
        loadStationIni(ini);
        ini.close();
    } else {
        WCHAR datPath[MAX_PATH];
        stationFilePath(datPath, STATION_DAT_NAME);
        {
            // The inner scope destroys the file object before Remove is called on the same path.
            tamrix::COSFile legacy;
            if (legacy.os_wfopen(datPath, u"rb"))
                loadLegacyFile(legacy, datPath);
        }
        // The legacy file goes only once its stations are safe in stnlist.ini.
        bool complete = false;
        // Also runs when there was no legacy file; the ini file then records zero stations and,
        // once it exists, later loads take the branch above.
        writeStationFile(&complete);
        if (complete)
            tamrix::COSFile::Remove(datPath);
    }
    TRAFFIC_TRACE(u"loadStationsFromFile(): return %d", g_stationCount);
    return g_stationCount;
}

LegacyStationParse parseLegacyStationFile(const BYTE* bytes, DWORD size, LegacyStationFile* out)
{
    // Zeroed first, so every result other than LEGACY_STATIONS_LOADED leaves a count of 0.
    std::memset(out, 0, sizeof(*out));
    if (!bytes || size < 2)
        return LEGACY_STATIONS_MALFORMED;
    out->version = readWord(bytes);
    // Checked before the full header length, so a two-byte file with another version counts as
    // another version, not as malformed.
    if (out->version != LEGACY_FILE_VERSION)
        return LEGACY_STATIONS_OTHER_VERSION;
    if (size < 6)
        return LEGACY_STATIONS_MALFORMED;
    const WORD count = readWord(bytes + 4);
    const WORD taken = count > STATION_LIST_SIZE ? STATION_LIST_SIZE : count;
    // Only the records that will be taken must be present: a count of 3 needs 126 bytes, and a
    // count of 60 needs the 2006 bytes of 50 records.
    if (size < 6 + taken * sizeof(StationEntry))
        return LEGACY_STATIONS_MALFORMED;
    out->currentStation = readWord(bytes + 2);
    out->count = taken;
    for (int i = 0; i < taken; ++i) {
        const BYTE* record = bytes + 6 + i * sizeof(StationEntry);
        StationEntry& entry = out->stations[i];
        for (int key = 0; key < STATION_KEY_COUNT; ++key)
            *stationFields(entry, key) = readWord(record + 2 * key);
        // The ten WORDs fill the first 20 bytes of the record and the name the other 20. Its last
        // byte is then overwritten with 0, leaving at most 19 characters.
        std::memcpy(entry.name, record + 2 * STATION_KEY_COUNT, sizeof(entry.name));
        entry.name[sizeof(entry.name) - 1] = 0;
    }
    return LEGACY_STATIONS_LOADED;
}

BOOL isStationFilePathSafe(const WCHAR* path)
{
    if (!path)
        return FALSE;
    const WCHAR* component = path;
    // The loop has no end condition because the terminator must be handled like a separator: it
    // closes the last component, so a path ending in ".." is refused too.
    for (const WCHAR* p = path;; ++p) {
        if (*p == u':')
            return FALSE;
        if (*p == u'\\' || *p == 0) {
            // Matches only a component of exactly two dots; "..." or "..a" passes.
            if (p - component == 2 && component[0] == u'.' && component[1] == u'.')
                return FALSE;
            if (*p == 0)
                return TRUE;
            component = p + 1;
        }
    }
}
