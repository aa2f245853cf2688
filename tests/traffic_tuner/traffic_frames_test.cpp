// Traffic frames and sentences: byte streams of both families cut into frames, frames
// routed by the traffic mode, the "$PTTKT,DATA,..." sentences with their checksums, the
// hexadecimal digits, and the traffic trace log.
#include "sentence_window.h"
#include "test_device.h"
#include "test_support.h"
#include "traffic_state.h"

#include <serial_peers/gps_receiver.h>
#include <serial_peers/traffic_tuner.h>
#include <plat_serial.h>
#include <platform.h>
#include <trafficframes.h>
#include <traffictrace.h>
#include <tunercontrol.h>

#include <wince/fault.h>
#include <wince/system.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using serial_peers::RdsGroup;
using serial_peers::TrafficTunerPeer;
using tamrix_test::LogCapture;
using tamrix_test::TestDevice;
using traffic_test::hexBytes;
using traffic_test::SentenceWindow;

// Joins the parts in order, so that one stream can mix noise, whole frames and pieces of frames
// and be fed to the receiver in a single run.
std::vector<BYTE> concat(std::initializer_list<std::vector<BYTE>> parts)
{
    std::vector<BYTE> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Only the characters are copied, without a terminating zero, so text can stand in a stream beside
// raw bytes.
std::vector<BYTE> bytesOf(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// The frames processFrameGNS/processFrameSorrel traced, in order ("** <<" and 16 digits).
std::vector<std::string> tracedFrames(const std::string& log)
{
    std::vector<std::string> frames;
    const std::string mark = "TRAFFIC-TRACE, ** <<";
    // Sixteen digits are the eight bytes of one frame. A log without the mark gives an empty list,
    // which the cases use to mean that no frame got through.
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
        frames.push_back(log.substr(at + mark.size(), 16));
    return frames;
}

// The sentence a group of interest becomes: byte 0's low nibble cleared, checksummed.
std::string sentenceOf(const std::string& digits)
{
    // The nibble is not cleared here: the caller passes digits that already have it cleared,
    // "D012..." for a group that came in as D3 12. The "$" and the "*hh" ending come from the
    // peer's sentence().
    return serial_peers::GpsReceiverPeer::sentence("PTTKT,DATA," + digits);
}

// The code under test keeps its state in globals, from half-received frames to counters and the
// tuner flag. That state is therefore reset both before and after each test, and a test changes
// only what it needs on top of the reset.
class TrafficFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestDevice::process().resetToBaseline();
        TestDevice::process().makeFolder(traffic_test::DATA_FOLDER);
        traffic_test::resetTrafficState();
        traffic_test::setParrotFeature(false);
    }
    void TearDown() override
    {
        // A fault that a test armed but did not use up would otherwise hit a later test.
        wince::fault::clear();
        traffic_test::resetTrafficState();
    }

    // The receiver takes one byte per call and keeps its place in the frame between calls, so a
    // later call to this helper carries on where the last one stopped.
    static void feedGns(const std::vector<BYTE>& bytes)
    {
        for (BYTE b : bytes)
            receiveByteGNS(b);
    }
    static void feedSorrel(const std::vector<BYTE>& bytes)
    {
        // The Sorrel receiver works on signed bytes: the start byte 0xEE arrives as -18 and 0x80
        // as -128.
        for (BYTE b : bytes)
            receiveByteSorrel(static_cast<signed char>(b));
    }
};

TEST_F(TrafficFramesTest, GnsBytesBecomeFramesBetweenQuestionMarks)
{
    const std::vector<BYTE> reply = hexBytes("00 00 51 01 02 03 04 05"); // a command reply of no known command
    const std::vector<BYTE> other = hexBytes("00 00 52 3F 3F 3F 3F 3F"); // '?' inside a frame is data
    struct Case {
        const char* what;
        std::vector<BYTE> stream;
        std::vector<std::string> frames;
    };
    // The last two bad-closing cases differ by one byte. After "XY", the X fails as the closing
    // byte, Y is dropped and the next '?' starts a frame. After "X" alone, the dropped byte is
    // that '?'. The first 3F inside the frame then passes for a start, only four more 3F and the
    // closing '?' follow, and five bytes do not make a frame of eight.
    const Case cases[] = {
        { "one frame", TrafficTunerPeer::gnsFrame(reply), { "0000510102030405" } },
        { "noise before the start", concat({ bytesOf("xyz"), TrafficTunerPeer::gnsFrame(reply) }), { "0000510102030405" } },
        { "frames back to back", concat({ TrafficTunerPeer::gnsFrame(reply), TrafficTunerPeer::gnsFrame(other) }),
            { "0000510102030405", "0000523F3F3F3F3F" } },
        { "a bad closing byte drops the frame and the next byte",
            concat({ bytesOf("?"), reply, bytesOf("XY"), TrafficTunerPeer::gnsFrame(other) }), { "0000523F3F3F3F3F" } },
        { "the dropped byte may be the next start",
            concat({ bytesOf("?"), reply, bytesOf("X"), TrafficTunerPeer::gnsFrame(other) }), {} },
        { "a frame cut short", concat({ bytesOf("?"), hexBytes("00 00 51") }), {} },
    };
    for (const Case& c : cases) {
        // The reset is needed for each case: a frame cut short leaves the receiver waiting in the
        // middle of it, and the next stream would be taken as its remainder. It also puts the
        // reset counter back to 5.
        traffic_test::resetTrafficState();
        LogCapture log;
        feedGns(c.stream);
        EXPECT_EQ(tracedFrames(log.text()), c.frames) << c.what;
        if (!c.frames.empty()) {
            // The log line shows the counter as it was before the frame cleared it, hence 5 in the
            // text and 0 in the variable.
            EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** Reset Counter = 5\r\n")) << c.what;
            EXPECT_EQ(g_trafficResetCounter.load(), 0) << c.what;
        } else {
            EXPECT_EQ(g_trafficResetCounter.load(), 5) << c.what;
        }
    }
}

TEST_F(TrafficFramesTest, SorrelBytesBecomeCheckedFrames)
{
    const RdsGroup tmc { 0xD3, 0x12, 0x80, 0x00, 0x12, 0x34, 0x56, 0x78 };
    std::vector<BYTE> badChecksum = TrafficTunerPeer::sorrelGroupFrame(tmc);
    // The frame ends with two checksum digits and 0xEF, so the second byte from the end is the
    // last checksum digit. The payload itself stays intact.
    badChecksum[badChecksum.size() - 2] ^= 0x01;
    std::vector<BYTE> lowerCase = TrafficTunerPeer::sorrelFrame(bytesOf("d3128000123456aa"));
    struct Case {
        const char* what;
        std::vector<BYTE> stream;
        std::vector<std::string> frames;
        bool badChecksumLine;
        bool good; // a good frame sets the reset counter to 0
    };
    // Rejection takes two forms. A wrong checksum is logged, while a frame that is too short, or
    // text of the wrong length, is dropped without that warning; in both the counter stays at 5. A
    // group that is not of interest is still a good frame, so it clears the counter although
    // nothing is traced. In the last case the checksum digits follow forty '1's and are dropped
    // with the excess, so the check fails.
    const Case cases[] = {
        { "an RDS group in hexadecimal, byte 0's low nibble cleared", TrafficTunerPeer::sorrelGroupFrame(tmc),
            { "D012800012345678" }, false, true },
        { "lower-case digits decode too", lowerCase, { "D0128000123456AA" }, false, true },
        { "a wrong checksum", badChecksum, {}, true, false },
        { "a hexadecimal payload that is not 16 characters", TrafficTunerPeer::sorrelFrame(bytesOf("D31280001234")), {}, false,
            false },
        { "two bytes or fewer", hexBytes("EE 30 30 EF EE 30 EF EE EF"), {}, false, false },
        { "a new start drops what came before",
            concat({ hexBytes("EE 41 42 43"), TrafficTunerPeer::sorrelGroupFrame(tmc) }), { "D012800012345678" }, false, true },
        { "a group not of interest is not traced", TrafficTunerPeer::sorrelGroupFrame({ 0xD3, 0x12, 0x00, 0, 0, 0, 0, 0 }), {},
            false, true },
        { "bytes beyond thirty are dropped", concat({ hexBytes("EE"), std::vector<BYTE>(40, '1'), bytesOf("E0"), hexBytes("EF") }),
            {}, true, false },
    };
    for (const Case& c : cases) {
        traffic_test::resetTrafficState();
        LogCapture log;
        feedSorrel(c.stream);
        EXPECT_EQ(tracedFrames(log.text()), c.frames) << c.what << "\n" << log.text();
        EXPECT_EQ(log.has("WARNING, ** Bad Checksum on Traffic Receive\r\n"), c.badChecksumLine) << c.what;
        EXPECT_EQ(g_trafficResetCounter.load(), c.good ? 0 : 5) << c.what;
    }
}

// The firmware's bytes are signed: a first payload byte from 0x80 up is below '0', so the
// frame is a binary reply whatever its length; from '0' up it is text, which only an RDS
// group of 16 characters may be.
TEST_F(TrafficFramesTest, TheFirstPayloadByteIsComparedSigned)
{
    // BINARY_REPLY and HEX_GROUP are both good frames and clear the reset counter. DROPPED means
    // the checksum was right but the text was not 16 characters long, so unlike BAD_CHECKSUM it
    // leaves no warning.
    enum Outcome { BINARY_REPLY, HEX_GROUP, DROPPED, BAD_CHECKSUM };
    struct Case {
        BYTE first;
        size_t length; // the payload: the first byte, then '1's
        Outcome outcome;
    };
    // The values sit on both sides of each limit: 0x2F is just below '0', 0x7F is the largest
    // positive signed byte and 0x80 the smallest negative one. 0x7F is no hexadecimal digit, yet
    // 16 characters starting with it still count as a group, because the digit functions turn
    // other characters into 0. With 0xEE only the three '1's after it remain as payload, and the
    // checksum sent for all four bytes no longer matches.
    const Case cases[] = {
        { 0x00, 4, BINARY_REPLY },
        { 0x2F, 4, BINARY_REPLY },
        { 0x30, 4, DROPPED },
        { 0x30, 16, HEX_GROUP },
        { 0x7F, 4, DROPPED },
        { 0x7F, 16, HEX_GROUP },
        { 0x80, 4, BINARY_REPLY },
        { 0x80, 16, BINARY_REPLY },
        { 0xEE, 4, BAD_CHECKSUM }, // a start byte: the frame begins again after it
        { 0xFF, 4, BINARY_REPLY },
        { 0xFF, 16, BINARY_REPLY },
    };
    for (const Case& c : cases) {
        traffic_test::resetTrafficState();
        std::vector<BYTE> payload(c.length, '1');
        payload[0] = c.first;
        LogCapture log;
        feedSorrel(TrafficTunerPeer::sorrelFrame(payload));
        const std::string what = "first byte " + std::to_string(c.first) + ", " + std::to_string(c.length) + " bytes";
        // The index shows which path was taken. A binary reply leaves its payload length, a group
        // leaves 8 because its 16 digits are packed into 8 bytes, and a rejected frame leaves 0.
        // So 16 bytes give 16 from 0x80 but 8 from 0x30.
        const int indexAfter = c.outcome == BINARY_REPLY ? static_cast<int>(c.length) : c.outcome == HEX_GROUP ? 8 : 0;
        EXPECT_EQ(g_sorrelFrameIndex, indexAfter) << what;
        const bool good = c.outcome == BINARY_REPLY || c.outcome == HEX_GROUP;
        EXPECT_EQ(g_trafficResetCounter.load(), good ? 0 : 5) << what;
        EXPECT_EQ(log.has("WARNING, ** Bad Checksum on Traffic Receive\r\n"), c.outcome == BAD_CHECKSUM) << what;
        if (c.outcome == BINARY_REPLY) {
            EXPECT_EQ(g_sorrelFrame[0], c.first) << what << ": a binary reply is passed on as it came";
        }
    }
}

TEST_F(TrafficFramesTest, ASorrelBinaryReplyReachesTheTunerControl)
{
    LogCapture log;
    // The first byte, 02, is below '0', which makes this a binary reply. The other three are the
    // version, logged in decimal: 0x10, 2 and 3 become V16.2.3.
    feedSorrel(TrafficTunerPeer::sorrelFrame(hexBytes("02 10 02 03")));
    EXPECT_EQ(g_tunerDetected, 1);
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, TMC Tuner Detected V16.2.3\r\n")) << log.text();
    EXPECT_EQ(g_trafficResetCounter.load(), 0);
    EXPECT_TRUE(tracedFrames(log.text()).empty()) << "command replies of the Sorrel family are not traced";
}

TEST_F(TrafficFramesTest, TheModeRoutesFramesToTheTunerOrToSentences)
{
    SentenceWindow window;
    g_trafficSentenceWindow = window.handle();
    g_trafficSentenceMessage = window.message();
    // In an RDS group the high four bits of the third byte are the group type: 0x80 is type 8A,
    // which carries TMC, 0x00 is 0A and 0x10 is 1A. The version reply goes first in the stream, so
    // the tuner is already detected when the groups arrive.
    const std::vector<BYTE> version = TrafficTunerPeer::gnsFrame(hexBytes("00 00 56 01 00 00 00 00"));
    const std::vector<BYTE> tmc = TrafficTunerPeer::gnsFrame(hexBytes("D3 12 80 00 12 34 56 78"));
    const std::vector<BYTE> basic = TrafficTunerPeer::gnsFrame(hexBytes("D3 12 00 00 E0 01 41 42"));
    const std::vector<BYTE> group1A = TrafficTunerPeer::gnsFrame(hexBytes("D3 12 10 00 00 00 00 00"));
    struct Case {
        int mode;
        bool detects;
        std::vector<std::string> sentences;
        WORD rdsGroups, tmcGroups;
    };
    // Only mode 2 makes sentences. It counts all three groups but sends two, since the 0A group is
    // not of interest, and just the 8A group counts as TMC. The version reply is not counted as a
    // group. In modes 4 and -1 not even the version reply reaches the tuner control.
    const Case cases[] = {
        { 0, true, {}, 0, 0 },
        { 1, true, {}, 0, 0 },
        { 3, true, {}, 0, 0 },
        { 2, true, { sentenceOf("D012800012345678"), sentenceOf("D012100000000000") }, 3, 1 },
        { 4, false, {}, 0, 0 },
        { -1, false, {}, 0, 0 },
    };
    for (const Case& c : cases) {
        traffic_test::resetTrafficState();
        // Window, message and mode are set after the reset, which returns the shared state to its
        // start.
        g_trafficSentenceWindow = window.handle();
        g_trafficSentenceMessage = window.message();
        g_trafficMode = c.mode;
        // Marks where this case's sentences begin, so that those of an earlier case are not taken
        // for its own.
        const size_t before = window.take().size();
        feedGns(concat({ version, tmc, basic, group1A }));
        EXPECT_EQ(g_tunerDetected, c.detects ? 1 : 0) << "mode " << c.mode;
        std::vector<std::string> texts;
        const auto taken = window.take();
        for (size_t i = before; i < taken.size(); ++i) {
            texts.push_back(taken[i].text);
            // The message carries the length of the sentence without a terminating zero.
            EXPECT_EQ(taken[i].length, static_cast<LPARAM>(taken[i].text.size()));
        }
        EXPECT_EQ(texts, c.sentences) << "mode " << c.mode;
        EXPECT_EQ(g_rdsGroupCount.load(), c.rdsGroups) << "mode " << c.mode;
        EXPECT_EQ(g_tmcGroupCount.load(), c.tmcGroups) << "mode " << c.mode;
        if (!c.sentences.empty()) {
            // A year of 0 means no time was stored; a sentence that was sent must have stamped it.
            EXPECT_NE(g_lastTrafficSentenceTime.wYear, 0);
        }
    }
}

TEST_F(TrafficFramesTest, SorrelGroupsOfInterestBecomeSentencesInStreamingMode)
{
    SentenceWindow window;
    g_trafficSentenceWindow = window.handle();
    g_trafficSentenceMessage = window.message();
    g_trafficMode = 2;
    // The two groups differ only in the third byte, 0x80 against 0x00. Both count as RDS groups,
    // but only the first counts as TMC and is sent.
    feedSorrel(TrafficTunerPeer::sorrelGroupFrame({ 0xD3, 0x12, 0x80, 0x00, 0x12, 0x34, 0x56, 0x78 }));
    feedSorrel(TrafficTunerPeer::sorrelGroupFrame({ 0xD3, 0x12, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78 }));
    const auto taken = window.take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].text, sentenceOf("D012800012345678"));
    EXPECT_EQ(g_rdsGroupCount.load(), 2);
    EXPECT_EQ(g_tmcGroupCount.load(), 1);
}

TEST_F(TrafficFramesTest, ChecksumsAreTheExclusiveOrAfterTheDollar)
{
    struct Case {
        const char* text;
        BOOL ok;
        const char* result;
    };
    // For "$AB" the sum is 0x41 xor 0x42, which is 03. Equal characters cancel out, and the zero
    // is still written as two digits. Text without a leading "$", or with fewer than two
    // characters after it, is refused and left as it was.
    const Case cases[] = {
        { "$AB", TRUE, "$AB*03\r\n" },
        { "$GPGLL,4916.45,N,12311.12,W,225444,A", TRUE, "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n" },
        { "$AA", TRUE, "$AA*00\r\n" },
        { "$A", FALSE, "$A" },
        { "AB", FALSE, "AB" },
        { "ABC", FALSE, "ABC" },
        { "", FALSE, "" },
    };
    for (const Case& c : cases) {
        char text[64];
        std::snprintf(text, sizeof(text), "%s", c.text);
        BYTE sum = 0xEE;
        EXPECT_EQ(computeChecksum(c.text, &sum), c.ok) << c.text;
        EXPECT_EQ(appendChecksum(text, sizeof(text)), c.ok) << c.text;
        EXPECT_STREQ(text, c.result);
    }
    // Three characters, the five of "*03\r\n" and the terminating zero need exactly 9 bytes. With
    // 8 the call must fail and leave the text whole, not write part of the suffix.
    char tight[9] = "$AB";
    EXPECT_TRUE(appendChecksum(tight, sizeof(tight)));
    char tooTight[8] = "$AB";
    EXPECT_FALSE(appendChecksum(tooTight, sizeof(tooTight))) << "the suffix must fit";
    EXPECT_STREQ(tooTight, "$AB");
}

TEST_F(TrafficFramesTest, HexadecimalDigits)
{
    struct Case {
        char c;
        int value;
        int high; // value times 16 as a signed byte
    };
    // A high digit from '8' up sets the sign bit: '8' gives 0x80, which is -128, and 'f' gives
    // 0xF0, which is -16. Anything that is not a digit counts as 0 in both functions, so a caller
    // cannot tell it from '0'. Bytes from 0x80 up are included because they are negative where
    // char is signed.
    const Case cases[] = {
        { '0', 0, 0 }, { '7', 7, 112 }, { '8', 8, -128 }, { '9', 9, -112 }, { 'A', 10, -96 }, { 'f', 15, -16 },
        { 'F', 15, -16 }, { 'g', 0, 0 }, { 'G', 0, 0 }, { ' ', 0, 0 }, { '\xEE', 0, 0 }, { '\xFF', 0, 0 }, { '\x80', 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexDigitValue(c.c), c.value) << int(static_cast<unsigned char>(c.c));
        EXPECT_EQ(hexDigitHigh(c.c), c.high) << int(static_cast<unsigned char>(c.c));
    }
}

TEST_F(TrafficFramesTest, SentencesNeedATunerAndAreBounded)
{
    SentenceWindow window;
    g_trafficSentenceWindow = window.handle();
    g_trafficSentenceMessage = window.message();

    // With the list loaded and no module detected there is no tuner.
    g_stationListLoadPending = 0;
    {
        LogCapture log;
        sendTrafficSentence(2, "D012800012345678");
        EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** No tamrix module connected\r\n"));
        EXPECT_TRUE(window.take().empty());
    }

    // The detected flag alone is enough to count as a tuner; the station list stays loaded.
    g_tunerDetected = 1;
    const std::string long100(100, 'A');
    sendTrafficSentence(2, long100.c_str());
    const auto taken = window.take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].text, sentenceOf(std::string(62, 'A'))) << "data is cut to 62 characters";
    // One "$", the 11 characters of "PTTKT,DATA,", 62 of data and the 5 of checksum and line end
    // make 79.
    EXPECT_EQ(taken[0].text.size(), 79u);
}

TEST_F(TrafficFramesTest, SentencesAreCopiedToTheUsbPort)
{
    // The peer is the far end of COM9, and takeWritten() returns what the port sent to it. It has
    // to exist before the port is opened.
    auto usbLine = wince::system::createSerialPeer(u"COM9:");
    ASSERT_NE(usbLine, nullptr);
    tamrix::Comm usb;
    ASSERT_TRUE(usb.open(u"COM9:", FALSE));
    ASSERT_TRUE(usb.configure(115200, nullptr));
    // The global now points at a local object. Only EXPECT checks follow, so a failure cannot
    // leave the test before the pointer is cleared at its end.
    g_pUsbSerialPort = &usb;
    g_tunerDetected = 1;

    // No consumer window: the block goes back to the heap rather than into this thread's
    // own queue, which nothing reads.
    sendTrafficSentence(2, "0123");
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // The copy was off for the first send, so the port must hold one sentence and not two.
    g_copyTrafficToUsb = TRUE;
    sendTrafficSentence(2, "0123");
    const std::vector<BYTE> written = usbLine->takeWritten();
    EXPECT_EQ(std::string(written.begin(), written.end()), sentenceOf("0123"));

    LogCapture log;
    // The write fails with ERROR_GEN_FAILURE, which is 31. The number must appear in the log line
    // and also stay in g_lastError.
    wince::fault::set("WriteFile", 0, ERROR_GEN_FAILURE, 1);
    sendTrafficSentence(2, "0123");
    EXPECT_TRUE(log.has("ERROR, Zero bytes written to USB serial COM port: error 31\r\n")) << log.text();
    EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_GEN_FAILURE));

    // The pointer is cleared before the port is closed, so no later sentence can be written
    // through it.
    g_pUsbSerialPort = nullptr;
    usb.close();
    usbLine->remove();
}

// Adds an open trace file and the enabled flag to the base fixture. The trace functions need both:
// without the flag they leave the line empty, and without the file debug_end() logs a failed
// write.
class TrafficTraceTest : public TrafficFramesTest {
protected:
    void SetUp() override
    {
        // The base runs first because it resets the device and the traffic state; the file and the
        // flag set below have to come after that.
        TrafficFramesTest::SetUp();
        ASSERT_TRUE(g_trafficTraceFile.os_wfopen(u"\\My Flash Disk\\traffic.log", u"wb"));
        g_trafficTraceEnabled = 1;
    }
    // Closes the trace file before reading it, so a test calls this after its last traced line.
    // Whatever is traced later fails to be written.
    static std::string file()
    {
        g_trafficTraceFile.close();
        return TestDevice::process().readFile(u"\\My Flash Disk\\traffic.log");
    }
};

TEST_F(TrafficTraceTest, ALineHoldsTagTimestampAndFields)
{
    LogCapture log;
    const DWORD before = GetTickCount();
    // The line must start as an empty string, because each debug_ call adds to the text already
    // there.
    char line[TRAFFIC_TRACE_LINE_BYTES] = "";
    debug_begin(line, "receive");
    const BYTE bytes[] = { 0x01, 0x02, 0x03 };
    debug_data(line, bytes, 3);
    debug_end(line);
    const std::string text = file();
    unsigned stamp = 0;
    char tail[64] = "";
    // The timestamp varies, so it is read out and the rest compared as text. The scan stops before
    // the carriage return, which is why the line end is checked separately below, and 63
    // characters plus the zero fill the tail buffer exactly.
    ASSERT_EQ(std::sscanf(text.c_str(), "(receive :timestamp %u%63[^\r]", &stamp, tail), 2) << text;
    EXPECT_GE(stamp, before);
    EXPECT_EQ(std::string(tail), " :count 3 :data \"010203\")");
    EXPECT_EQ(text.substr(text.size() - 3), ")\r\n");
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, tamrix::debug_end(): (receive :timestamp ")) << log.text();
}

TEST_F(TrafficTraceTest, SentencesAreTracedWhole)
{
    g_tunerDetected = 1;
    sendTrafficSentence(2, "D012800012345678");
    const std::string text = file();
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // beginning of the file.
    EXPECT_EQ(text.rfind("(send-nmea :timestamp ", 0), 0u) << text;
    // The sentence's own "\r\n" is traced inside the quotes as it is, so one trace entry covers
    // two lines of the file.
    EXPECT_NE(text.find(" :data \"" + sentenceOf("D012800012345678") + "\")\r\n"), std::string::npos) << text;
}

TEST_F(TrafficTraceTest, NothingIsWrittenWhileTheTraceIsOff)
{
    // The file is still open, so only the flag keeps it empty. The line buffer must stay untouched
    // as well, which shows that the calls stop early and not just the final write.
    g_trafficTraceEnabled = 0;
    char line[TRAFFIC_TRACE_LINE_BYTES] = "";
    debug_begin(line, "receive");
    debug_field(line, "count", "%u", 3u);
    debug_append(line, "%hs", "more");
    debug_end(line);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(file(), "");
}

TEST_F(TrafficTraceTest, ALongLineIsCutButEnded)
{
    std::vector<BYTE> bytes(3000, 0xAB);
    // One byte more than the functions may use. It is filled with '#' and checked at the end, so a
    // write past the limit shows up.
    char line[TRAFFIC_TRACE_LINE_BYTES + 1];
    std::memset(line, '#', sizeof(line));
    line[0] = 0;
    debug_begin(line, "receive");
    debug_data(line, bytes.data(), static_cast<DWORD>(bytes.size()));
    // The data has already filled the line, so this field tests that adding to a full line neither
    // overruns it nor takes the room of the ending.
    debug_field(line, "num-written", "%u", 3000u);
    debug_end(line);
    EXPECT_EQ(line[TRAFFIC_TRACE_LINE_BYTES], '#') << "never past the buffer";
    const std::string text = file();
    // The buffer is used to the last byte, less one for the terminating zero, and the closing
    // ")\r\n" still fits because the data was cut and not the ending.
    EXPECT_EQ(text.size(), static_cast<size_t>(TRAFFIC_TRACE_LINE_BYTES - 1));
    EXPECT_EQ(text.substr(text.size() - 3), ")\r\n");
}

TEST_F(TrafficTraceTest, AFailedWriteIsLogged)
{
    // Tracing stays enabled, so debug_end() still tries to write. Error 6 is ERROR_INVALID_HANDLE,
    // the result of writing to the closed file.
    file(); // closed: nothing can be written
    LogCapture log;
    char line[TRAFFIC_TRACE_LINE_BYTES] = "";
    debug_begin(line, "transmit");
    debug_end(line);
    EXPECT_TRUE(log.has("ERROR, tamrix::debug_end(): Write failed, error 6\r\n")) << log.text();
}

} // namespace
