// RDS station data collection: PI, programme service name and TMC hint of the station a
// scan has just found, from the groups the module passes on while it is collected.
#include "stationlist.h"
#include "trafficinternal.h"
#include "tunercontrol.h"

#include <cstring>

namespace {

constexpr int NAME_CHARS = 8; // four segments of two characters
constexpr int NAME_STORE_BYTES = 20;
constexpr int SEGMENTS = 4;
constexpr BYTE TMC_AID_HIGH = 0xCD; // application identifier 0xCD46 in block D of group 3A
constexpr BYTE TMC_AID_LOW = 0x46;

// GNS: which segments arrived, and the name they make.
BYTE s_gnsSegments[SEGMENTS];
char s_gnsName[NAME_STORE_BYTES];
// Sorrel: how often each segment arrived alike in a row, and the characters.
int s_sorrelSegmentCounts[SEGMENTS];
char s_sorrelNameStore[NAME_STORE_BYTES];

BYTE groupKind(const FrameBytes& group)
{
    return static_cast<BYTE>(group[2] & 0xF8);
}

bool isNameGroup(const FrameBytes& group) // 0A or 0B
{
    return groupKind(group) == 0x00 || groupKind(group) == 0x08;
}

// Cuts trailing blanks of the eight characters, keeping at least the first; the position
// of the last character kept.
int cutTrailingBlanks(char* name)
{
    int last = NAME_CHARS - 1;
    while (last > 0 && name[last] == ' ')
        --last;
    name[last + 1] = 0;
    return last;
}

void takeName(const char* name)
{
    std::memset(g_scanCandidate.name, 0, sizeof(g_scanCandidate.name));
    std::memcpy(g_scanCandidate.name, name, strnlen(name, sizeof(g_scanCandidate.name) - 1));
    g_scanCandidate.collected |= CANDIDATE_NAME;
}

void takePi(const FrameBytes& group)
{
    g_scanCandidate.pi = static_cast<WORD>(group[0] * 256 + group[1]);
    g_scanCandidate.collected |= CANDIDATE_PI;
    g_scanCandidate.name[0] = 0;
}

void tmcHint(const FrameBytes& group)
{
    const bool tmcApplication = groupKind(group) == 0x30 && group[6] == TMC_AID_HIGH && group[7] == TMC_AID_LOW;
    if (tmcApplication || groupKind(group) == 0x80) {
        g_scanCandidate.tmcHint = 1;
        TRAFFIC_TRACE(u"** TMC hint set");
    }
}

// A name character the station list keeps: taken as signed, as the module's firmware
// sends it, so bytes from 0x80 up count as control characters too.
bool printable(char c)
{
    const signed char value = static_cast<signed char>(c);
    return value >= 32 && value <= 125 && value != '*';
}

} // namespace

void collectDataGNS(const BYTE* group, int length)
{
    SALMutexLock lock(&g_trafficStateMutex);
    TRAFFIC_TRACE(u"collectDataGNS(0x%x, %d)+", traceAddress(group), length);
    const FrameBytes g(group, length);
    TRAFFIC_TRACE(u"** <<%02X%02X%02X%02X%02X%02X%02X%02X", g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
    g_scanCandidate.collecting = 1;
    if (g_scanCandidate.collected == 0) {
        std::memset(s_gnsSegments, 0, sizeof(s_gnsSegments));
        std::memset(s_gnsName, 0, sizeof(s_gnsName));
    }
    if (!g_scanCandidate.known) {
        if (!(g_scanCandidate.collected & CANDIDATE_PI))
            takePi(g);
        if (isNameGroup(g) && !(g_scanCandidate.collected & CANDIDATE_NAME)) {
            const int segment = g[3] & 3;
            if (!s_gnsSegments[segment]) {
                s_gnsName[2 * segment] = static_cast<char>(g[6]);
                s_gnsName[2 * segment + 1] = static_cast<char>(g[7]);
                s_gnsSegments[segment] = 1;
            }
            if (s_gnsSegments[0] && s_gnsSegments[1] && s_gnsSegments[2] && s_gnsSegments[3]) {
                cutTrailingBlanks(s_gnsName);
                takeName(s_gnsName);
            }
        }
        if (g_scanCandidate.collected == (CANDIDATE_PI | CANDIDATE_NAME) && g_tunerExpectedReply != GNS_LEVEL)
            sendCommandGNS(GNS_LEVEL, 0, 0);
    }
    tmcHint(g);
    TRAFFIC_TRACE(u"collectDataGNS-");
}

void collectDataSorrel(const BYTE* group, int length)
{
    SALMutexLock lock(&g_trafficStateMutex);
    TRAFFIC_TRACE(u"collectDataSorrel(0x%x, %d)+", traceAddress(group), length);
    const FrameBytes g(group, length);
    g_scanCandidate.collecting = 1;
    if (g_scanCandidate.collected == 0) {
        TRAFFIC_TRACE(u"** Init nameStore");
        std::memset(s_sorrelSegmentCounts, 0, sizeof(s_sorrelSegmentCounts));
        std::memset(s_sorrelNameStore, 0, sizeof(s_sorrelNameStore));
    }
    if (!g_scanCandidate.known) {
        if (!(g_scanCandidate.collected & CANDIDATE_PI))
            takePi(g);
        if (isNameGroup(g) && !(g_scanCandidate.collected & CANDIDATE_NAME)) {
            TRAFFIC_TRACE(u"** msg<<%02X%02X%02X%02X%02X%02X%02X%02X", g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
            const int segment = g[3] & 3;
            char* stored = s_sorrelNameStore + 2 * segment;
            if (s_sorrelSegmentCounts[segment] != 0 && stored[0] == static_cast<char>(g[6])
                && stored[1] == static_cast<char>(g[7])) {
                ++s_sorrelSegmentCounts[segment];
            } else {
                TRAFFIC_TRACE(u"** nameStore's index = %d", segment);
                stored[0] = static_cast<char>(g[6]);
                stored[1] = static_cast<char>(g[7]);
                s_sorrelSegmentCounts[segment] = 1;
            }
            const char* store = s_sorrelNameStore;
            TRAFFIC_TRACE(u"** Name Data Collection<<%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X"
                          u"%02X%02X%02X%02X",
                BYTE(store[0]), BYTE(store[1]), BYTE(store[2]), BYTE(store[3]), BYTE(store[4]), BYTE(store[5]),
                BYTE(store[6]), BYTE(store[7]), BYTE(store[8]), BYTE(store[9]), BYTE(store[10]), BYTE(store[11]),
                BYTE(store[12]), BYTE(store[13]), BYTE(store[14]), BYTE(store[15]), BYTE(store[16]), BYTE(store[17]),
                BYTE(store[18]), BYTE(store[19]));
            bool complete = true;
            for (int count : s_sorrelSegmentCounts)
                complete = complete && count >= 2;
            if (complete) {
                char* name = s_sorrelNameStore;
                const int last = cutTrailingBlanks(name);
                TRAFFIC_TRACE(u"collectDataSorrel()->original nameStore = %hs,i = %d", name, last);
                TRAFFIC_TRACE(u"** original nameStore<<%02X%02X%02X%02X%02X%02X%02X%02X", BYTE(name[0]), BYTE(name[1]),
                    BYTE(name[2]), BYTE(name[3]), BYTE(name[4]), BYTE(name[5]), BYTE(name[6]), BYTE(name[7]));
                for (int i = 0; i <= last; ++i) {
                    if (!printable(name[i]))
                        name[i] = ' ';
                }
                TRAFFIC_TRACE(u"collectDataSorrel()->optimize nameStore = %hs", name);
                TRAFFIC_TRACE(u"** optimize nameStore<<%02X%02X%02X%02X%02X%02X%02X%02X", BYTE(name[0]), BYTE(name[1]),
                    BYTE(name[2]), BYTE(name[3]), BYTE(name[4]), BYTE(name[5]), BYTE(name[6]), BYTE(name[7]));
                takeName(name);
            }
        }
        if (g_scanCandidate.collected == (CANDIDATE_PI | CANDIDATE_NAME) && g_tunerExpectedReply != SORREL_LEVEL)
            sendCommandSorrel(SORREL_LEVEL, 0);
    }
    tmcHint(g);
}
