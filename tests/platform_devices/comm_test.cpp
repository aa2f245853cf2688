// tamrix::Comm against a simulated serial peer: the control block and time-outs the port
// ends up with, failing configuration steps, reads and writes, the comm-event wait and its
// mask, and closing while a reader waits.
#include "devices_test_support.h"
#include "log_capture.h"

#include <plat_serial.h>
#include <platform.h>

#include <wince/fault.h>
#include <wince/system.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include "wait_until.h"


namespace {

std::span<const BYTE> bytesOf(const char* text)
{
    return { reinterpret_cast<const BYTE*>(text), std::strlen(text) };
}

std::string textOf(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::u16string nameOf(tamrix::Comm& port)
{
    WCHAR name[tamrix::Comm::PORT_NAME_CHARS + 4];
    port.getPortName(name, tamrix::Comm::PORT_NAME_CHARS + 4);
    return name;
}

DWORD flagWord(const DCB& dcb)
{
    DWORD flags = 0;
    std::memcpy(&flags, reinterpret_cast<const BYTE*>(&dcb) + 8, sizeof(flags));
    return flags;
}

class CommTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_peer = wince::system::createSerialPeer(u"COM3:");
        ASSERT_NE(m_peer, nullptr);
    }
    void TearDown() override
    {
        wince::fault::clear();
        m_port.close();
        m_peer->remove();
    }

    std::shared_ptr<wince::system::SerialPeer> m_peer;
    tamrix::Comm m_port;
};

TEST_F(CommTest, NewPortIsClosedWithTheDefaultMask)
{
    EXPECT_FALSE(m_port.isOpen());
    EXPECT_EQ(m_port.getHandle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(nameOf(m_port), u"");
    EXPECT_EQ(tamrix::Comm::DEFAULT_EVENT_MASK, EV_RXFLAG | EV_CTS | EV_DSR | EV_RLSD | EV_RING);
    LogCapture log(7);
    EXPECT_FALSE(m_port.close());
    EXPECT_EQ(log.text(), ""); // close on a closed port logs nothing
}

TEST_F(CommTest, GlobalPortsAreBuiltUnopened)
{
    EXPECT_FALSE(g_GpsPort.isOpen());
    EXPECT_FALSE(g_TrafficPort.isOpen());
    EXPECT_EQ(g_pUsbSerialPort, nullptr);
}

TEST_F(CommTest, OpenStoresTheNameEvenWhenThePortIsOpenAlready)
{
    ASSERT_TRUE(m_port.open(u"COM3:", FALSE));
    EXPECT_TRUE(m_port.isOpen());
    EXPECT_TRUE(m_peer->isOpen());
    EXPECT_EQ(nameOf(m_port), u"COM3:");
    const HANDLE handle = m_port.getHandle();

    // A second open fails and keeps the open handle, but the name is the new one.
    auto other = wince::system::createSerialPeer(u"COM4:");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(m_port.open(u"COM4:", TRUE));
    EXPECT_EQ(m_port.getHandle(), handle);
    EXPECT_EQ(nameOf(m_port), u"COM4:");
    EXPECT_FALSE(other->isOpen());
    other->remove();

    // Later failure lines show that name.
    LogCapture log(1);
    wince::fault::set("GetCommState", 0, ERROR_GEN_FAILURE, 1);
    EXPECT_FALSE(m_port.configure(CBR_9600, nullptr));
    EXPECT_TRUE(log.has(", ERROR, Unable to read COM4: configuration - error 31\r\n")) << log.text();
    EXPECT_FALSE(m_peer->isOpen()) << "the failed step closed the port that was open";
}

TEST_F(CommTest, FailedOpenIsLoggedAndKeepsTheName)
{
    LogCapture log(1);
    EXPECT_FALSE(m_port.open(u"COM7:", FALSE));
    EXPECT_FALSE(m_port.isOpen());
    EXPECT_EQ(nameOf(m_port), u"COM7:");
    EXPECT_NE(g_lastError, 0u);
    EXPECT_EQ(log.count("ERROR, Unable to open COM7: - error " + std::to_string(g_lastError) + "\r\n"), 1u) << log.text();

    // The port is exclusive: a second Comm on an open port fails the same way.
    ASSERT_TRUE(m_port.open(u"COM3:", FALSE));
    tamrix::Comm second;
    EXPECT_FALSE(second.open(u"COM3:", FALSE));
    EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(nameOf(second), u"COM3:");
}

TEST_F(CommTest, LongNameIsCutToNineCharacters)
{
    LogCapture log(1);
    EXPECT_FALSE(m_port.open(u"\\$device\\COM3", FALSE));
    EXPECT_EQ(nameOf(m_port), u"\\$device\\");
    EXPECT_TRUE(log.has("Unable to open \\$device\\ - error ")) << log.text();
}

struct ConfigureCase {
    const char* name;
    BOOL modemLines;
    bool withTimeouts;
};
class CommConfigure : public CommTest, public ::testing::WithParamInterface<ConfigureCase> { };

// The port starts with every settable flag on and a mark in the bits above them; configure
// clears bits 0 to 14 but fBinary (and DTR/RTS with the modem lines) and keeps the rest.
TEST_P(CommConfigure, PortEndsUpWithEightNoneOneAndTheTimeOuts)
{
    const ConfigureCase& c = GetParam();
    HANDLE raw = CreateFileW(u"COM3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(raw, INVALID_HANDLE_VALUE);
    DCB seeded {};
    ASSERT_TRUE(GetCommState(raw, &seeded));
    seeded.fParity = seeded.fOutxCtsFlow = seeded.fOutxDsrFlow = 1;
    seeded.fDtrControl = DTR_CONTROL_HANDSHAKE;
    seeded.fDsrSensitivity = seeded.fTXContinueOnXoff = seeded.fOutX = seeded.fInX = 1;
    seeded.fErrorChar = seeded.fNull = 1;
    seeded.fRtsControl = RTS_CONTROL_TOGGLE;
    seeded.fAbortOnError = 1;
    seeded.fDummy2 = 0x15A5A;
    seeded.XonChar = 1;
    seeded.XoffChar = 2;
    seeded.Parity = EVENPARITY;
    seeded.StopBits = TWOSTOPBITS;
    seeded.ByteSize = 7;
    ASSERT_TRUE(SetCommState(raw, &seeded));
    CloseHandle(raw);

    ASSERT_TRUE(m_port.open(u"COM3:", c.modemLines));
    const COMMTIMEOUTS given { 5, 4, 3, 2, 1 };
    ASSERT_TRUE(m_port.configure(CBR_57600, c.withTimeouts ? &given : nullptr));
    ASSERT_TRUE(m_port.isOpen());

    const DCB dcb = m_peer->commState();
    const DWORD enabled = c.modemLines ? (DTR_CONTROL_ENABLE << 4 | RTS_CONTROL_ENABLE << 12) : 0;
    EXPECT_EQ(flagWord(dcb), (flagWord(seeded) & 0xFFFF8000u) | 0x1u | enabled);
    EXPECT_EQ(dcb.fDummy2, 0x15A5Au);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fParity, 0u);
    EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    EXPECT_EQ(dcb.fDtrControl, c.modemLines ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE);
    EXPECT_EQ(dcb.fDsrSensitivity, 0u);
    EXPECT_EQ(dcb.fTXContinueOnXoff, 0u);
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.fErrorChar, 0u);
    EXPECT_EQ(dcb.fNull, 0u);
    EXPECT_EQ(dcb.fRtsControl, c.modemLines ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE);
    EXPECT_EQ(dcb.fAbortOnError, 0u);
    EXPECT_EQ(dcb.BaudRate, CBR_57600);
    EXPECT_EQ(dcb.wReserved, 0);
    EXPECT_EQ(dcb.XonLim, 256);
    EXPECT_EQ(dcb.XoffLim, 256);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
    EXPECT_EQ(dcb.ErrorChar, 0x20);
    EXPECT_EQ(dcb.EofChar, 0x1A);
    EXPECT_EQ(dcb.EvtChar, 0x0A);
    EXPECT_EQ(m_peer->controlLines(), c.modemLines ? (wince::system::kLineDtr | wince::system::kLineRts) : 0u);

    COMMTIMEOUTS timeouts {};
    ASSERT_TRUE(GetCommTimeouts(m_port.getHandle(), &timeouts));
    const COMMTIMEOUTS expected = c.withTimeouts ? given : COMMTIMEOUTS { MAXDWORD, 0, 0, 10, 1000 };
    EXPECT_EQ(timeouts.ReadIntervalTimeout, expected.ReadIntervalTimeout);
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, expected.ReadTotalTimeoutMultiplier);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, expected.ReadTotalTimeoutConstant);
    EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, expected.WriteTotalTimeoutMultiplier);
    EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, expected.WriteTotalTimeoutConstant);
}

INSTANTIATE_TEST_SUITE_P(Table, CommConfigure,
    ::testing::Values(ConfigureCase { "defaults", FALSE, false }, ConfigureCase { "modem_lines", TRUE, false },
        ConfigureCase { "given_timeouts", FALSE, true }, ConfigureCase { "modem_lines_and_timeouts", TRUE, true }),
    [](const ::testing::TestParamInfo<ConfigureCase>& info) { return std::string(info.param.name); });

struct StepCase {
    const char* call;
    const char* line;
};
class CommConfigureStep : public CommTest, public ::testing::WithParamInterface<StepCase> { };

TEST_P(CommConfigureStep, FailedStepIsLoggedAndClosesThePort)
{
    ASSERT_TRUE(m_port.open(u"COM3:", FALSE));
    LogCapture log(1);
    wince::fault::set(GetParam().call, 0, ERROR_GEN_FAILURE, 1);
    EXPECT_FALSE(m_port.configure(CBR_9600, nullptr));
    EXPECT_EQ(g_lastError, static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(log.count(", ERROR, "), 1u) << log.text();
    EXPECT_TRUE(log.has(std::string(", ERROR, ") + GetParam().line + "\r\n")) << log.text();
    EXPECT_FALSE(m_port.isOpen());
    EXPECT_FALSE(m_peer->isOpen());
}

INSTANTIATE_TEST_SUITE_P(Table, CommConfigureStep,
    ::testing::Values(StepCase { "GetCommState", "Unable to read COM3: configuration - error 31" },
        StepCase { "SetCommState", "Unable to configure COM3: - error 31" },
        StepCase { "GetCommTimeouts", "Unable to read COM3: time-out parameters - error 31" },
        StepCase { "SetCommTimeouts", "Unable to set COM3: time-out parameters - error 31" }),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.call); });

TEST_F(CommTest, ConfigureOnAClosedPortFailsAtTheFirstStep)
{
    ASSERT_TRUE(m_port.open(u"COM3:", FALSE));
    ASSERT_TRUE(m_port.close());
    LogCapture log(1);
    EXPECT_FALSE(m_port.configure(CBR_9600, nullptr));
    EXPECT_EQ(log.count(", ERROR, "), 1u) << log.text();
    EXPECT_TRUE(log.has(", ERROR, Unable to read COM3: configuration - error 6\r\n")) << log.text();
    EXPECT_FALSE(m_port.isOpen());
}

TEST_F(CommTest, ReadAndWriteReturnTheBytesMoved)
{
    ASSERT_TRUE(m_port.open(u"COM3:", FALSE));
    ASSERT_TRUE(m_port.configure(CBR_115200, nullptr));
    char buffer[16] {};
    EXPECT_EQ(m_port.read(buffer, sizeof(buffer)), 0u); // nothing received: returns at once
    m_peer->feed(bytesOf("$GPGGA,1\n"));
    EXPECT_EQ(m_port.read(buffer, sizeof(buffer)), 9u);
    EXPECT_EQ(std::string(buffer, 9), "$GPGGA,1\n");
    EXPECT_EQ(m_port.write("ping", 4), 4u);
    EXPECT_EQ(textOf(m_peer->takeWritten()), "ping");
}

struct IoFailureCase {
    const char* call;
    bool reading;
};
class CommIoFailure : public CommTest, public ::testing::WithParamInterface<IoFailureCase> { };

// A failing call answers 0, never a count left from an earlier call.
TEST_P(CommIoFailure, FailingCallReturnsZero)
{
    ASSERT_TRUE(m_port.open(u"COM3:", FALSE));
    ASSERT_TRUE(m_port.configure(CBR_9600, nullptr));
    char buffer[8] {};
    m_peer->feed(bytesOf("abcdef"));
    const auto io = [&] { return GetParam().reading ? m_port.read(buffer, 3) : m_port.write("xyz", 3); };
    EXPECT_EQ(io(), 3u);
    wince::fault::set(GetParam().call, 0, ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(io(), 0u);
    EXPECT_EQ(io(), 3u);
    ASSERT_TRUE(m_port.close());
    EXPECT_EQ(io(), 0u); // a closed port fails the same way
}

INSTANTIATE_TEST_SUITE_P(Table, CommIoFailure,
    ::testing::Values(IoFailureCase { "ReadFile", true }, IoFailureCase { "WriteFile", false }),
    [](const ::testing::TestParamInfo<IoFailureCase>& info) { return std::string(info.param.call); });

TEST_F(CommTest, ClearErrorAnswersTheBytesWaiting)
{
    ASSERT_TRUE(m_port.open(u"COM3:", FALSE));
    ASSERT_TRUE(m_port.configure(CBR_9600, nullptr));
    m_peer->feed(bytesOf("1234567"));
    m_peer->lineError(CE_FRAME);
    EXPECT_EQ(m_port.clearError(), 7u);
    DWORD errors = 0xFF;
    ASSERT_TRUE(ClearCommError(m_port.getHandle(), &errors, nullptr));
    EXPECT_EQ(errors, 0u); // dropped by the first call
    wince::fault::set("ClearCommError", 0, ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(m_port.clearError(), 0u);
}

TEST_F(CommTest, WaitCommEventAnswersTheEventsOfTheStoredMask)
{
    ASSERT_TRUE(m_port.open(u"COM3:", TRUE));
    ASSERT_TRUE(m_port.configure(CBR_9600, nullptr));
    ASSERT_TRUE(m_port.resetCommMask()); // the default mask
    m_peer->setModemLines(MS_CTS_ON);
    EXPECT_EQ(m_port.waitCommEvent(), EV_CTS);
    m_peer->feed(bytesOf("line\n"));
    EXPECT_EQ(m_port.waitCommEvent(), EV_RXFLAG); // the event character is line feed

    ASSERT_TRUE(m_port.setCommMask(EV_RXCHAR));
    m_peer->feed(bytesOf("x"));
    EXPECT_EQ(m_port.waitCommEvent(), EV_RXCHAR);
}

// After a failed wait the stored mask is armed again, which forgets the events seen before:
// the next wait blocks until a new one comes.
TEST_F(CommTest, FailedWaitReArmsTheStoredMask)
{
    ASSERT_TRUE(m_port.open(u"COM3:", FALSE));
    ASSERT_TRUE(m_port.configure(CBR_9600, nullptr));
    ASSERT_TRUE(m_port.setCommMask(EV_RXFLAG));
    m_peer->feed(bytesOf("seen\n")); // an event waits to be reported
    wince::fault::set("WaitCommEvent", 0, ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(m_port.waitCommEvent(), 0u);

    std::atomic<DWORD> events { 0xFFFFFFFF };
    std::thread reader([&] { events = m_port.waitCommEvent(); });
    EXPECT_TRUE(m_peer->waitForBlockedCalls(1, 5000)); // blocked: the old event is forgotten
    m_peer->feed(bytesOf("new\n"));
    reader.join();
    EXPECT_EQ(events.load(), EV_RXFLAG);
}

TEST_F(CommTest, CloseWakesABlockedWaitWhichAnswersZero)
{
    ASSERT_TRUE(m_port.open(u"COM3:", FALSE));
    ASSERT_TRUE(m_port.configure(CBR_9600, nullptr));
    ASSERT_TRUE(m_port.setCommMask(EV_RXFLAG));
    std::atomic<DWORD> events { 0xFFFFFFFF };
    std::thread reader([&] { events = m_port.waitCommEvent(); });
    ASSERT_TRUE(m_peer->waitForBlockedCalls(1, 5000));
    EXPECT_TRUE(m_port.close());
    reader.join();
    EXPECT_EQ(events.load(), 0u);
    EXPECT_FALSE(m_peer->isOpen());
    EXPECT_EQ(m_port.waitCommEvent(), 0u); // and a wait on the closed port fails at once
}

// A reader loops on the port while the owner closes and opens it again.
TEST_F(CommTest, ReaderSurvivesThePortClosingUnderIt)
{
    ASSERT_TRUE(m_port.open(u"COM3:", FALSE));
    ASSERT_TRUE(m_port.configure(CBR_9600, nullptr));
    ASSERT_TRUE(m_port.setCommMask(EV_RXFLAG));
    std::atomic<bool> done { false };
    std::atomic<int> cycles { 0 };
    std::thread reader([&] {
        char buffer[32];
        while (!done) {
            if (m_port.waitCommEvent() & EV_RXFLAG)
                m_port.read(buffer, sizeof(buffer));
            m_port.clearError();
            ++cycles;
        }
    });
    for (int i = 0; i < 20; ++i) {
        m_peer->feed(bytesOf("data\n"));
        const int before = cycles.load();
        m_port.close();
        // Whatever the reader was doing, it comes round again on the closed port.
        ASSERT_TRUE(waitUntil([&] { return cycles.load() > before; }));
        ASSERT_TRUE(m_port.open(u"COM3:", FALSE));
        ASSERT_TRUE(m_port.configure(CBR_9600, nullptr));
        m_port.setCommMask(EV_RXFLAG);
    }
    done = true;
    m_port.close();
    reader.join();
    EXPECT_GE(cycles.load(), 20);
}

} // namespace
