// The tuner control: follows the traffic tuner module through its replies (GNS family:
// single-character commands, fixed 8-byte frames; Sorrel family: numeric codes with a
// hexadecimal checksum, frames of any length), keeps the station list's remove counters,
// and has a newly found station's RDS data collected. Commands are only placed in
// g_tunerCommand with g_tunerSendRequest set: the owner of the traffic module transmits
// them. All state is process-wide and guarded by g_trafficStateMutex (stationlist.h).
#pragma once

#include <windows.h>

enum TunerState {
    tunerNoHardware = 0,
    tunerCheckModule = 1,
    tunerListInit = 2,
    tunerListComplete = 3,
    tunerIdle = 4,
    tunerListUpdate = 5,
    tunerListSend = 6,
};

enum TunerActivity {
    tIdle = 0,
    tScanning = 1,
    tCollectingData = 2,
    tTuning = 3,
};

inline constexpr int TUNER_STATE_COUNT = 7;
inline constexpr int TUNER_ACTIVITY_COUNT = 4;
inline constexpr int TUNER_NAME_CHARS = 20;
// The names the state-change trace shows, indexed by the numbers above.
extern const WCHAR g_tunerStateNames[TUNER_STATE_COUNT][TUNER_NAME_CHARS];
extern const WCHAR g_tunerActivityNames[TUNER_ACTIVITY_COUNT][TUNER_NAME_CHARS];

extern TunerState g_tunerState;
extern TunerActivity g_tunerActivity;

// A module has announced itself (version reply).
extern BYTE g_tunerDetected;
// 1 at start: the first reply after detection loads the station list.
extern BYTE g_stationListLoadPending;

inline constexpr int TUNER_COMMAND_BYTES = 30;
// GNS: FF, command, two arguments, command. Sorrel: byte 0 = n, bytes 1 to n the frame
// FE, code, arguments, two checksum digits, FF.
extern BYTE g_tunerCommand[TUNER_COMMAND_BYTES];
// A command waits in g_tunerCommand to be transmitted.
extern BYTE g_tunerSendRequest;
// The command character or code whose reply is awaited.
extern BYTE g_tunerExpectedReply;
// [0]: a reply is awaited; [1]: the transmitter's. Building a command and a matching
// reply clear both; the owner's transmitter sets them.
extern BYTE g_tunerAwaitingReply[2];

// Flags of ScanCandidate::collected.
inline constexpr BYTE CANDIDATE_PI = 1;
inline constexpr BYTE CANDIDATE_NAME = 8;
inline constexpr BYTE CANDIDATE_LEVEL = 16;

// The station the running scan found, cleared whenever a scan reports a station.
struct ScanCandidate {
    BYTE known; // already in the station list
    BYTE collecting;
    BYTE collected; // CANDIDATE_* flags
    WORD reserved; // cleared with the flags
    WORD pi;
    WORD signal;
    WORD tmcHint; // 1 when TMC was seen
    char name[20];
};
extern ScanCandidate g_scanCandidate;

// Frequency from which the current sweep counts misses; 1080 after a reset.
extern WORD g_scanStart;
// Frequency of the last station found.
extern WORD g_scanFound;
// Sweeps over 98.0 MHz without a station found.
extern WORD g_scanWrapCount;
// Frequency of the last scan progress report; 980 at start.
extern WORD g_scanPrevious;

// The last station whose level changed, for the owner; g_signalChanged is cleared only
// by the reset.
struct SignalChange {
    WORD pi;
    WORD frequency;
    WORD signal;
};
extern SignalChange g_signalChange;
extern BYTE g_signalChanged;

// GNS command characters and Sorrel command codes.
inline constexpr BYTE GNS_VERSION = 'V';
inline constexpr BYTE GNS_SCAN = 'Y';
inline constexpr BYTE GNS_SCAN_REPORT = 'f';
inline constexpr BYTE GNS_SET = 's';
inline constexpr BYTE GNS_LEVEL = 'l';
inline constexpr BYTE SORREL_RESET = 1;
inline constexpr BYTE SORREL_VERSION = 2;
inline constexpr BYTE SORREL_SCAN = 3;
inline constexpr BYTE SORREL_SET = 4;
inline constexpr BYTE SORREL_LEVEL = 5;
inline constexpr BYTE SORREL_PARROT = 12;
inline constexpr BYTE SORREL_VERSION_ALT = 15;

// Traces a change of either number, then stores both.
void setTunerState(int state, int activity);
void sendCommandGNS(BYTE command, BYTE a, BYTE b);
void sendCommandSorrel(BYTE code, BYTE argument);
// TRUE when the reply matches the awaited command; a match clears g_tunerAwaitingReply.
// Only while a reply is awaited.
BOOL matchReplyGNS(const BYTE* frame);
BOOL matchReplySorrel(const BYTE* frame);
// An unframed frame from the module (traffic frames): a command reply or an RDS group.
void onReplyGNS(const BYTE* frame);
void onReplySorrel(const BYTE* frame, int length);
// A module is there, or its station list is still to be loaded.
BOOL isTunerPresent();
// Empties the list and clears the tuner state: tunerNoHardware, tIdle.
void resetStationList();

// Handlers of the dispatchers, by activity; each takes the frame and its length.
void scanCommandReplyGNS(const BYTE* frame, int length);
void tuneCommandReplyGNS(const BYTE* frame, int length);
void dataCollectCommandReplyGNS(const BYTE* frame, int length);
void scanCommandReplySorrel(const BYTE* frame, int length);
void tuneCommandReplySorrel(const BYTE* frame, int length);
void dataCollectCommandReplySorrel(const BYTE* frame, int length);

// RDS station data collection (rdscollect.cpp): fill g_scanCandidate's PI, programme
// service name and TMC hint from the 8-byte groups of the station being collected.
// The GNS collector takes each name segment as first received; the Sorrel collector
// takes a segment once it came twice alike, and cleans the name of unprintables.
void collectDataGNS(const BYTE* group, int length);
void collectDataSorrel(const BYTE* group, int length);
