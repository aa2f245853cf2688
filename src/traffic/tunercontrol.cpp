// The tuner control: command buffers, reply matching and the reply handlers.
#include "tunercontrol.h"

#include "common.h"
#include "stationlist.h"
#include "trafficinternal.h"

#include <cstring>

// Drives a tuner module by a pair of numbers, state and activity: a command is built into one
// shared buffer, its reply is matched, and the activity picks the handler. Replies go no further
// until a version reply has set g_tunerDetected; then the stored list is loaded, and scanning,
// data collection and tuning follow. The two module families have parallel functions and share the
// scan logic through templates that take the sending step as a callable. Functions holding
// g_trafficStateMutex call others that lock it again, so it has to admit re-entry by the same
// thread.
const WCHAR g_tunerStateNames[TUNER_STATE_COUNT][TUNER_NAME_CHARS] = { u"tunerNoHardware", u"tunerCheckModule",
    u"tunerListInit", u"tunerListComplete", u"tunerIdle", u"tunerListUpdate", u"tunerListSend" };
const WCHAR g_tunerActivityNames[TUNER_ACTIVITY_COUNT][TUNER_NAME_CHARS] = { u"tIdle", u"tScanning",
    u"tCollectingData", u"tTuning" };

TunerState g_tunerState = tunerNoHardware;
TunerActivity g_tunerActivity = tIdle;
BYTE g_tunerDetected = 0;
// Starting at 1 makes isTunerPresent TRUE before a module has answered.
BYTE g_stationListLoadPending = 1;
BYTE g_tunerCommand[TUNER_COMMAND_BYTES];
BYTE g_tunerSendRequest = 0;
BYTE g_tunerExpectedReply = 0;
BYTE g_tunerAwaitingReply[2];
ScanCandidate g_scanCandidate;
WORD g_scanStart = 0;
WORD g_scanFound = 0;
WORD g_scanWrapCount = 0;
// Equal to SWEEP_MARK, so a first report above 98.0 MHz already counts as a sweep.
WORD g_scanPrevious = 980;
SignalChange g_signalChange;
BYTE g_signalChanged = 0;

namespace {

constexpr WORD SWEEP_MARK = 980; // 98.0 MHz: a scan passing it has swept the band once
// Compared with > after the counter is raised, so the fourth sweep acts, not the third.
constexpr WORD MAX_QUIET_SWEEPS = 3;
constexpr BYTE GNS_SET_AFTER_LOAD = 0xF7;
constexpr BYTE GNS_SET_AFTER_FAILED_UPDATE = 0xF5;
constexpr BYTE SCAN_PASSED = 0;
constexpr BYTE SCAN_FOUND = 1;
constexpr BYTE SCAN_ERROR = 2;
constexpr BYTE SCAN_ERROR_OTHER = 4;

const char HEX_DIGITS[] = "0123456789ABCDEF";

// A number outside the table shows no name rather than reading beside it.
const WCHAR* tableName(const WCHAR (*table)[TUNER_NAME_CHARS], int count, int index)
{
    return index >= 0 && index < count ? table[index] : u"";
}

bool parrotFeature()
{
    return CCommon::getInstance()->swFeature18() != FALSE;
}

// Two leading zero bytes set a command reply apart from an RDS group of the same size; the command
// character follows in byte 2.
bool isGnsCommandReply(const FrameBytes& frame)
{
    return frame[0] == 0 && frame[1] == 0;
}

// The command codes (1 to 5, 12 and 15) have a non-zero low half; a first byte such as 0x20 has
// none and marks an RDS group.
bool isSorrelCommandReply(const FrameBytes& frame)
{
    return (frame[0] & 0x0F) != 0;
}

// The level the module reports for the station tuned now, stored in its entry.
void levelReport(BYTE channel, BYTE level)
{
    const WORD frequency = channelToFrequency(channel);
    if (g_currentStation != frequency)
        return;
    const WORD index = findStation(frequency);
    // An unlisted station has no entry to update, and an equal level must not raise
    // g_signalChanged.
    if (index == STATION_NOT_FOUND || g_stationList[index].signal == level)
        return;
    StationEntry& entry = g_stationList[index];
    g_signalChange.pi = entry.pi;
    g_signalChange.frequency = entry.frequency;
    g_signalChange.signal = level;
    g_signalChanged = 1;
    entry.signal = level;
}

// The first reply after the module was detected: the stored list, and back to the
// stored station when there is one.
void loadListAfterDetection(void (*tuneToCurrent)())
{
    loadStationsFromFile();
    if (g_stationCount > 0 && g_currentStation != 0) {
        setTunerState(tunerIdle, tTuning);
        tuneToCurrent();
    } else {
        setTunerState(tunerListInit, tIdle);
    }
    g_stationListLoadPending = 0;
}

// While the load is pending the state is left to loadListAfterDetection, which chooses it by the
// stored list. A module that announces itself later starts a new listing from the top of the band.
void listInitUnlessLoadPending()
{
    if (!g_stationListLoadPending) {
        g_scanStart = FREQUENCY_BAND_HIGH;
        setTunerState(tunerListInit, tIdle);
    }
}

// A scan progress report (a channel passed): counts sweeps over 98.0 MHz without a
// station; more than three end the listing or send the update back to the station.
template <typename TuneBack>
void scanPassed(BYTE channel, bool sorrel, TuneBack tuneBack)
{
    const WORD frequency = channelToFrequency(channel);
    // Counts only the upward crossing: 975 then 985 adds one, 985 then 990 adds none, and neither
    // does the jump from the top of the band to its bottom.
    if (g_scanPrevious <= SWEEP_MARK && frequency > SWEEP_MARK) {
        ++g_scanWrapCount;
        if (g_scanWrapCount > MAX_QUIET_SWEEPS) {
            if (g_tunerState == tunerListInit) {
                g_scanWrapCount = 0;
                g_scanStart = FREQUENCY_BAND_HIGH;
                clearStationListEntries(FREQUENCY_BAND_LOW, FREQUENCY_BAND_HIGH);
                setTunerState(tunerListInit, tIdle);
            } else {
                if (sorrel)
                    TRAFFIC_TRACE(u"** No Reception in Update Station List");
                // Without a current station there is nothing to tune back to, so the update goes
                // on with the counter at zero.
                if (g_tunerState == tunerListUpdate && g_currentStation != 0) {
                    tuneBack(frequencyToChannel(g_currentStation));
                    setTunerState(tunerListUpdate, tTuning);
                }
            }
            g_scanWrapCount = 0;
        }
    }
    g_scanPrevious = frequency;
}

// A scan found a station: collect its data, or end the listing when it is known already.
template <typename RequestLevel>
void scanFound(BYTE channel, bool sorrel, RequestLevel requestLevel)
{
    std::memset(&g_scanCandidate, 0, sizeof(g_scanCandidate));
    g_scanFound = channelToFrequency(channel);
    g_scanWrapCount = 0;
    if (sorrel)
        TRAFFIC_TRACE(u"** Scan==%d", g_scanWrapCount);
    // In an update the stretch since the last station whose level came in is handed over: with
    // g_scanStart 1017 and a find at 1043, those two are the bounds.
    if (g_tunerState == tunerListUpdate)
        clearStationListEntries(g_scanStart, g_scanFound);
    if (findStation(g_scanFound) == STATION_NOT_FOUND) {
        setTunerState(g_tunerState, tCollectingData);
    } else if (g_tunerState == tunerListInit) {
        // During a listing, meeting a station already listed is taken as the sign that the scan
        // has come round.
        setTunerState(tunerListComplete, tIdle);
    } else {
        g_scanCandidate.known = 1;
        setTunerState(g_tunerState, tCollectingData);
        requestLevel();
    }
}

void candidateLevel(BYTE level)
{
    g_scanCandidate.signal = level;
    g_scanCandidate.collected |= CANDIDATE_LEVEL;
    // The next swept stretch starts at this station, now that its level is in.
    g_scanStart = g_scanFound;
    g_scanWrapCount = 0;
}

void tuneGnsToCurrent()
{
    sendCommandGNS(GNS_SET, frequencyToChannel(g_currentStation), GNS_SET_AFTER_LOAD);
}

void tuneSorrelToCurrent()
{
    sendCommandSorrel(SORREL_SET, frequencyToChannel(g_currentStation));
}

} // namespace

// Numbers outside the enums are stored as they come and traced with an empty name. Storing the
// same pair again is silent.
void setTunerState(int state, int activity)
{
    SALMutexLock lock(&g_trafficStateMutex);
    if (state != g_tunerState || activity != g_tunerActivity) {
        TRAFFIC_TRACE(u"** Tuner State Change %d (%ls) %d (%ls) -> %d (%ls) %d (%ls)", g_tunerState,
            tableName(g_tunerStateNames, TUNER_STATE_COUNT, g_tunerState), g_tunerActivity,
            tableName(g_tunerActivityNames, TUNER_ACTIVITY_COUNT, g_tunerActivity), state,
            tableName(g_tunerStateNames, TUNER_STATE_COUNT, state), activity,
            tableName(g_tunerActivityNames, TUNER_ACTIVITY_COUNT, activity));
    }
    g_tunerState = static_cast<TunerState>(state);
    g_tunerActivity = static_cast<TunerActivity>(activity);
}

// There is one buffer, so a command still waiting in it is overwritten. GNS_SET with 0x69 and 0xF7
// becomes FF 73 69 F7 73.
void sendCommandGNS(BYTE command, BYTE a, BYTE b)
{
    SALMutexLock lock(&g_trafficStateMutex);
    std::memset(g_tunerCommand, 0, sizeof(g_tunerCommand));
    g_tunerCommand[0] = 0xFF;
    g_tunerCommand[1] = command;
    g_tunerCommand[2] = a;
    g_tunerCommand[3] = b;
    g_tunerCommand[4] = command;
    // A late reply to the command before must not match the new one, so nothing is awaited until
    // the transmitter sets the flags.
    g_tunerAwaitingReply[0] = g_tunerAwaitingReply[1] = 0;
    g_tunerSendRequest = 1;
    g_tunerExpectedReply = command;
    switch (command) {
    case GNS_SET:
        TRAFFIC_TRACE(u"** Set ->%d", channelToFrequency(a));
        break;
    case GNS_LEVEL:
        TRAFFIC_TRACE(u"** Lreq");
        break;
    case GNS_VERSION:
        TRAFFIC_TRACE(u"** Version");
        break;
    case GNS_SCAN:
        TRAFFIC_TRACE(u"** Scan->%d", channelToFrequency(a));
        break;
    default:
        break;
    }
}

// The checksum is the sum of code and arguments modulo 256, written as two hexadecimal digits.
// SORREL_SET with 0x69 gives n = 4 and the sum 0x6D, so bytes 1 to 6 are FE 04 69 36 44 FF and
// byte 0 is 6.
void sendCommandSorrel(BYTE code, BYTE argument)
{
    SALMutexLock lock(&g_trafficStateMutex);
    std::memset(g_tunerCommand, 0, sizeof(g_tunerCommand));
    g_tunerCommand[1] = 0xFE;
    g_tunerCommand[2] = code;
    int n = 3;
    if (parrotFeature() && code == SORREL_PARROT) {
        g_tunerCommand[3] = argument;
        n = 4;
    } else if (code == SORREL_SCAN || code == SORREL_SET) {
        g_tunerCommand[3] = argument;
        n = 4;
        if (code == SORREL_SCAN) {
            // A scan carries a second argument byte, zero, that lengthens the frame but leaves the
            // sum as it is.
            g_tunerCommand[4] = 0;
            n = 5;
        }
    }
    BYTE sum = 0;
    for (int i = 2; i < n; ++i)
        sum = static_cast<BYTE>(sum + g_tunerCommand[i]);
    g_tunerCommand[n] = static_cast<BYTE>(HEX_DIGITS[sum >> 4]);
    g_tunerCommand[n + 1] = static_cast<BYTE>(HEX_DIGITS[sum & 0x0F]);
    g_tunerCommand[n + 2] = 0xFF;
    g_tunerCommand[0] = static_cast<BYTE>(n + 2);
    g_tunerAwaitingReply[0] = g_tunerAwaitingReply[1] = 0;
    g_tunerSendRequest = 1;
    g_tunerExpectedReply = code;
    switch (code) {
    case SORREL_RESET:
        TRAFFIC_TRACE(u"** Reset");
        break;
    case SORREL_VERSION:
        TRAFFIC_TRACE(u"** Version");
        break;
    case SORREL_SCAN:
        TRAFFIC_TRACE(u"** Scan->%d", channelToFrequency(argument));
        break;
    case SORREL_SET:
        TRAFFIC_TRACE(u"** Set ->%d", channelToFrequency(argument));
        break;
    case SORREL_LEVEL:
        TRAFFIC_TRACE(u"** Lreq");
        break;
    default:
        break;
    }
}

// Compares byte 2 of the frame with the awaited character. g_tunerExpectedReply keeps its value
// after a match, because tuneCommandReplyGNS looks at it afterwards.
BOOL matchReplyGNS(const BYTE* frame)
{
    SALMutexLock lock(&g_trafficStateMutex);
    if (!g_tunerAwaitingReply[0])
        return FALSE;
    const BYTE command = FrameBytes(frame, 8)[2];
    bool matched = false;
    switch (g_tunerExpectedReply) {
    case GNS_SET:
    case GNS_LEVEL:
    case GNS_VERSION:
        matched = command == g_tunerExpectedReply;
        break;
    // A scan is answered by its own character or by a progress report; the first of either ends
    // the waiting.
    case GNS_SCAN:
        matched = command == GNS_SCAN || command == GNS_SCAN_REPORT;
        break;
    default:
        break;
    }
    if (matched)
        g_tunerAwaitingReply[0] = g_tunerAwaitingReply[1] = 0;
    return matched ? TRUE : FALSE;
}

BOOL matchReplySorrel(const BYTE* frame)
{
    SALMutexLock lock(&g_trafficStateMutex);
    if (!g_tunerAwaitingReply[0])
        return FALSE;
    if (FrameBytes(frame, 1)[0] != g_tunerExpectedReply)
        return FALSE;
    g_tunerAwaitingReply[0] = g_tunerAwaitingReply[1] = 0;
    return TRUE;
}

// A version reply sets g_tunerDetected. The first frame that finds it set with the load pending,
// the version reply itself included, is spent on loading the list. Later command replies go to the
// handler of the current activity whether or not they matched.
void onReplyGNS(const BYTE* frame)
{
    SALMutexLock lock(&g_trafficStateMutex);
    const FrameBytes bytes(frame, 8);
    const bool commandReply = isGnsCommandReply(bytes);
    if (commandReply) {
        matchReplyGNS(frame);
        if (bytes[2] == GNS_VERSION) {
            g_tunerDetected = 1;
            TRAFFIC_TRACE(u"Tamrix Tuner Detected");
            listInitUnlessLoadPending();
        }
    }
    if (!g_tunerDetected)
        return;
    if (g_stationListLoadPending) {
        loadListAfterDetection(tuneGnsToCurrent);
        return;
    }
    if (!commandReply) {
        if (g_tunerActivity == tCollectingData)
            collectDataGNS(frame, 8);
        return;
    }
    switch (g_tunerActivity) {
    case tIdle:
        // The level that a finished tuning asked for arrives here, since the tune handler has
        // already gone to tIdle.
        if (bytes[2] == GNS_LEVEL)
            levelReport(bytes[6], bytes[5]);
        break;
    case tScanning:
        scanCommandReplyGNS(frame, 8);
        break;
    case tCollectingData:
        dataCollectCommandReplyGNS(frame, 8);
        break;
    case tTuning:
        tuneCommandReplyGNS(frame, 8);
        break;
    }
}

// Works as onReplyGNS does, with a detour while the parrot feature is on: a module of version 0x20
// or 0x21 is asked for mode 0, and asked again for as long as it reports another mode. The replies
// that lead to such a request return before the list is loaded.
void onReplySorrel(const BYTE* frame, int length)
{
    SALMutexLock lock(&g_trafficStateMutex);
    const FrameBytes bytes(frame, length);
    const bool commandReply = isSorrelCommandReply(bytes);
    if (commandReply) {
        matchReplySorrel(frame);
        const BYTE code = bytes[0];
        if (parrotFeature()) {
            // The alternative version code is traced and followed up like the other, but does not
            // mark the module as detected.
            if (code == SORREL_VERSION)
                g_tunerDetected = 1;
            if (code == SORREL_VERSION || code == SORREL_VERSION_ALT) {
                TRAFFIC_TRACE(u"TMC Tuner Detected V%d.%d.%d", bytes[1], bytes[2], bytes[3]);
                if (bytes[1] == 0x20 || bytes[1] == 0x21) {
                    sendCommandSorrel(SORREL_PARROT, 0);
                    return;
                }
                listInitUnlessLoadPending();
            } else if (code == SORREL_PARROT) {
                PLAT_LOG(LEVEL_INFO, u"One-to-one Parrot Mode %d\n", bytes[1]);
                if (bytes[1] != 0) {
                    sendCommandSorrel(SORREL_PARROT, 0);
                    return;
                }
                listInitUnlessLoadPending();
            }
        } else if (code == SORREL_VERSION) {
            g_tunerDetected = 1;
            TRAFFIC_TRACE(u"TMC Tuner Detected V%d.%d.%d", bytes[1], bytes[2], bytes[3]);
            listInitUnlessLoadPending();
        }
    }
    if (!g_tunerDetected)
        return;
    if (g_stationListLoadPending) {
        loadListAfterDetection(tuneSorrelToCurrent);
        return;
    }
    if (!commandReply) {
        if (g_tunerActivity == tCollectingData)
            collectDataSorrel(frame, length);
        return;
    }
    switch (g_tunerActivity) {
    case tIdle:
        if (bytes[0] == SORREL_LEVEL && bytes[3] == 1)
            levelReport(bytes[1], bytes[2]);
        break;
    case tScanning:
        scanCommandReplySorrel(frame, length);
        break;
    case tCollectingData:
        dataCollectCommandReplySorrel(frame, length);
        break;
    case tTuning:
        tuneCommandReplySorrel(frame, length);
        break;
    }
}

BOOL isTunerPresent()
{
    SALMutexLock lock(&g_trafficStateMutex);
    return g_stationListLoadPending || g_tunerDetected;
}

// A command not yet sent is dropped. g_stationListLoadPending and g_scanPrevious are left alone,
// so a caller that wants the stored list read again has to set the flag itself.
void resetStationList()
{
    SALMutexLock lock(&g_trafficStateMutex);
    std::memset(g_stationList, 0, sizeof(g_stationList));
    g_stationCount = 0;
    g_currentStation = 0;
    std::memset(&g_scanCandidate, 0, sizeof(g_scanCandidate));
    g_scanStart = FREQUENCY_BAND_HIGH;
    g_scanFound = 0;
    g_scanWrapCount = 0;
    setTunerState(tunerNoHardware, tIdle);
    g_tunerAwaitingReply[0] = 0;
    g_signalChanged = 0;
    g_tunerDetected = 0;
    g_tunerSendRequest = 0;
}

// Acts on progress reports alone, with the channel in byte 3 and the status in byte 4. A plain
// GNS_SCAN reply serves just the matching.
void scanCommandReplyGNS(const BYTE* frame, int length)
{
    SALMutexLock lock(&g_trafficStateMutex);
    TRAFFIC_TRACE(u"scanCommandReplyGNS(0x%x, %d)+", traceAddress(frame), length);
    const FrameBytes bytes(frame, length);
    if (bytes[2] == GNS_SCAN_REPORT) {
        if (bytes[4] == SCAN_PASSED) {
            scanPassed(bytes[3], false,
                [](BYTE channel) { sendCommandGNS(GNS_SET, channel, GNS_SET_AFTER_FAILED_UPDATE); });
        } else if (bytes[4] == SCAN_FOUND) {
            scanFound(bytes[3], false, [] { sendCommandGNS(GNS_LEVEL, 0, 0); });
        }
    }
    TRAFFIC_TRACE(u"scanCommandReplyGNS()-");
}

void scanCommandReplySorrel(const BYTE* frame, int length)
{
    SALMutexLock lock(&g_trafficStateMutex);
    const FrameBytes bytes(frame, length);
    if (bytes[0] != SORREL_SCAN)
        return;
    switch (bytes[3]) {
    case SCAN_PASSED:
        scanPassed(bytes[1], true, [](BYTE channel) { sendCommandSorrel(SORREL_SET, channel); });
        break;
    case SCAN_FOUND:
        scanFound(bytes[1], true, [] { sendCommandSorrel(SORREL_LEVEL, 0); });
        break;
    case SCAN_ERROR:
    case SCAN_ERROR_OTHER:
        TRAFFIC_TRACE(u"** ERROR IN SCAN COMMAND");
        // A failed listing starts over: the reset forgets the module, so the next version reply
        // detects it again and the stored list is read.
        if (g_tunerState == tunerListInit) {
            resetStationList();
            g_stationListLoadPending = 1;
        } else if (g_currentStation != 0) {
            setTunerState(g_tunerState, tTuning);
            sendCommandSorrel(SORREL_SET, frequencyToChannel(g_currentStation));
        } else {
            setTunerState(tunerIdle, tIdle);
        }
        break;
    default:
        break;
    }
}

// Ends the tuning in tunerIdle once the set command is confirmed, taking the station from the
// channel in the reply, not from the one requested. When another command has replaced the set
// command in the meantime, the tuning is given up.
void tuneCommandReplyGNS(const BYTE* frame, int length)
{
    SALMutexLock lock(&g_trafficStateMutex);
    TRAFFIC_TRACE(u"tuneCommandReplyGNS(0x%x, %d)+", traceAddress(frame), length);
    const FrameBytes bytes(frame, length);
    if (g_tunerExpectedReply != GNS_SET) {
        setTunerState(tunerIdle, tIdle);
    } else if (bytes[2] == GNS_SET) {
        g_currentStation = channelToFrequency(bytes[3]);
        // The reply to this request finds tIdle and so ends in levelReport for the new station.
        sendCommandGNS(GNS_LEVEL, 0, 0);
        setTunerState(tunerIdle, tIdle);
    } else {
        // g_tunerCommand still holds the set command, because the expected reply is stored
        // together with it, so raising the flag is enough.
        g_tunerSendRequest = 1; // the set command goes out again
    }
    TRAFFIC_TRACE(u"tuneCommandReplyGNS()-");
}

void tuneCommandReplySorrel(const BYTE* frame, int length)
{
    SALMutexLock lock(&g_trafficStateMutex);
    TRAFFIC_TRACE(u"tuneCommandReplySorrel(0x%x, %d)+", traceAddress(frame), length);
    const FrameBytes bytes(frame, length);
    if (g_tunerExpectedReply != SORREL_SET) {
        setTunerState(tunerIdle, tIdle);
    } else if (bytes[0] == SORREL_SET) {
        g_currentStation = channelToFrequency(bytes[1]);
        sendCommandSorrel(SORREL_LEVEL, 0);
        setTunerState(tunerIdle, tIdle);
    } else {
        g_tunerSendRequest = 1; // the set command goes out again
    }
    TRAFFIC_TRACE(u"tuneCommandReplySorrel()-");
}

void dataCollectCommandReplyGNS(const BYTE* frame, int length)
{
    SALMutexLock lock(&g_trafficStateMutex);
    TRAFFIC_TRACE(u"dataCollectCommandReplyGNS(0x%x, %d)+", traceAddress(frame), length);
    const FrameBytes bytes(frame, length);
    if (bytes[2] == GNS_LEVEL)
        candidateLevel(bytes[5]);
    TRAFFIC_TRACE(u"dataCollectCommandReplyGNS()-");
}

void dataCollectCommandReplySorrel(const BYTE* frame, int length)
{
    SALMutexLock lock(&g_trafficStateMutex);
    TRAFFIC_TRACE(u"dataCollectCommandReplySorrel(0x%x, %d)+", traceAddress(frame), length);
    const FrameBytes bytes(frame, length);
    if (bytes[0] == SORREL_LEVEL) {
        // Unless byte 3 is 1 the level is not taken but asked for again, so the requests go on
        // until a reply carries it.
        if (bytes[3] == 1)
            candidateLevel(bytes[2]);
        else
            sendCommandSorrel(SORREL_LEVEL, 0);
    }
    TRAFFIC_TRACE(u"dataCollectCommandReplySorrel()-");
}
