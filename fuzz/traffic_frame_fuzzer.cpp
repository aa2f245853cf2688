// Fuzzes what the traffic tuner module sends. The first two bytes choose the traffic mode,
// the framing, the tuner's state and activity and a stored station list; the rest is what
// the port thread received: routed byte by byte (GNS framing, or Sorrel frames beside the
// echo of a half-duplex line), every frame through the tuner control and the RDS
// collectors, RDS groups of interest out as sentences. The same bytes also go straight to
// the dispatchers as one frame of exactly their length. Every buffer index stays in its
// buffer, and every text the tuner keeps stays terminated.
#include "fuzz_device_root.h"

#include <stationlist.h>
#include <trafficframes.h>
#include <trafficthread.h>
#include <tunercontrol.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

void setUp(uint8_t settings, uint8_t state)
{
    resetStationList();
    g_stationListLoadPending = 0; // the stored list is not read for every input
    g_tunerDetected = state & 1;
    g_tunerState = static_cast<TunerState>((state >> 1) % 8); // 7 is no state the tables name
    g_tunerActivity = static_cast<TunerActivity>((state >> 4) % 4);
    g_tunerExpectedReply = (state & 0x40) ? 'l' : 5;
    g_tunerAwaitingReply[0] = state >> 7;
    g_trafficMode = settings & 3;
    g_trafficGnsFraming = (settings >> 2) & 1;
    g_trafficGnsModule = (settings >> 2) & 1;
    g_gnsFrameIndex = -1;
    g_gnsSkipNext = 0;
    g_sorrelFrameIndex = 0;
    const int stations = (settings >> 3) % 8;
    for (int i = 0; i < stations; ++i) {
        g_stationList[i].frequency = static_cast<WORD>(875 + 29 * i);
        g_stationList[i].removeCounter = static_cast<WORD>(i % 4);
    }
    g_stationCount = static_cast<WORD>(stations);
    g_currentStation = stations ? g_stationList[0].frequency : 0;
    g_scanCandidate.known = (settings >> 6) & 1;
}

void checkState(const TrafficPortThread& port)
{
    check(g_gnsFrameIndex >= -1 && g_gnsFrameIndex <= GNS_FRAME_BYTES);
    check(g_sorrelFrameIndex >= 0 && g_sorrelFrameIndex <= SORREL_FRAME_BYTES);
    check(port.echoLength() < TrafficPortThread::ECHO_BUFFER_BYTES);
    check(port.echo()[port.echoLength()] == 0);
    check(g_stationCount <= STATION_LIST_SIZE);
    check(std::memchr(g_scanCandidate.name, 0, sizeof(g_scanCandidate.name)) != nullptr);
    check(g_tunerCommand[0] == 0xFF || g_tunerCommand[0] < TUNER_COMMAND_BYTES);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_device::root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static SALMutex transmitMutex;
    static TrafficPortThread port(FALSE, transmitMutex); // never started: its routing only
    const std::vector<BYTE> received(data + 2, data + size);

    setUp(data[0], data[1]);
    port.portReceive(static_cast<DWORD>(received.size()), received.data());
    checkState(port);
    port.echoMismatch();

    // One frame of exactly the bytes received, so that a read beyond it is caught.
    setUp(data[0], data[1]);
    onReplySorrel(received.data(), static_cast<int>(received.size()));
    if (received.size() >= GNS_FRAME_BYTES)
        onReplyGNS(received.data());
    collectDataSorrel(received.data(), static_cast<int>(received.size()));
    collectDataGNS(received.data(), static_cast<int>(received.size()));
    if (!received.empty())
        processFrameSorrel(std::vector<BYTE>(received).data(), static_cast<int>(received.size()));
    checkState(port);
    return 0;
}
