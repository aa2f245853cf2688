// Conformance of serial ports over simulated peers: the DCB layout, settings, exclusive
// opens, events and their waits, errors, purging and the lines the program drives.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>

#include <wince/fault.h>
#include <wince/system.h>

namespace {

using wince::system::SerialPeer;

DWORD flagWord(const DCB& dcb)
{
    DWORD word;
    std::memcpy(&word, reinterpret_cast<const BYTE*>(&dcb) + 8, 4);
    return word;
}

std::span<const BYTE> text(const char* s)
{
    return { reinterpret_cast<const BYTE*>(s), std::strlen(s) };
}

TEST(SerialLayout, DcbFieldOffsets)
{
    EXPECT_EQ(sizeof(DCB), 28u);
    EXPECT_EQ(offsetof(DCB, BaudRate), 4u);
    EXPECT_EQ(offsetof(DCB, wReserved), 12u);
    EXPECT_EQ(offsetof(DCB, XonLim), 14u);
    EXPECT_EQ(offsetof(DCB, XoffLim), 16u);
    EXPECT_EQ(offsetof(DCB, ByteSize), 18u);
    EXPECT_EQ(offsetof(DCB, Parity), 19u);
    EXPECT_EQ(offsetof(DCB, StopBits), 20u);
    EXPECT_EQ(offsetof(DCB, XonChar), 21u);
    EXPECT_EQ(offsetof(DCB, XoffChar), 22u);
    EXPECT_EQ(offsetof(DCB, ErrorChar), 23u);
    EXPECT_EQ(offsetof(DCB, EofChar), 24u);
    EXPECT_EQ(offsetof(DCB, EvtChar), 25u);
    EXPECT_EQ(offsetof(DCB, wReserved1), 26u);
    EXPECT_EQ(sizeof(COMMTIMEOUTS), 20u);
    EXPECT_EQ(sizeof(COMSTAT), 12u);
}

struct BitCase {
    const char* name;
    void (*set)(DCB&);
    DWORD word;
};
void PrintTo(const BitCase& c, std::ostream* os) { *os << c.name; }
class DcbBits : public ::testing::TestWithParam<BitCase> {};
TEST_P(DcbBits, EachFieldHasItsBits)
{
    DCB dcb {};
    GetParam().set(dcb);
    EXPECT_EQ(flagWord(dcb), GetParam().word);
}
INSTANTIATE_TEST_SUITE_P(Table, DcbBits,
    ::testing::Values(BitCase { "fBinary", [](DCB& d) { d.fBinary = 1; }, 0x1 },
        BitCase { "fParity", [](DCB& d) { d.fParity = 1; }, 0x2 },
        BitCase { "fOutxCtsFlow", [](DCB& d) { d.fOutxCtsFlow = 1; }, 0x4 },
        BitCase { "fOutxDsrFlow", [](DCB& d) { d.fOutxDsrFlow = 1; }, 0x8 },
        BitCase { "fDtrControl", [](DCB& d) { d.fDtrControl = 3; }, 0x30 },
        BitCase { "fDsrSensitivity", [](DCB& d) { d.fDsrSensitivity = 1; }, 0x40 },
        BitCase { "fTXContinueOnXoff", [](DCB& d) { d.fTXContinueOnXoff = 1; }, 0x80 },
        BitCase { "fOutX", [](DCB& d) { d.fOutX = 1; }, 0x100 },
        BitCase { "fInX", [](DCB& d) { d.fInX = 1; }, 0x200 },
        BitCase { "fErrorChar", [](DCB& d) { d.fErrorChar = 1; }, 0x400 },
        BitCase { "fNull", [](DCB& d) { d.fNull = 1; }, 0x800 },
        BitCase { "fRtsControl", [](DCB& d) { d.fRtsControl = 3; }, 0x3000 },
        BitCase { "fAbortOnError", [](DCB& d) { d.fAbortOnError = 1; }, 0x4000 },
        BitCase { "fDummy2", [](DCB& d) { d.fDummy2 = 0x1FFFF; }, 0xFFFF8000u }),
    [](const auto& info) { return std::string(info.param.name); });

class Serial : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_peer = wince::system::createSerialPeer(u"COM3:");
        ASSERT_NE(m_peer, nullptr);
        m_port = open();
        ASSERT_NE(m_port, INVALID_HANDLE_VALUE);
    }
    void TearDown() override
    {
        if (m_port != INVALID_HANDLE_VALUE)
            CloseHandle(m_port);
        m_peer->remove();
        wince::fault::clear();
    }
    static HANDLE open() { return CreateFileW(u"COM3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr); }
    void setEventChar(char c)
    {
        DCB dcb;
        ASSERT_TRUE(GetCommState(m_port, &dcb));
        dcb.EvtChar = c;
        ASSERT_TRUE(SetCommState(m_port, &dcb));
    }
    void immediateReads()
    {
        COMMTIMEOUTS t { MAXDWORD, 0, 0, 0, 0 };
        ASSERT_TRUE(SetCommTimeouts(m_port, &t));
    }
    std::string readAll()
    {
        char buffer[256];
        DWORD n = 0;
        EXPECT_TRUE(ReadFile(m_port, buffer, sizeof buffer, &n, nullptr));
        return std::string(buffer, n);
    }

    std::shared_ptr<SerialPeer> m_peer;
    HANDLE m_port = INVALID_HANDLE_VALUE;
};

// The platform library's configure step: read, keep bits 15-31, set the line, write.
TEST_F(Serial, ControlBlockRoundTrip)
{
    DCB dcb {};
    dcb.DCBlength = 28;
    ASSERT_TRUE(GetCommState(m_port, &dcb));
    EXPECT_EQ(dcb.DCBlength, 28u);
    DWORD word = (flagWord(dcb) & 0xFFFF8000u) | 0x1; // fBinary
    std::memcpy(reinterpret_cast<BYTE*>(&dcb) + 8, &word, 4);
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.BaudRate = 131072;
    dcb.wReserved = 0;
    dcb.XonLim = 256;
    dcb.XoffLim = 256;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = 0x20;
    dcb.EofChar = 0x1A;
    dcb.EvtChar = 0x0A;
    ASSERT_TRUE(SetCommState(m_port, &dcb));
    DCB back {};
    ASSERT_TRUE(GetCommState(m_port, &back));
    EXPECT_EQ(std::memcmp(&back, &dcb, sizeof(DCB)), 0);
    DCB seen = m_peer->commState();
    EXPECT_EQ(std::memcmp(&seen, &dcb, sizeof(DCB)), 0);

    // The settings stay with the port for the next open.
    CloseHandle(m_port);
    m_port = open();
    ASSERT_TRUE(GetCommState(m_port, &back));
    EXPECT_EQ(back.BaudRate, 131072u);
    EXPECT_EQ(back.EvtChar, 0x0A);
}

struct BadStateCase {
    const char* name;
    void (*spoil)(DCB&);
};
void PrintTo(const BadStateCase& c, std::ostream* os) { *os << c.name; }
class BadStates : public Serial, public ::testing::WithParamInterface<BadStateCase> {};
TEST_P(BadStates, AreRefusedAndChangeNothing)
{
    DCB before, dcb;
    ASSERT_TRUE(GetCommState(m_port, &before));
    dcb = before;
    GetParam().spoil(dcb);
    EXPECT_FALSE(SetCommState(m_port, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DCB after;
    ASSERT_TRUE(GetCommState(m_port, &after));
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(DCB)), 0);
}
INSTANTIATE_TEST_SUITE_P(Table, BadStates,
    ::testing::Values(BadStateCase { "BaudZero", [](DCB& d) { d.BaudRate = 0; } },
        BadStateCase { "FourDataBits", [](DCB& d) { d.ByteSize = 4; } },
        BadStateCase { "NineDataBits", [](DCB& d) { d.ByteSize = 9; } },
        BadStateCase { "Parity5", [](DCB& d) { d.Parity = 5; } },
        BadStateCase { "StopBits3", [](DCB& d) { d.StopBits = 3; } },
        BadStateCase { "FiveBitsTwoStops", [](DCB& d) { d.ByteSize = 5; d.StopBits = TWOSTOPBITS; } },
        BadStateCase { "EightBitsOneAndHalfStops", [](DCB& d) { d.ByteSize = 8; d.StopBits = ONE5STOPBITS; } },
        BadStateCase { "SameXonXoff", [](DCB& d) { d.fOutX = 1; d.XonChar = d.XoffChar = 0x11; } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Serial, PortsOpenExclusively)
{
    EXPECT_TRUE(m_peer->isOpen());
    HANDLE second = CreateFileW(u"COM3:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(m_port);
    EXPECT_FALSE(m_peer->isOpen());
    m_port = open();
    EXPECT_NE(m_port, INVALID_HANDLE_VALUE);
    EXPECT_EQ(wince::system::createSerialPeer(u"com3:"), nullptr); // the name is taken
    EXPECT_EQ(wince::system::createSerialPeer(u"QDX3:"), nullptr); // not a COM port
}

TEST_F(Serial, TimeoutsRoundTripAndTheAllMaxdwordFormIsRefused)
{
    COMMTIMEOUTS t { 1, 0, 50, 0, 50 };
    ASSERT_TRUE(SetCommTimeouts(m_port, &t));
    COMMTIMEOUTS back {};
    ASSERT_TRUE(GetCommTimeouts(m_port, &back));
    EXPECT_EQ(std::memcmp(&t, &back, sizeof t), 0);
    COMMTIMEOUTS bad { MAXDWORD, MAXDWORD, MAXDWORD, 0, 0 };
    EXPECT_FALSE(SetCommTimeouts(m_port, &bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Serial, BytesBothWays)
{
    immediateReads();
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(m_port, "hello", 5, &put, nullptr));
    EXPECT_EQ(put, 5u);
    EXPECT_EQ(m_peer->takeWritten(), (std::vector<BYTE> { 'h', 'e', 'l', 'l', 'o' }));
    m_peer->feed(text("world"));
    EXPECT_EQ(readAll(), "world");
    EXPECT_EQ(readAll(), "");
}

TEST_F(Serial, EchoingPeer)
{
    immediateReads();
    m_peer->onWrite([peer = m_peer.get()](std::span<const BYTE> bytes) { peer->feed(bytes); });
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(m_port, "ping", 4, &put, nullptr));
    EXPECT_EQ(readAll(), "ping");
    EXPECT_TRUE(m_peer->takeWritten().empty());
    m_peer->onWrite(nullptr);
}

struct EventCase {
    const char* name;
    DWORD mask;
    void (*act)(SerialPeer&, HANDLE);
    DWORD events;
    DWORD errors;
};
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }
class CommEvents : public Serial, public ::testing::WithParamInterface<EventCase> {};
TEST_P(CommEvents, ArmedEventsAreReported)
{
    setEventChar('\n');
    ASSERT_TRUE(SetCommMask(m_port, GetParam().mask));
    GetParam().act(*m_peer, m_port);
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(m_port, &events, nullptr));
    EXPECT_EQ(events, GetParam().events);
    DWORD errors = 0xFFFF;
    ASSERT_TRUE(ClearCommError(m_port, &errors, nullptr));
    EXPECT_EQ(errors, GetParam().errors);
}
INSTANTIATE_TEST_SUITE_P(Table, CommEvents,
    ::testing::Values(EventCase { "RxChar", EV_RXCHAR, [](SerialPeer& p, HANDLE) { p.feed(text("x")); }, EV_RXCHAR, 0 },
        EventCase { "RxFlag", EV_RXFLAG, [](SerialPeer& p, HANDLE) { p.feed(text("ab")); p.feed(text("line\n")); }, EV_RXFLAG, 0 },
        EventCase { "Both", EV_RXCHAR | EV_RXFLAG, [](SerialPeer& p, HANDLE) { p.feed(text("\n")); }, EV_RXCHAR | EV_RXFLAG, 0 },
        EventCase { "Break", 193, [](SerialPeer& p, HANDLE) { p.sendBreak(); }, EV_BREAK, CE_BREAK },
        EventCase { "LineError", 193, [](SerialPeer& p, HANDLE) { p.lineError(CE_FRAME); }, EV_ERR, CE_FRAME },
        EventCase { "Cts", 0x13A, [](SerialPeer& p, HANDLE) { p.setModemLines(MS_CTS_ON); }, EV_CTS, 0 },
        EventCase { "Dsr", 0x13A, [](SerialPeer& p, HANDLE) { p.setModemLines(MS_DSR_ON); }, EV_DSR, 0 },
        EventCase { "Rlsd", 0x13A, [](SerialPeer& p, HANDLE) { p.setModemLines(MS_RLSD_ON); }, EV_RLSD, 0 },
        EventCase { "Ring", 0x13A, [](SerialPeer& p, HANDLE) { p.setModemLines(MS_RING_ON); }, EV_RING, 0 },
        EventCase { "TxEmpty", 0x1FD, [](SerialPeer&, HANDLE h) { DWORD n; WriteFile(h, "x", 1, &n, nullptr); }, EV_TXEMPTY, 0 },
        EventCase { "UnarmedEventsAreNotKept", EV_RXCHAR, [](SerialPeer& p, HANDLE) { p.sendBreak(); p.setModemLines(MS_CTS_ON); p.feed(text("y")); }, EV_RXCHAR, CE_BREAK }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Serial, WaitCommEventBlocksUntilAnEvent)
{
    ASSERT_TRUE(SetCommMask(m_port, EV_RXCHAR));
    DWORD events = 0;
    BOOL ok = FALSE;
    std::thread waiter([&] { ok = WaitCommEvent(m_port, &events, nullptr); });
    ASSERT_TRUE(m_peer->waitForBlockedCalls(1, 5000));
    m_peer->feed(text("z"));
    waiter.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(events, EV_RXCHAR);
}

struct WakeCase {
    const char* name;
    bool close; // else a mask change
    DWORD error;
};
void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }
class WaitEnds : public Serial, public ::testing::WithParamInterface<WakeCase> {};
TEST_P(WaitEnds, PendingWaitEndsWithFalse)
{
    ASSERT_TRUE(SetCommMask(m_port, 193));
    DWORD events = 0xFF, error = 0;
    BOOL ok = TRUE;
    std::thread waiter([&] {
        ok = WaitCommEvent(m_port, &events, nullptr);
        error = GetLastError();
    });
    ASSERT_TRUE(m_peer->waitForBlockedCalls(1, 5000));
    if (GetParam().close) {
        EXPECT_TRUE(CloseHandle(m_port));
        m_port = INVALID_HANDLE_VALUE;
    } else {
        EXPECT_TRUE(SetCommMask(m_port, EV_RXCHAR));
    }
    waiter.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(events, 0u);
    EXPECT_EQ(error, GetParam().error);
}
INSTANTIATE_TEST_SUITE_P(Table, WaitEnds,
    ::testing::Values(WakeCase { "Close", true, ERROR_INVALID_HANDLE }, WakeCase { "MaskChange", false, ERROR_OPERATION_ABORTED }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Serial, WaitWithoutMaskFails)
{
    DWORD events = 0;
    EXPECT_FALSE(WaitCommEvent(m_port, &events, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetCommMask(m_port, 0x8000));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Polls `done` for up to five seconds ("should happen" waits are generous).
template <typename F> bool eventually(F done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        Sleep(10);
    return done();
}

// The serial-port page's reader: a line per received block; on a break, clear the break,
// the errors and both buffers; it ends when the page closes the port.
TEST_F(Serial, ReaderLoopAsTheSerialPageRunsIt)
{
    COMMTIMEOUTS t { 1, 0, 50, 0, 50 };
    ASSERT_TRUE(SetCommTimeouts(m_port, &t));
    std::vector<std::string> lines;
    std::atomic<int> reads { 0 }, breaks { 0 };
    std::atomic<bool> ended { false };
    const HANDLE port = m_port;
    std::thread reader([&] {
        PurgeComm(port, PURGE_RXCLEAR);
        if (SetCommMask(port, EV_RXCHAR | EV_BREAK | EV_ERR)) {
            for (;;) {
                DWORD events = 0;
                if (!WaitCommEvent(port, &events, nullptr))
                    break;
                if (events & EV_RXCHAR) {
                    char buffer[1024] = {};
                    DWORD n = 0;
                    ReadFile(port, buffer, 1000, &n, nullptr);
                    lines.emplace_back(buffer);
                    ++reads;
                } else {
                    DWORD errors = 0;
                    if (events & EV_BREAK) {
                        ClearCommBreak(port);
                        ClearCommError(port, &errors, nullptr);
                        PurgeComm(port, 15);
                        ++breaks;
                    }
                    if (events & EV_ERR) {
                        ClearCommError(port, &errors, nullptr);
                        PurgeComm(port, 15);
                    }
                }
            }
        }
        ended = true;
    });
    ASSERT_TRUE(m_peer->waitForBlockedCalls(1, 5000));
    m_peer->feed(text("hello"));
    ASSERT_TRUE(eventually([&] { return reads == 1; }));
    m_peer->sendBreak();
    ASSERT_TRUE(eventually([&] { return breaks == 1; }));
    m_peer->feed(text("again"));
    ASSERT_TRUE(eventually([&] { return reads == 2; }));
    EXPECT_FALSE(ended);
    m_port = INVALID_HANDLE_VALUE;
    CloseHandle(port);
    reader.join();
    EXPECT_EQ(lines, (std::vector<std::string> { "hello", "again" }));
}

TEST_F(Serial, ErrorsStatusAndReceiveBufferSize)
{
    immediateReads();
    ASSERT_TRUE(SetupComm(m_port, 4, 4));
    m_peer->feed(text("abcdef"));
    DWORD errors = 0;
    COMSTAT stat {};
    ASSERT_TRUE(ClearCommError(m_port, &errors, &stat));
    EXPECT_EQ(errors, CE_RXOVER);
    EXPECT_EQ(stat.cbInQue, 4u);
    EXPECT_EQ(stat.cbOutQue, 0u);
    ASSERT_TRUE(ClearCommError(m_port, &errors, nullptr));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(readAll(), "abcd");
    EXPECT_FALSE(SetupComm(m_port, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Serial, AbortOnErrorHoldsReadsUntilTheErrorsAreCleared)
{
    immediateReads();
    DCB dcb;
    GetCommState(m_port, &dcb);
    dcb.fAbortOnError = 1;
    ASSERT_TRUE(SetCommState(m_port, &dcb));
    m_peer->feed(text("ab"));
    m_peer->lineError(CE_RXPARITY);
    char buffer[8];
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(m_port, buffer, 8, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    DWORD errors = 0;
    ClearCommError(m_port, &errors, nullptr);
    EXPECT_EQ(errors, CE_RXPARITY);
    EXPECT_EQ(readAll(), "ab");
}

// A read the line fails reports its error and takes nothing; the bytes wait for the next.
TEST_F(Serial, AFailedReadLeavesTheBytesWaiting)
{
    immediateReads();
    m_peer->feed(text("abc"));
    m_peer->failNextRead(ERROR_GEN_FAILURE);
    char buffer[8];
    DWORD n = 0xFFFF;
    EXPECT_FALSE(ReadFile(m_port, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(n, 0u);
    COMSTAT stat {};
    ASSERT_TRUE(ClearCommError(m_port, nullptr, &stat));
    EXPECT_EQ(stat.cbInQue, 3u);
    EXPECT_EQ(readAll(), "abc");
}

TEST_F(Serial, PurgeDropsAndAborts)
{
    immediateReads();
    m_peer->feed(text("stale"));
    ASSERT_TRUE(PurgeComm(m_port, PURGE_RXCLEAR));
    EXPECT_EQ(readAll(), "");
    EXPECT_FALSE(PurgeComm(m_port, 0x10));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    COMMTIMEOUTS blocking {};
    ASSERT_TRUE(SetCommTimeouts(m_port, &blocking));
    BOOL ok = TRUE;
    DWORD error = 0, n = 0;
    std::thread reader([&] {
        char buffer[8];
        ok = ReadFile(m_port, buffer, 8, &n, nullptr);
        error = GetLastError();
    });
    ASSERT_TRUE(m_peer->waitForBlockedCalls(1, 5000));
    m_peer->feed(text("ab"));
    // Once the reader has taken the two bytes it waits for the rest.
    ASSERT_TRUE(eventually([&] {
        COMSTAT stat {};
        return ClearCommError(m_port, nullptr, &stat) && stat.cbInQue == 0;
    }));
    ASSERT_TRUE(PurgeComm(m_port, PURGE_RXABORT));
    reader.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(n, 2u);
}

struct EscapeCase {
    const char* name;
    DWORD function;
    DWORD linesAfter; // starting from DTR and RTS on
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
class Escapes : public Serial, public ::testing::WithParamInterface<EscapeCase> {};
TEST_P(Escapes, DriveTheLines)
{
    using namespace wince::system;
    ASSERT_EQ(m_peer->controlLines(), kLineDtr | kLineRts);
    ASSERT_TRUE(EscapeCommFunction(m_port, GetParam().function));
    EXPECT_EQ(m_peer->controlLines(), GetParam().linesAfter);
}
INSTANTIATE_TEST_SUITE_P(Table, Escapes,
    ::testing::Values(EscapeCase { "ClrDtr", CLRDTR, wince::system::kLineRts },
        EscapeCase { "ClrRts", CLRRTS, wince::system::kLineDtr },
        EscapeCase { "SetDtr", SETDTR, wince::system::kLineDtr | wince::system::kLineRts },
        EscapeCase { "SetBreak", SETBREAK, wince::system::kLineDtr | wince::system::kLineRts | wince::system::kLineBreak },
        EscapeCase { "ClrBreak", CLRBREAK, wince::system::kLineDtr | wince::system::kLineRts }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Serial, LinesFollowTheStateBreaksAndClose)
{
    using namespace wince::system;
    ASSERT_TRUE(EscapeCommFunction(m_port, SETBREAK));
    ASSERT_TRUE(ClearCommBreak(m_port));
    EXPECT_EQ(m_peer->controlLines(), kLineDtr | kLineRts);
    DCB dcb;
    GetCommState(m_port, &dcb);
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    ASSERT_TRUE(SetCommState(m_port, &dcb));
    EXPECT_EQ(m_peer->controlLines(), 0u);
    ASSERT_TRUE(EscapeCommFunction(m_port, SETRTS));
    EXPECT_EQ(m_peer->controlLines(), kLineRts);
    EXPECT_FALSE(EscapeCommFunction(m_port, 7));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(EscapeCommFunction(m_port, SETXOFF));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    CloseHandle(m_port);
    m_port = INVALID_HANDLE_VALUE;
    EXPECT_EQ(m_peer->controlLines(), 0u);
}

TEST_F(Serial, CommFunctionsRefuseOtherHandles)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DCB dcb;
    EXPECT_FALSE(GetCommState(event, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetCommMask(event, EV_RXCHAR));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);
    HANDLE stale = m_port;
    CloseHandle(m_port);
    m_port = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(GetCommState(stale, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Serial, RemovedPeerFailsTheOpenHandle)
{
    DWORD error = 0;
    ASSERT_TRUE(SetCommMask(m_port, EV_RXCHAR));
    std::thread waiter([&] {
        DWORD events;
        if (!WaitCommEvent(m_port, &events, nullptr))
            error = GetLastError();
    });
    ASSERT_TRUE(m_peer->waitForBlockedCalls(1, 5000));
    m_peer->remove();
    waiter.join();
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    DWORD put = 0;
    EXPECT_FALSE(WriteFile(m_port, "x", 1, &put, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
}

TEST_F(Serial, ConfigurationFailureCanBeInjected)
{
    wince::fault::set("SetCommState", 0, ERROR_GEN_FAILURE, 1);
    DCB dcb;
    ASSERT_TRUE(GetCommState(m_port, &dcb));
    EXPECT_FALSE(SetCommState(m_port, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_TRUE(SetCommState(m_port, &dcb));
}

} // namespace
