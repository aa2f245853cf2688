// What stands behind the library, steered through the control channel: the serial peer of
// a serial-port link, slow and failing transfers, and the controller's packet journal.
#include <algorithm>
#include <sstream>
#include <thread>

#include "kavren_fixture.h"

namespace {

// Lowest address byte first, so this is device 06:05:04:03:02:01 of the test world, which offers
// both spp and ftp.
const BYTE kPhone[6] = { 1, 2, 3, 4, 5, 6 };

// Hands back the raw answer, "error ..." included, for tests that check it; the fixture's
// command() fails the test on an answer that does not start with "ok".
std::string reply(const std::string& command)
{
    return kt::control().command(command);
}

class DeviceControl : public kt::KavrenTest {
protected:
    void SetUp() override
    {
        kt::KavrenTest::SetUp();
        ASSERT_EQ(KAVREN(Init)(), 0);
        KAVREN(RegisterConnectCallback)(kt::recordConnect);
    }
};

// ---- serial peer ----

class SerialPeer : public DeviceControl {
protected:
    // The link comes first, then the port. COM7 follows from spp_port = 7 in the test world, and
    // share mode 0 gives this handle sole use, so TearDown must close it before the next test
    // opens the port.
    void SetUp() override
    {
        DeviceControl::SetUp();
        ASSERT_EQ(KAVREN(Connect)(kPhone, KAVREN_SVC_SPP), 0);
        m_port = CreateFileW(u"COM7:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(m_port, INVALID_HANDLE_VALUE) << GetLastError();
        // A read ends after 1 ms of silence between bytes or 50 ms in all; without these limits a
        // read into the 2048-byte buffer could wait for bytes that are not coming.
        COMMTIMEOUTS timeouts { 1, 0, 50, 0, 50 };
        ASSERT_TRUE(SetCommTimeouts(m_port, &timeouts));
    }
    void TearDown() override
    {
        if (m_port != INVALID_HANDLE_VALUE)
            CloseHandle(m_port);
    }
    // Makes one ReadFile that the time-outs end. The string takes its length from got, so zero
    // bytes survive and silence gives an empty string.
    std::string read()
    {
        char buffer[2048] = {};
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(m_port, buffer, sizeof buffer, &got, nullptr));
        return std::string(buffer, got);
    }
    HANDLE m_port = INVALID_HANDLE_VALUE;
};

TEST_F(SerialPeer, FeedsArriveAtThePortAndWritesAreRecordedWithoutEcho)
{
    kt::control().command("serial echo off");
    std::string block(1000, 'x');
    std::ostringstream hex;
    // Each 'x' is 0x78 and gives two digits, 2000 for the block. A byte below 0x10 would give only
    // one and spoil the hex word.
    for (char c : block)
        hex << std::hex << static_cast<int>(c);
    command("serial feed 68656C6C6F " + hex.str());
    EXPECT_EQ(read(), "hello" + block);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(m_port, "ab\xC3\xA9", 4, &written, nullptr));
    EXPECT_EQ(reply("serial written 4 5000"), "ok 6162C3A9");
    // Taken once.
    EXPECT_EQ(reply("serial written"), "ok ");
    // Echo on again: what is written comes back and is not recorded.
    command("serial echo on");
    ASSERT_TRUE(WriteFile(m_port, "ping", 4, &written, nullptr));
    EXPECT_EQ(read(), "ping");
    EXPECT_EQ(reply("serial written"), "ok ");
}

TEST_F(SerialPeer, BreaksAndLineErrorsReachTheWaitingProgram)
{
    ASSERT_TRUE(SetCommMask(m_port, EV_RXCHAR | EV_BREAK | EV_ERR));
    struct Case {
        const char* command;
        DWORD event;
        DWORD errors;
    };
    // 8 is the value of CE_FRAME and 41 is the letter 'A'. The feed case names no error flags, so
    // its check of errors & 0 holds whatever is read.
    for (const Case& c : { Case { "serial break", EV_BREAK, CE_BREAK }, Case { "serial error 8", EV_ERR, CE_FRAME },
             Case { "serial feed 41", EV_RXCHAR, 0 } }) {
        DWORD events = 0;
        BOOL waited = FALSE;
        // The port was opened without FILE_FLAG_OVERLAPPED, so the wait blocks and needs a thread
        // of its own. The event is sent only once that wait is reported blocked, so it has to wake
        // a waiting thread.
        std::thread waiter([&] { waited = WaitCommEvent(m_port, &events, nullptr); });
        ASSERT_EQ(reply("serial wait-blocked 1 5000").rfind("ok", 0), 0u) << c.command;
        command(c.command);
        waiter.join();
        EXPECT_TRUE(waited) << c.command;
        EXPECT_EQ(events & c.event, c.event) << c.command;
        DWORD errors = 0;
        // Besides reading the flags this call resets them, so the break of one round does not show
        // up in the next.
        ASSERT_TRUE(ClearCommError(m_port, &errors, nullptr));
        EXPECT_EQ(errors & c.errors, c.errors) << c.command;
        PurgeComm(m_port, PURGE_RXCLEAR);
    }
}

TEST_F(SerialPeer, StateShowsTheControlBlockAndTimeOutsInForce)
{
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(m_port, &dcb));
    dcb.BaudRate = 131072;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    ASSERT_TRUE(SetCommState(m_port, &dcb));
    // stopbits=0 is the value of ONESTOPBIT, not a count, and the five time-out figures are those
    // set in SerialPeer::SetUp.
    std::string state = reply("serial state");
    for (const char* part : { "open=1", "baud=131072", "bytesize=8", "parity=0", "stopbits=0", "read-interval=1",
             "read-multiplier=0", "read-constant=50", "write-multiplier=0", "write-constant=50" })
        EXPECT_NE(state.find(part), std::string::npos) << part << " in " << state;
}

TEST_F(DeviceControl, SerialCommandsNeedAPortAndWellFormedWords)
{
    EXPECT_EQ(reply("serial state").rfind("error no serial port", 0), 0u);
    for (const char* bad : { "serial", "serial feed", "serial feed 4", "serial feed 4G", "serial error 0",
             "serial echo maybe", "serial written x", "serial written 1 2 3", "serial launch" })
        EXPECT_EQ(reply(bad).rfind("error", 0), 0u) << bad;
    // `serial open` makes the world's port without a link, as a scripted test needs it.
    EXPECT_EQ(reply("serial open").rfind("ok open=0", 0), 0u);
    // No Connect has been made here: the port exists through the command alone, and open=0 above
    // says that no program holds it yet.
    HANDLE port = CreateFileW(u"COM7:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    CloseHandle(port);
}

// ---- transfers ----

class Transfers : public DeviceControl {
protected:
    void SetUp() override
    {
        DeviceControl::SetUp();
        ASSERT_EQ(KAVREN(Connect)(kPhone, KAVREN_SVC_FTP), 0);
        KAVREN(FTPRegisterStatusCallback)(kt::recordTransfer);
        // The downloads name a.jpg without a folder, and the world keeps it in \Pictures. What
        // connecting and listing recorded is cleared before the test starts.
        KAVREN(FTPGetRemoteFileList)(u"Pictures", kt::recordListing, KAVREN_FTP_LIST_CHILD);
        kt::Recorder::instance().clear();
    }
    // values[4] is the chunk argument, the fifth number that recordTransfer stores.
    std::vector<long long> chunks()
    {
        std::vector<long long> out;
        for (const auto& e : kt::Recorder::instance().events("transfer"))
            out.push_back(e.values[4]);
        return out;
    }
};

TEST_F(Transfers, ChunkSizeAndFailureAreSetPerRun)
{
    struct Case {
        const char* what;
        const char* chunk;
        const char* failAfter;
        int result;
        std::vector<long long> chunks; // after the first report's 0
        long long lastFlags;           // last of the final report
    };
    // a.jpg has 1000 bytes, so chunks of 100 give the opening 0 and ten reports of 100. With
    // fail-after 500, five chunks pass and a closing report of 0 follows; with fail-after 0 only
    // the opening and closing reports are left.
    const Case cases[] = {
        { "hundreds", "transfer chunk 0 100", "transfer fail-after off", 0,
            { 0, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100 }, 1 },
        { "fails half way", "transfer chunk 0 100", "transfer fail-after 500", KAVREN_ERROR,
            { 0, 100, 100, 100, 100, 0 }, 1 },
        { "fails at once", "transfer chunk 0 250", "transfer fail-after 0", KAVREN_ERROR, { 0, 0 }, 1 },
    };
    for (const Case& c : cases) {
        kt::Recorder::instance().clear();
        command(c.chunk);
        command(c.failAfter);
        EXPECT_EQ(KAVREN(FTPDownLoadFile)(u"a.jpg", u"\\My Flash Disk\\Downloads\\a.jpg"), c.result) << c.what;
        EXPECT_EQ(chunks(), c.chunks) << c.what;
        auto reports = kt::Recorder::instance().events("transfer");
        ASSERT_FALSE(reports.empty()) << c.what;
        EXPECT_EQ(reports.back().values[1], c.lastFlags) << c.what;
        // A failed run must leave no file, even when 500 bytes had passed. The file is removed
        // afterwards so that the next case cannot find this one's.
        EXPECT_EQ(std::filesystem::exists(kt::root() / "fs" / "My Flash Disk" / "Downloads" / "a.jpg"), c.result == 0)
            << c.what;
        std::filesystem::remove(kt::root() / "fs" / "My Flash Disk" / "Downloads" / "a.jpg");
    }
    EXPECT_NE(reply("transfer state").find("fail-after=0"), std::string::npos);
    // reset forgets both.
    kt::useWorld(kt::kTestWorld);
    EXPECT_EQ(reply("transfer state"), "ok chunk-ms=0 chunk-bytes=250 fail-after=off running=0");
}

TEST_F(Transfers, ASlowTransferCanBeWatchedAndCancelled)
{
    // 1000 bytes in chunks of 10 at 30 ms each make 100 chunks and about three seconds, time
    // enough to cancel. A full run would send 101 reports, so fewer than 100 shows that it was cut
    // short.
    command("transfer chunk 30 10");
    int result = -1;
    std::thread transfer([&] { result = KAVREN(FTPDownLoadFile)(u"a.jpg", u"\\My Flash Disk\\Downloads\\slow.jpg"); });
    ASSERT_TRUE(waitUntil([] { return reply("transfer state").find("running=1") != std::string::npos; }));
    ASSERT_TRUE(kt::Recorder::instance().waitForEvents("transfer", 3));
    EXPECT_EQ(KAVREN(FTPCancelTransfer)(), 0);
    transfer.join();
    EXPECT_EQ(result, KAVREN_ERROR);
    EXPECT_LT(kt::Recorder::instance().events("transfer").size(), 100u);
}

// ---- controller packets ----

TEST_F(DeviceControl, ControllerJournalKeepsEveryPacketWithItsTime)
{
    command("controller clear");
    const BYTE readAddress[] = { 0x01, 0x09, 0x10, 0x00 };
    const BYTE warmReset[] = { 0, 0, 0x13, 0xC2, 2, 0, 9, 0, 7, 0, 0x02, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    BYTE response[2 + 255] = {};
    // Scripts the results of the next two calls, 0 and then 1. The packet of the call that returns
    // 1 has to be in the journal too.
    command("result SendDataToHostController 0 1");
    EXPECT_EQ(KAVREN(SendDataToHostController)(4, readAddress), 0);
    EXPECT_EQ(KAVREN(SendDataToHostController)(4, readAddress), 1);
    Sleep(100);
    EXPECT_EQ(KAVREN(VendorCommand)(KAVREN_VENDOR_WARM_RESET, warmReset, response), 0);
    std::istringstream lines(reply("controller packets"));
    std::string line;
    std::vector<std::string> packets;
    std::vector<unsigned long> ticks;
    std::getline(lines, line);
    EXPECT_EQ(line, "ok");
    while (std::getline(lines, line)) {
        // A line is a tick count, a space and the packet; the packet has spaces of its own, so
        // only the first one splits.
        size_t space = line.find(' ');
        ticks.push_back(std::stoul(line.substr(0, space)));
        packets.push_back(line.substr(space + 1));
    }
    EXPECT_EQ(packets, (std::vector<std::string> { "hci 01091000", "hci 01091000",
                           "vendor -1 000013C2" "0200" "0900" "0700" "0240" "0000" "0000" "0000" "0000" "0000" }));
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_GE(ticks[2] - ticks[1], 100u);
    for (const char* bad : { "controller", "controller packets now", "controller drop" })
        EXPECT_EQ(reply(bad).rfind("error", 0), 0u) << bad;
    command("controller clear");
    EXPECT_EQ(reply("controller packets"), "ok");
}

TEST_F(DeviceControl, VendorRepliesFillTheLengthTheRequestNames)
{
    const BYTE psWrite[] = { 0, 0, 0x13, 0xC2, 2, 0, 9, 0, 0, 0, 0x03, 0x70, 0, 0, 0xF6, 0x01, 1, 0, 0, 0, 0x1D, 0 };
    struct Case {
        const char* script;
        int result;
        std::vector<BYTE> replyStart;
    };
    const Case cases[] = {
        { "output VendorCommand clear", 0, { 0x13, 0x01, 0x00, 0x09, 0x00 } }, // GETRESP of the same message
        { "output VendorCommand \"01 02 03\"", 0, { 0x13, 0x01, 0x02, 0x03, 0x00 } }, // the rest zero
        { "result VendorCommand 1", 1, { 0x13 } },
    };
    for (const Case& c : cases) {
        command(c.script);
        BYTE response[2 + 255];
        // The filler shows which bytes were written. The length 0x13 stands at index 1 and its 19
        // bytes at 2 to 20, so index 21 must still hold 0xEE.
        std::fill(std::begin(response), std::end(response), 0xEE);
        EXPECT_EQ(KAVREN(VendorCommand)(KAVREN_VENDOR_REQUEST, psWrite, response), c.result) << c.script;
        EXPECT_TRUE(std::equal(c.replyStart.begin(), c.replyStart.end(), response + 1)) << c.script;
        // Nothing beyond the length byte and its 19 bytes is touched.
        EXPECT_EQ(response[2 + 0x13], 0xEE) << c.script;
        command("result clear");
    }
}

} // namespace
