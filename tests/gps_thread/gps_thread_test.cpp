// The GPS receive thread against the simulated GPS receiver: sentences cut at line feeds
// and at 256 characters, the draining pass, reads driven by the port's events, the copy
// to the USB port, and a running thread fed at a rate.
#include "sentence_window.h"
#include "log_capture.h"
#include "test_device.h"
#include "test_support.h"

#include <serial_peers/gps_receiver.h>
#include <plat_serial.h>
#include <serialthread.h>

#include <wince/fault.h>
#include <wince/system.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using serial_peers::GpsReceiverPeer;
using tamrix_test::TestDevice;
using traffic_test::Sentence;
using traffic_test::SentenceWindow;

constexpr const char16_t* PORT = u"COM4:";

// Reduces posted sentences to their texts and, on the way, checks that the length sent with each
// message matches its text. A mismatch is reported but the text is still returned, so the caller's
// comparison runs too.
std::vector<std::string> texts(const std::vector<Sentence>& sentences)
{
    std::vector<std::string> result;
    for (const Sentence& s : sentences) {
        EXPECT_EQ(s.length, static_cast<LPARAM>(s.text.size())) << s.text;
        result.push_back(s.text);
    }
    return result;
}

// A sentence of exactly `length` bytes, CR LF included, numbered.
std::string sentenceOfLength(int number, size_t length)
{
    std::string body = "GPTST," + std::to_string(number) + ",";
    // The framing takes 1 + 3 + 2 = 6 bytes, so a length of 50 gives a body of 44: "GPTST,12," has
    // 9 characters and gets 35 times 'x'. The length must exceed 6 by enough to hold the number,
    // or resize() cuts it off.
    body.resize(length - 6, 'x'); // "$", "*XX", CR LF
    return GpsReceiverPeer::sentence(body);
}

// Connects the three ends a test needs: the simulated receiver on the port, the global port the
// thread code reads, and a window that collects the posted sentences. The code under test works on
// globals, so they are put back both before and after each test.
class GpsThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestDevice::process().resetToBaseline();
        reset();
        m_receiver = std::make_unique<GpsReceiverPeer>(PORT);
        ASSERT_TRUE(m_receiver->valid());
        ASSERT_TRUE(g_GpsPort.open(PORT, FALSE));
        ASSERT_TRUE(g_GpsPort.configure(4800, nullptr)); // reads return at once
        g_gpsSentenceWindow = m_window.handle();
        g_gpsSentenceMessage = m_window.message();
    }
    void TearDown() override
    {
        // An injected fault that a failed test did not use up must not reach the next test. The
        // port is closed while the receiver still exists, and the globals are cleared last.
        wince::fault::clear();
        g_GpsPort.close();
        m_receiver.reset();
        reset();
    }
    static void reset()
    {
        g_gpsSentenceWindow = nullptr;
        g_gpsSentenceMessage = 0;
        g_gpsLineEvents = FALSE;
        g_copyGpsToUsb = FALSE;
        // Characters of an unfinished sentence are counted here; a leftover count would put the
        // next test's first sentence in the wrong place.
        g_gpsSentenceCount = 0;
        g_pUsbSerialPort = nullptr;
    }
    // Feeds the sentence splitter directly, one character at a time, without the port or a thread.
    static void process(const std::string& text)
    {
        for (char c : text)
            GPSMsgProcessChar(c);
    }

    SentenceWindow m_window;
    std::unique_ptr<GpsReceiverPeer> m_receiver;
};

TEST_F(GpsThreadTest, SentencesEndAtTheLineFeedWithTheirCarriageReturn)
{
    const std::string gga = GpsReceiverPeer::sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    const std::string rmc = GpsReceiverPeer::sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    process(gga + rmc + "no line end yet");
    EXPECT_EQ(texts(m_window.take()), (std::vector<std::string> { gga, rmc }));
    // The 15 characters of "no line end yet" are held back until a line feed comes.
    EXPECT_EQ(g_gpsSentenceCount, 15);
    process("\n");
    EXPECT_EQ(m_window.take().back().text, "no line end yet\n") << "no '$' is sought, no checksum checked";
}

TEST_F(GpsThreadTest, ALineOfThreeHundredCharactersIsSplitAt256)
{
    std::string line;
    // The alphabet repeats, so a lost or doubled character at the cut shows up in the comparison.
    for (int i = 0; i < 300; ++i)
        line += static_cast<char>('A' + i % 26);
    LogCapture log;
    process(line + "\r\n");
    const std::vector<std::string> got = texts(m_window.take());
    // 256 characters go out first; the other 44 follow with CR LF as a sentence of 46.
    EXPECT_EQ(got, (std::vector<std::string> { line.substr(0, 256), line.substr(256) + "\r\n" }));
    // 0x56 is 'V', the character at index 255 (255 % 26 = 21). The overflow is thus reported while
    // the 256th character is handled, and that character is still part of the first piece.
    EXPECT_TRUE(log.has("ERROR, GPSMsgProcessChar(0x56): GPS buffer overflow, sending contents - " + line.substr(0, 256) + "\r\n"))
        << log.text();
    EXPECT_EQ(log.count("GPS buffer overflow"), 1u);
}

TEST_F(GpsThreadTest, WithoutAConsumerTheSentenceIsDropped)
{
    g_gpsSentenceWindow = nullptr;
    process(GpsReceiverPeer::sentence("GPGSA,A,3"));
    // The count is back at zero, so the dropped sentence does not run into the next one.
    EXPECT_EQ(g_gpsSentenceCount, 0);
    MSG msg;
    // PostMessage with a null window posts to the calling thread's own queue, so a missing check
    // for the window would show up here.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "nothing lands in this thread's own queue";
}

TEST_F(GpsThreadTest, TheDrainingPassReadsWhatWaitsAThousandBytesAtATime)
{
    g_gpsLineEvents = TRUE;
    std::string burst;
    for (int i = 0; i < 30; ++i)
        burst += sentenceOfLength(i, 50);
    ASSERT_EQ(burst.size(), 1500u);
    m_receiver->send(burst);
    RxThread rx;
    // The thread is not started: the test calls rxCycle() itself, one pass at a time, which makes
    // the state between two reads visible.
    rx.armPort();
    LogCapture log;

    rx.rxCycle();
    EXPECT_EQ(m_window.take().size(), 20u) << "1024 bytes: twenty sentences";
    // 1024 bytes are twenty sentences of 50 and 24 bytes of the next, which stay in the buffer
    // between reads.
    EXPECT_EQ(g_gpsSentenceCount, 24);
    EXPECT_TRUE(rx.draining());
    rx.rxCycle();
    // take() returns all sentences since the test began, not just the new ones: the held 24 bytes
    // and the other 476 make ten more, 30 in all.
    EXPECT_EQ(m_window.take().size(), 30u) << "the other 476";
    EXPECT_EQ(g_gpsSentenceCount, 0);
    EXPECT_TRUE(rx.draining());
    // Draining ends with a read that finds nothing, not with the read that empties the port, so a
    // third pass is needed.
    rx.rxCycle();
    EXPECT_FALSE(rx.draining());
    EXPECT_TRUE(log.has("DEBUG, RxThread::execute(): No more bytes to read so turn off bFirst\r\n")) << log.text();
    std::string all;
    for (const std::string& text : texts(m_window.take()))
        all += text;
    EXPECT_EQ(all, burst);
}

TEST_F(GpsThreadTest, AModemLineEventAloneReadsNothing)
{
    g_gpsLineEvents = TRUE;
    RxThread rx;
    rx.armPort();
    rx.rxCycle(); // nothing waits: the draining pass ends
    // While draining, a pass reads without waiting for an event, so the modem line test means
    // nothing until draining is over.
    ASSERT_FALSE(rx.draining());
    LogCapture log;
    m_receiver->setModemLines(MS_CTS_ON);
    rx.rxCycle();
    // The logged 0x8 is the event EV_CTS, not the line state MS_CTS_ON, which is 0x10.
    EXPECT_TRUE(log.has("WARNING, tamrix::RxThread::execute(): dwCommModemStatus == 0x8\r\n")) << log.text();
    EXPECT_TRUE(m_window.take().empty());

    // A line feed ends the wait (EV_RXFLAG) and exactly what waits is read.
    const std::string gsv = GpsReceiverPeer::sentence("GPGSV,1,1,01");
    m_receiver->send(gsv);
    rx.rxCycle();
    EXPECT_EQ(texts(m_window.take()), (std::vector<std::string> { gsv }));
}

TEST_F(GpsThreadTest, WithoutLineEventsEveryByteWakesTheReader)
{
    // reset() left g_gpsLineEvents FALSE, so this test runs without the line feed event.
    RxThread rx;
    rx.armPort();
    const std::string first = GpsReceiverPeer::sentence("GPGLL,4916.45,N");
    m_receiver->send(first);
    LogCapture log;
    rx.rxCycle();
    EXPECT_TRUE(rx.draining());
    rx.rxCycle(); // an empty read ends the draining pass
    EXPECT_FALSE(rx.draining());
    // Just the start of the line is compared, up to the hexadecimal value, which the test leaves
    // open.
    EXPECT_NE(log.text().find("ERROR, RxThread::execute(): 0 bytes of 1024 read from COM port (0x"), std::string::npos)
        << log.text();

    // Half a sentence, then the rest: one sentence.
    const std::string second = GpsReceiverPeer::sentence("GPVTG,054.7,T,034.4,M");
    // The first ten bytes are "$GPVTG,054". They wake the reader without completing a sentence,
    // and must survive until the second pass brings the rest.
    m_receiver->send(second.substr(0, 10));
    rx.rxCycle();
    m_receiver->send(second.substr(10));
    rx.rxCycle();
    EXPECT_EQ(texts(m_window.take()), (std::vector<std::string> { first, second }));
}

TEST_F(GpsThreadTest, ReadBytesAreCopiedToTheUsbPort)
{
    // The peer is the far end of COM9: and keeps what the code under test writes there.
    auto usbLine = wince::system::createSerialPeer(u"COM9:");
    ASSERT_NE(usbLine, nullptr);
    tamrix::Comm usb;
    ASSERT_TRUE(usb.open(u"COM9:", FALSE));
    ASSERT_TRUE(usb.configure(115200, nullptr));
    g_gpsLineEvents = TRUE;
    RxThread rx;
    rx.armPort();
    const std::string text = GpsReceiverPeer::sentence("GPZDA,201530.00,04,07,2002,00,00");

    {
        LogCapture log;
        g_copyGpsToUsb = TRUE; // but no USB port: nothing copied, nothing logged
        m_receiver->send(text);
        rx.rxCycle();
        EXPECT_FALSE(log.has("USB serial COM port")) << log.text();
    }
    // From here on both conditions for copying hold: the flag is set and there is a port.
    g_pUsbSerialPort = &usb;
    m_receiver->send(text);
    rx.rxCycle();
    const std::vector<BYTE> copied = usbLine->takeWritten();
    // One sentence and not two: the one read before the USB port was set was not kept for later.
    EXPECT_EQ(std::string(copied.begin(), copied.end()), text);

    LogCapture log;
    m_receiver->send(text);
    // ERROR_GEN_FAILURE is 31, the number expected in the log line.
    wince::fault::set("WriteFile", 0, ERROR_GEN_FAILURE, 1);
    rx.rxCycle();
    EXPECT_TRUE(log.has("ERROR, RxThread::execute(): Zero bytes written to USB serial COM port: error 31\r\n")) << log.text();
    EXPECT_EQ(texts(m_window.take()).size(), 3u) << "the sentences still go to the window";

    // The global points at a local object, so it is cleared before that object is closed and goes
    // out of scope.
    g_pUsbSerialPort = nullptr;
    usb.close();
    usbLine->remove();
}

TEST_F(GpsThreadTest, ARunningThreadPostsAStreamOfSentences)
{
    g_gpsLineEvents = TRUE;
    std::vector<std::string> stream;
    for (int i = 0; i < 4; ++i)
        stream.push_back(sentenceOfLength(i, 40 + 10 * i));
    // The capture starts before the thread does, or the entry line of execute() could be missed.
    LogCapture log;
    RxThread rx;
    ASSERT_TRUE(rx.start());
    // One sentence every 500 ms of the platform clock: the port holds 4096 bytes, so the
    // reader would have to stall for over 80 sentences before the line overruns.
    m_receiver->startStreaming(stream, 500);
    const std::vector<Sentence> got = m_window.waitFor(10);
    m_receiver->stopStreaming();
    // The thread waits for the port's events: closing the port ends the wait.
    rx.stop(FALSE);
    g_GpsPort.close();
    rx.stop(TRUE);
    ASSERT_GE(got.size(), 10u);
    // The receiver repeats its four sentences, so got[5] is stream[1]. Their lengths of 40, 50, 60
    // and 70 differ, so a lost or joined sentence breaks the pattern. More than ten may have
    // arrived, and each one is checked.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].text, stream[i % stream.size()]) << i;
    EXPECT_TRUE(log.has("TRACE, RxThread::execute()+\r\n")) << log.text();
    // The exit line is looked for after the second stop(), when the closed port has let the thread
    // leave its wait.
    EXPECT_TRUE(log.has("TRACE, RxThread::execute()-\r\n"));
}

TEST_F(GpsThreadTest, AClosedPortIsLookedAtEvery100Ms)
{
    g_GpsPort.close();
    RxThread rx;
    const DWORD before = GetTickCount();
    rx.rxCycle();
    // The difference is unsigned, so it stays right even when the tick count wraps to zero between
    // the two readings.
    EXPECT_GE(GetTickCount() - before, 100u);
    // A pass without a port does not end the draining state, so bytes waiting when the port opens
    // would still be drained.
    EXPECT_TRUE(rx.draining());
}

} // namespace
