/*
 * The traffic module keeps its tuner, list, receive and trace state in globals, so whatever one
 * test leaves there would reach the next. A test therefore starts from resetTrafficState and only
 * then fills the list with setStations, because the reset empties it again. The parrot feature
 * takes another path, through the test device's library answers and CCommon, and a reset leaves it
 * as it is. hexBytes and hexText translate in opposite directions, so frames can be written and
 * compared as readable text.
 */
#include "traffic_state.h"

#include "test_device.h"

#include <common.h>
#include <trafficframes.h>
#include <trafficthread.h>
#include <traffictrace.h>
#include <tunercontrol.h>

#include <cstdio>
#include <cstring>

namespace traffic_test {

void resetTrafficState()
{
    std::memset(g_stationList, 0, sizeof(g_stationList));
    g_stationCount = 0;
    g_currentStation = 0;
    g_stationListChanged = 0;

    g_tunerState = tunerNoHardware;
    g_tunerActivity = tIdle;
    g_tunerDetected = 0;
    // With the load pending, the first detection reads the list from its files, which this
    // function does not touch.
    g_stationListLoadPending = 1;
    std::memset(g_tunerCommand, 0, sizeof(g_tunerCommand));
    g_tunerSendRequest = 0;
    g_tunerExpectedReply = 0;
    g_tunerAwaitingReply[0] = g_tunerAwaitingReply[1] = 0;
    std::memset(&g_scanCandidate, 0, sizeof(g_scanCandidate));
    g_scanStart = 0;
    g_scanFound = 0;
    g_scanWrapCount = 0;
    // Already on the 98.0 MHz mark, so a following report of 981 counts as the first crossing.
    g_scanPrevious = 980;
    g_signalChange = SignalChange {};
    g_signalChanged = 0;

    g_trafficMode = 0;
    g_trafficGnsFraming = FALSE;
    g_trafficGnsModule = FALSE;
    g_trafficSentenceWindow = nullptr;
    g_trafficSentenceMessage = 0;
    g_copyTrafficToUsb = FALSE;
    g_gnsFrameIndex = -1;
    std::memset(g_gnsFrame, 0, sizeof(g_gnsFrame));
    g_gnsSkipNext = 0;
    g_sorrelFrameIndex = 0;
    std::memset(g_sorrelFrame, 0, sizeof(g_sorrelFrame));
    g_trafficResetCounter = 5;
    g_rdsGroupCount = 0;
    g_tmcGroupCount = 0;
    g_lastTrafficSentenceTime = SYSTEMTIME {};

    g_trafficTraceEnabled = 0;
    g_trafficTraceFile.close();
    std::memset(g_trafficTxBuffer, 0, sizeof(g_trafficTxBuffer));
    g_trafficTxLength = 0;
}

StationEntry station(WORD frequency, WORD pi, const char* name, WORD removeCounter)
{
    StationEntry entry {};
    entry.frequency = frequency;
    entry.pi = pi;
    entry.removeCounter = removeCounter;
    // A name longer than the field is cut and still ends in a zero.
    std::snprintf(entry.name, sizeof(entry.name), "%s", name);
    return entry;
}

void setStations(const std::vector<StationEntry>& stations, WORD currentStation)
{
    std::memset(g_stationList, 0, sizeof(g_stationList));
    for (size_t i = 0; i < stations.size() && i < STATION_LIST_SIZE; ++i)
        g_stationList[i] = stations[i];
    g_stationCount = static_cast<WORD>(stations.size());
    g_currentStation = currentStation;
}

std::vector<WORD> stationFrequencies()
{
    std::vector<WORD> frequencies;
    for (int i = 0; i < g_stationCount; ++i)
        frequencies.push_back(g_stationList[i].frequency);
    return frequencies;
}

void setParrotFeature(bool on)
{
    std::string answers = tamrix_test::TestDevice::standardAnswers();
    // The standard answers must contain this text: otherwise find gives npos and replace throws
    // std::out_of_range.
    const size_t at = answers.find("sw18=1");
    answers.replace(at, 6, on ? "sw18=1" : "sw18=0");
    tamrix_test::TestDevice::process().setLibraryAnswers(answers);
    CCommon::getInstance()->construct();
}

std::vector<BYTE> hexBytes(std::string_view text)
{
    std::vector<BYTE> bytes;
    unsigned value = 0;
    int digits = 0;
    for (char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        // Other characters are skipped, even between the two digits of a pair, and a single digit
        // left at the end is dropped.
        if (v < 0)
            continue;
        value = value * 16 + static_cast<unsigned>(v);
        if (++digits == 2) {
            bytes.push_back(static_cast<BYTE>(value));
            value = 0;
            digits = 0;
        }
    }
    return bytes;
}

std::string hexText(const BYTE* bytes, size_t count)
{
    std::string text;
    // Room for a blank, two digits and the closing zero.
    char pair[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof(pair), i ? " %02X" : "%02X", bytes[i]);
        text += pair;
    }
    return text;
}

} // namespace traffic_test
