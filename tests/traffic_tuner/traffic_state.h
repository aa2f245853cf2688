// The traffic module's process-wide state as the tests of one process share it: put back
// to its values at load before each test, and the station list's files on the device.
#pragma once

#include <stationlist.h>

#include <string>
#include <string_view>
#include <vector>

namespace traffic_test {

// Every setting, list, tuner and receive variable as at load; the trace log off and its
// file closed; the transmit buffer empty.
void resetTrafficState();

// The station list's folder and files on the test device.
inline constexpr const char16_t* DATA_FOLDER = u"\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE\\Data";
inline constexpr const char16_t* STATION_INI = u"\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE\\Data\\stnlist.ini";
inline constexpr const char16_t* STATION_DAT = u"\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE\\Data\\stnlist.dat";

// A station as the owner of the traffic module adds it.
StationEntry station(WORD frequency, WORD pi = 0, const char* name = "", WORD removeCounter = 0);
// The list holds exactly these, in order.
void setStations(const std::vector<StationEntry>& stations, WORD currentStation = 0);
std::vector<WORD> stationFrequencies();

// The device library's software feature 18 (one-to-one parrot mode), read anew.
void setParrotFeature(bool on);

// Bytes from a text of hexadecimal pairs ("FE 03 20").
std::vector<BYTE> hexBytes(std::string_view text);
std::string hexText(const BYTE* bytes, size_t count);

} // namespace traffic_test
