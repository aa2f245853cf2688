// The traffic tuner's station list: the FM stations the module has found, the station
// tuned now, and their file "stnlist.ini" in the navigation program's Data folder (a
// legacy "stnlist.dat" is converted once). One process-wide list; the tuner control
// updates it from the port thread while the owner of the traffic module reads it.
#pragma once

#include <salmutex.h>

#include <windows.h>

// Guards the station list and the tuner state (tunercontrol.h): the port thread takes it
// for every reply it hands over, the owner of the traffic module while it reads or
// changes them. Recursive, so the operations below may be called with it held.
extern SALMutex g_trafficStateMutex;

// One station, 40 bytes, little-endian; the same layout is a record of stnlist.dat.
struct StationEntry {
    WORD entries; // stored and saved unchanged
    WORD index; // stored and saved unchanged
    WORD current; // stored and saved unchanged
    WORD frequency; // 100 kHz units (875 is 87.5 MHz); the search key
    WORD pi; // RDS programme identification
    WORD signal; // last level the module reported
    WORD locationTable; // stored and saved unchanged
    WORD oda; // stored and saved unchanged
    WORD tmc; // stored and saved unchanged
    WORD removeCounter; // scans that passed the frequency without finding the station
    char name[20]; // programme service name, NUL-terminated
};
static_assert(sizeof(StationEntry) == 40, "a station record is 40 bytes");

inline constexpr int STATION_LIST_SIZE = 50;
// What findStation answers when no entry has the frequency.
inline constexpr WORD STATION_NOT_FOUND = 51;
inline constexpr WORD FREQUENCY_BAND_LOW = 875;
inline constexpr WORD FREQUENCY_BAND_HIGH = 1080;

// Entries 0 to count - 1 are used, in the order they were added; the rest are zero.
extern StationEntry g_stationList[STATION_LIST_SIZE];
extern WORD g_stationCount;
// Frequency of the station tuned now; 0 means none.
extern WORD g_currentStation;
// Set when a station is removed or the list is loaded; for the owner, who clears it.
extern BYTE g_stationListChanged;

// The module's 8-bit channel of a frequency, and back.
BYTE frequencyToChannel(WORD frequency);
WORD channelToFrequency(BYTE channel);

// Index of the first used entry with the frequency; STATION_NOT_FOUND when none.
WORD findStation(WORD frequency);
// Counts a miss for every station a scan from `from` to `to` passed (from == to: the
// whole band; to below from: the scan wrapped past the top), and removes the stations
// missed more than three times.
void clearStationListEntries(WORD from, WORD to);
// Writes stnlist.ini; the station count.
int saveStationsToFile();
// Fills the list from stnlist.ini, else converts stnlist.dat; the station count.
// debug.ini's Quenta_CE TrafficDeleteStationList=TRUE deletes stnlist.ini instead.
int loadStationsFromFile();

// stnlist.dat as read: version 2, current station, count, then count records.
struct LegacyStationFile {
    WORD version;
    WORD currentStation;
    WORD count; // at most STATION_LIST_SIZE
    StationEntry stations[STATION_LIST_SIZE];
};
enum LegacyStationParse {
    LEGACY_STATIONS_LOADED, // version 2 with every record its count names
    LEGACY_STATIONS_OTHER_VERSION, // nothing to load
    LEGACY_STATIONS_MALFORMED, // shorter than its header or its records
};
// Reads the legacy file's bytes; never past `size`. Names are terminated.
LegacyStationParse parseLegacyStationFile(const BYTE* bytes, DWORD size, LegacyStationFile* out);
// The most bytes a legacy file can hold that the list takes.
inline constexpr DWORD LEGACY_STATION_FILE_MAX_BYTES = 6 + STATION_LIST_SIZE * sizeof(StationEntry);

// The station list's files lie below the navigation program's folder, whose name comes
// from paths.xml: a path with a ".." component (it would climb out of that folder) or a
// drive or device name (":", an absolute name) is refused before anything is read,
// written or deleted.
BOOL isStationFilePathSafe(const WCHAR* path);
