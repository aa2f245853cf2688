// Traffic frames and sentences.
#include "trafficframes.h"

#include "plat_alloc.h"
#include "plat_serial.h"
#include "plat_stream.h"
#include "stationlist.h"
#include "trafficinternal.h"
#include "traffictrace.h"
#include "tunercontrol.h"

#include <cstring>

// Turns the byte streams of two receiver protocols, GNS and Sorrel, into frames and routes them by
// g_trafficMode. A byte receiver collects one frame in a global buffer, checks it and passes it to
// its processFrame function, which tells command replies from RDS groups. Modes 0, 1 and 3 hand
// the whole frame to tuner control; mode 2 sends only replies there and turns the groups of
// interest into checksummed text sentences. Those are posted to a window and, if enabled, copied
// to the USB port. The frame buffers and indexes are plain globals without a lock, unlike the
// atomic settings and counters.
std::atomic<int> g_trafficMode { 0 };
std::atomic<BOOL> g_trafficGnsFraming { FALSE };
std::atomic<BOOL> g_trafficGnsModule { FALSE };
std::atomic<HWND> g_trafficSentenceWindow { nullptr };
std::atomic<UINT> g_trafficSentenceMessage { 0 };
std::atomic<BOOL> g_copyTrafficToUsb { FALSE };

// -1 means that no frame is open and the receiver is looking for an opening mark; otherwise it is
// the position of the next byte.
int g_gnsFrameIndex = -1;
// One byte longer than the payload, because the closing mark is stored too before it is checked.
BYTE g_gnsFrame[GNS_FRAME_BYTES + 1];
BYTE g_gnsSkipNext = 0;
int g_sorrelFrameIndex = 0;
// Holds the payload and its two checksum digits; the start and end bytes are not stored.
BYTE g_sorrelFrame[SORREL_FRAME_BYTES];
// Set back to 0 whenever a frame passes its checks, in either protocol.
std::atomic<WORD> g_trafficResetCounter { 5 };
std::atomic<WORD> g_rdsGroupCount { 0 };
std::atomic<WORD> g_tmcGroupCount { 0 };
SYSTEMTIME g_lastTrafficSentenceTime;

namespace {

// The same byte opens and closes a frame, so position alone tells a mark from a payload byte of
// equal value.
constexpr BYTE GNS_FRAME_MARK = '?';
constexpr BYTE SORREL_FRAME_START = 0xEE;
constexpr BYTE SORREL_FRAME_END = 0xEF;
constexpr int SORREL_HEX_GROUP_CHARS = 16;
constexpr int MODE_STREAMING = 2;
constexpr int GROUP_CODE_TMC = 16; // group 8A
const char HEX_DIGITS[] = "0123456789ABCDEF";
constexpr const char SENTENCE_PREFIX[] = "$PTTKT,DATA,";
constexpr size_t CHECKSUM_SUFFIX_CHARS = 5; // "*XX\r\n"

// Group code: type times 2 plus the version bit. Of interest for traffic information:
// 1A, 3A, 4A and 8A (TMC).
int groupCode(BYTE byte2)
{
    // The shift drops the three low bits, which do not belong to the group code. For example 0x80
    // gives 16, group 8A, and 0x30 gives 6, group 3A.
    return byte2 >> 3;
}

bool isGroupOfInterest(int code)
{
    return code == 2 || code == 6 || code == 8 || code == GROUP_CODE_TMC;
}

void traceFrame(const FrameBytes& f)
{
    TRAFFIC_TRACE(u"** <<%02X%02X%02X%02X%02X%02X%02X%02X", f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
}

void countGroup(int code)
{
    // Counting happens in streaming mode only. There g_rdsGroupCount takes every group, of
    // interest or not, and g_tmcGroupCount the 8A groups among them.
    if (g_trafficMode.load(std::memory_order_relaxed) != MODE_STREAMING)
        return;
    ++g_rdsGroupCount;
    if (code == GROUP_CODE_TMC)
        ++g_tmcGroupCount;
}

void streamGroup(const FrameBytes& group)
{
    // Two hex digits for a byte, plus the terminator.
    char data[2 * GNS_FRAME_BYTES + 1];
    os_snprintf(data, sizeof(data), "%2.2X%2.2X%2.2X%2.2X%2.2X%2.2X%2.2X%2.2X", group[0], group[1], group[2], group[3],
        group[4], group[5], group[6], group[7]);
    sendTrafficSentence(2, data);
    // SYSTEMTIME has several fields, so it is written under the mutex; a reader must take the same
    // mutex to get a consistent time.
    SALMutexLock lock(&g_trafficStateMutex);
    GetSystemTime(&g_lastTrafficSentenceTime);
}

bool routesToTunerControl(int mode)
{
    return mode == 0 || mode == 1 || mode == 3;
}

} // namespace

// A frame is a mark, GNS_FRAME_BYTES payload bytes and a second mark. The closing mark is not
// reused as the next opening one, so the following frame needs its own.
void receiveByteGNS(BYTE b)
{
    if (g_gnsSkipNext) {
        g_gnsSkipNext = 0;
        return;
    }
    // Outside a frame, bytes are discarded until a mark appears.
    if (g_gnsFrameIndex < 0 || g_gnsFrameIndex > GNS_FRAME_BYTES) {
        if (b == GNS_FRAME_MARK)
            g_gnsFrameIndex = 0;
        return;
    }
    // Marks within the payload are stored like other bytes; the frame is complete only when the
    // index has passed GNS_FRAME_BYTES.
    g_gnsFrame[g_gnsFrameIndex++] = b;
    if (g_gnsFrameIndex <= GNS_FRAME_BYTES)
        return;
    // Closed before the frame is processed, so the next byte starts a new search whether or not
    // the closing mark was right.
    g_gnsFrameIndex = -1;
    if (b == GNS_FRAME_MARK) {
        TRAFFIC_TRACE(u"** Reset Counter = %d", g_trafficResetCounter.load());
        g_trafficResetCounter = 0;
        processFrameGNS(g_gnsFrame);
    } else {
        g_gnsSkipNext = 1; // the byte after a bad closing byte goes too
    }
}

// A frame is 0xEE, the payload, two uppercase hex checksum digits and 0xEF. The payload is either
// a group as 16 hex characters or a binary reply.
void receiveByteSorrel(signed char value)
{
    const BYTE b = static_cast<BYTE>(value);
    if (g_sorrelFrameIndex < 0 || g_sorrelFrameIndex > SORREL_FRAME_BYTES)
        g_sorrelFrameIndex = 0;
    // A start byte in the middle of a frame abandons what was collected.
    if (b == SORREL_FRAME_START) {
        g_sorrelFrameIndex = 0;
        return;
    }
    if (b != SORREL_FRAME_END) {
        // Bytes beyond the buffer are dropped while the index stays at its limit.
        if (g_sorrelFrameIndex < SORREL_FRAME_BYTES)
            g_sorrelFrame[g_sorrelFrameIndex++] = b;
        return;
    }
    // Two characters or fewer leave no payload in front of the checksum digits.
    if (g_sorrelFrameIndex <= 2) {
        g_sorrelFrameIndex = 0;
        return;
    }
    // The checksum is the payload's byte sum modulo 256. For the payload "12" it is 0x31 + 0x32 =
    // 0x63, so the digits must be '6' and '3'.
    const int n = g_sorrelFrameIndex - 2;
    BYTE sum = 0;
    for (int i = 0; i < n; ++i)
        sum = static_cast<BYTE>(sum + g_sorrelFrame[i]);
    if (g_sorrelFrame[n] != HEX_DIGITS[sum >> 4] || g_sorrelFrame[n + 1] != HEX_DIGITS[sum & 0x0F]) {
        g_sorrelFrameIndex = 0;
        PLAT_LOG(LEVEL_WARNING, u"** Bad Checksum on Traffic Receive");
        return;
    }
    // From here the index is the payload length without the checksum digits; the next start byte
    // sets it back to 0.
    g_sorrelFrameIndex = n;
    // The firmware's bytes are signed: a payload byte from 0x80 up is below '0', a binary
    // reply. It is compared only, never used as an index.
    const signed char first = static_cast<signed char>(g_sorrelFrame[0]);
    if (first >= '0' && n == SORREL_HEX_GROUP_CHARS) {
        // Decoding in place works because byte i is written only after characters 2i and 2i + 1
        // have been read, and later reads lie further on.
        for (int i = 0; i < GNS_FRAME_BYTES; ++i) {
            g_sorrelFrame[i] = static_cast<BYTE>(hexDigitHigh(static_cast<char>(g_sorrelFrame[2 * i]))
                | hexDigitValue(static_cast<char>(g_sorrelFrame[2 * i + 1])));
        }
        // processFrameSorrel takes a nonzero low half of the first byte as the sign of a command
        // reply, so it is cleared here to mark the frame as a group.
        g_sorrelFrame[0] &= 0xF0;
        g_trafficResetCounter = 0;
        g_sorrelFrameIndex = GNS_FRAME_BYTES;
        processFrameSorrel(g_sorrelFrame, GNS_FRAME_BYTES);
    } else if (first < '0') {
        g_trafficResetCounter = 0;
        processFrameSorrel(g_sorrelFrame, n);
    } else {
        // Text of a length other than 16 is neither a group nor a reply and is dropped.
        g_sorrelFrameIndex = 0;
    }
}

void processFrameGNS(BYTE* frame)
{
    if (!frame)
        return;
    // Two leading zero bytes mark a command reply. This is tested before the low half of the first
    // byte is cleared, since 0x05 0x00 would otherwise look like a reply.
    const bool commandReply = frame[0] == 0 && frame[1] == 0;
    int code = 0;
    if (!commandReply) {
        frame[0] &= 0xF0;
        code = groupCode(frame[2]);
    }
    const FrameBytes bytes(frame, GNS_FRAME_BYTES);
    if (commandReply || isGroupOfInterest(code))
        traceFrame(bytes);
    if (!commandReply)
        countGroup(code);
    const int mode = g_trafficMode.load(std::memory_order_relaxed);
    if (routesToTunerControl(mode)) {
        onReplyGNS(frame);
    } else if (mode == MODE_STREAMING) {
        if (commandReply)
            onReplyGNS(frame);
        else if (isGroupOfInterest(code))
            streamGroup(bytes);
    }
}

void processFrameSorrel(BYTE* frame, int length)
{
    if (!frame || length <= 0)
        return;
    const FrameBytes bytes(frame, length);
    // Unlike GNS, a reply shows in the low half of the first byte, and replies are not traced
    // here.
    const bool commandReply = (frame[0] & 0x0F) != 0;
    int code = 0;
    if (!commandReply) {
        code = groupCode(bytes[2]);
        if (isGroupOfInterest(code))
            traceFrame(bytes);
        countGroup(code);
    }
    const int mode = g_trafficMode.load(std::memory_order_relaxed);
    if (routesToTunerControl(mode)) {
        onReplySorrel(frame, length);
    } else if (mode == MODE_STREAMING) {
        if (commandReply)
            onReplySorrel(frame, length);
        else if (isGroupOfInterest(code))
            streamGroup(bytes);
    }
}

// Builds prefix, data and checksum suffix into one sentence. The first argument is ignored, and
// null data gives a sentence with an empty data field.
void sendTrafficSentence(int, const char* data)
{
    if (!isTunerPresent()) {
        TRAFFIC_TRACE(u"** No tamrix module connected");
        return;
    }
    char taken[TRAFFIC_SENTENCE_DATA_CHARS + 1] = "";
    if (data)
        os_strncpy(taken, data, sizeof(taken));
    char sentence[TRAFFIC_SENTENCE_BYTES];
    os_snprintf(sentence, sizeof(sentence), "%hs%hs", SENTENCE_PREFIX, taken);
    appendChecksum(sentence, sizeof(sentence));
    const size_t length = std::strlen(sentence);

    // The message is handled after this function has returned, so the text needs a heap block of
    // its own rather than the local array.
    char* block = static_cast<char*>(os_malloc(static_cast<DWORD>(length + 1), 0, __FILE__, __LINE__));
    if (!block)
        return;
    std::memcpy(block, sentence, length + 1);

    tamrix::Comm* usb = g_pUsbSerialPort;
    if (g_copyTrafficToUsb.load(std::memory_order_relaxed) && usb) {
        if (usb->write(sentence, static_cast<DWORD>(length)) == 0) {
            g_lastError = GetLastError();
            PLAT_LOG(LEVEL_ERROR, u"Zero bytes written to USB serial COM port: error %d", static_cast<int>(g_lastError));
        }
    }

    char line[TRAFFIC_TRACE_LINE_BYTES] = "";
    debug_begin(line, "send-nmea");
    debug_field(line, "data", "\"%hs\"", sentence);
    debug_end(line);

    // The receiver owns a block that arrived; one that could not be posted is ours to free.
    // Without a consumer window the block would land in this thread's own queue, which
    // nothing reads.
    const HWND window = g_trafficSentenceWindow.load();
    // The length posted leaves out the terminator, although the block contains it.
    if (!window
        || !PostMessageW(window, g_trafficSentenceMessage.load(), reinterpret_cast<WPARAM>(block),
            static_cast<LPARAM>(length)))
        os_free(block, __FILE__, __LINE__);
}

// XORs the characters after '$' up to the terminator, so the text must not carry a suffix yet.
// "$AB" gives 0x41 ^ 0x42 = 0x03. Text shorter than three characters is refused; checksum may be
// null when only the test matters.
BOOL computeChecksum(const char* text, BYTE* checksum)
{
    if (!text || text[0] != '$' || std::strlen(text) < 3)
        return FALSE;
    BYTE sum = 0;
    for (const char* p = text + 1; *p; ++p)
        sum ^= static_cast<BYTE>(*p);
    if (checksum)
        *checksum = sum;
    return TRUE;
}

BOOL appendChecksum(char* text, size_t capacity)
{
    BYTE sum = 0;
    if (!computeChecksum(text, &sum))
        return FALSE;
    const size_t length = std::strlen(text);
    // The extra 1 is the terminator: "$AB" needs a capacity of 3 + 5 + 1 = 9. On failure the text
    // is left unchanged.
    if (length + CHECKSUM_SUFFIX_CHARS + 1 > capacity)
        return FALSE;
    os_snprintf(text + length, capacity - length, "*%2.2X\r\n", sum);
    return TRUE;
}

// Accepts both cases. A character that is no hex digit gives 0, so the result cannot tell it from
// '0'.
int hexDigitValue(char c)
{
    BYTE u = static_cast<BYTE>(c);
    if (u >= 'a' && u <= 'z')
        u = static_cast<BYTE>(u - 'a' + 'A');
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return 0;
}

signed char hexDigitHigh(char c)
{
    // Values from 8 up come out negative: 'A' gives 0xA0, which is -96. The caller's cast to BYTE
    // after the OR restores the bits, so "A5" becomes 0xA5.
    return static_cast<signed char>(static_cast<BYTE>(hexDigitValue(c) * 16));
}
