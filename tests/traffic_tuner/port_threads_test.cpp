// The traffic port threads against the simulated tuner module: how received bytes are
// routed, the echo check, the half-duplex states cycle by cycle, the transmit thread,
// and whole conversations of both families on running threads.
#include "test_device.h"
#include "log_capture.h"
#include "test_support.h"
#include "traffic_state.h"
#include "wait_until.h"

#include <serial_peers/traffic_tuner.h>
#include <plat_serial.h>
#include <sdcardfuncs.h>
#include <stationlist.h>
#include <trafficframes.h>
#include <trafficthread.h>
#include <traffictrace.h>
#include <tunercontrol.h>

#include <wince/fault.h>
#include <wince/system.h>
#include <wince/wait_testing.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using serial_peers::Echo;
using serial_peers::TrafficTunerPeer;
using serial_peers::TunerFamily;
using serial_peers::TunerStation;
using tamrix_test::TestDevice;
using traffic_test::hexBytes;
using traffic_test::hexText;

constexpr const char16_t* PORT = u"COM5:";

// Reads shared traffic state the way the owner does: under the state mutex.
template <typename T>
T guarded(const T& value)
{
    SALMutexLock lock(&g_trafficStateMutex);
    return value;
}

std::string commandText(const std::vector<uint8_t>& command)
{
    return hexText(command.data(), command.size());
}

class PortThreadTest : public ::testing::Test {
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
        wince::fault::clear();
        g_TrafficPort.close();
        m_tuner.reset();
        if (m_line)
            m_line->remove();
        g_stopAllThreads = false;
        traffic_test::resetTrafficState();
    }

    // The module on COM5:, and g_TrafficPort open on it. Reads wait up to 20 ms for a
    // first byte when `waitingReads`, else return at once (the port's defaults).
    TrafficTunerPeer& attach(TunerFamily family, Echo echo, bool waitingReads = false)
    {
        m_tuner = std::make_unique<TrafficTunerPeer>(PORT, family);
        m_tuner->setEcho(echo);
        EXPECT_TRUE(g_TrafficPort.open(PORT, FALSE));
        COMMTIMEOUTS waiting { MAXDWORD, MAXDWORD, 20, 10, 1000 };
        EXPECT_TRUE(g_TrafficPort.configure(9600, waitingReads ? &waiting : nullptr));
        return *m_tuner;
    }

    // A bare line on COM5: with g_TrafficPort open on it, reads returning at once and a
    // write the line stalls ending after 20 ms.
    wince::system::SerialPeer& attachBareLine()
    {
        m_line = wince::system::createSerialPeer(PORT);
        EXPECT_NE(m_line, nullptr);
        EXPECT_TRUE(g_TrafficPort.open(PORT, FALSE));
        COMMTIMEOUTS quickWrites { MAXDWORD, 0, 0, 0, 20 };
        EXPECT_TRUE(g_TrafficPort.configure(9600, &quickWrites));
        return *m_line;
    }

    static void startTraceLog()
    {
        ASSERT_TRUE(g_trafficTraceFile.os_wfopen(u"\\My Flash Disk\\traffic.log", u"wb"));
        g_trafficTraceEnabled = 1;
    }
    static std::string traceLog()
    {
        g_trafficTraceFile.close();
        return TestDevice::process().readFile(u"\\My Flash Disk\\traffic.log");
    }

    // The owner's transmitter: a requested command into the transmit buffer.
    static bool queueCommand(SALMutex& transmitMutex)
    {
        SALMutexLock state(&g_trafficStateMutex);
        if (!g_tunerSendRequest)
            return false;
        SALMutexLock transmit(&transmitMutex);
        if (g_tunerCommand[0] == 0xFF) {
            std::memcpy(g_trafficTxBuffer, g_tunerCommand, 5);
            g_trafficTxLength = 5;
        } else {
            std::memcpy(g_trafficTxBuffer, g_tunerCommand + 1, g_tunerCommand[0]);
            g_trafficTxLength = g_tunerCommand[0];
        }
        g_tunerSendRequest = 0;
        g_tunerAwaitingReply[0] = 1;
        return true;
    }

    static void pending(SALMutex& transmitMutex, const std::vector<BYTE>& frame)
    {
        SALMutexLock lock(&transmitMutex);
        if (!frame.empty())
            std::memcpy(g_trafficTxBuffer, frame.data(), frame.size());
        g_trafficTxLength = static_cast<WORD>(frame.size());
    }

    // Runs `cycles` half-duplex cycles and answers the state after each.
    static std::vector<int> cycles(TrafficPortThread& port, int count)
    {
        std::vector<int> states;
        for (int i = 0; i < count; ++i) {
            port.halfDuplexCycle();
            states.push_back(port.portState());
        }
        return states;
    }

    std::unique_ptr<TrafficTunerPeer> m_tuner;
    std::shared_ptr<wince::system::SerialPeer> m_line;
    SALMutex m_transmitMutex;
};

TEST_F(PortThreadTest, ReceivedBytesGoToFramesOrToTheEcho)
{
    TrafficPortThread port(FALSE, m_transmitMutex);
    const std::vector<BYTE> stream = hexBytes("11 22 FE 02 30 32 FF EE 02 10 02 03 31 37 EF 33");
    port.portReceive(static_cast<DWORD>(stream.size()), stream.data());
    EXPECT_EQ(hexText(port.echo(), port.echoLength()), "11 22 FE 02 30 32 FF");
    EXPECT_TRUE(port.echoComplete());
    EXPECT_EQ(g_tunerDetected, 1) << "the frame between EE and EF reached the tuner control";
    EXPECT_EQ(port.echo()[port.echoLength()], 0) << "kept terminated";
    EXPECT_EQ(g_sorrelFrameIndex, 5) << "bytes after EF still belong to the frame until FE";

    // With GNS framing every byte goes to the GNS receiver and none to the echo.
    for (BOOL module : { FALSE, TRUE }) {
        traffic_test::resetTrafficState();
        TrafficPortThread gns(TRUE, m_transmitMutex);
        g_trafficGnsFraming = TRUE;
        g_trafficGnsModule = module;
        const std::vector<BYTE> frame = TrafficTunerPeer::gnsFrame(hexBytes("00 00 56 01 00 00 00 00"));
        gns.portReceive(static_cast<DWORD>(frame.size()), frame.data());
        gns.portReceive(3, hexBytes("FE 01 FF").data());
        EXPECT_EQ(g_tunerDetected, module ? 1 : 0);
        EXPECT_EQ(gns.echoLength(), module ? 0 : 3 + 10) << "framing needs both flags";
    }
}

TEST_F(PortThreadTest, TheEchoMatchesFromItsFE)
{
    const std::vector<BYTE> frame = hexBytes("FE 03 20 00 32 33 FF");
    struct Case {
        const char* what;
        const char* echo;
        BOOL mismatch;
    };
    const Case cases[] = {
        { "intact", "FE 03 20 00 32 33 FF", FALSE },
        { "after noise", "11 00 22 FE 03 20 00 32 33 FF", FALSE },
        { "followed by more", "FE 03 20 00 32 33 FF 44", FALSE },
        { "empty", "", TRUE },
        { "no FE", "03 20 00 32 33 FF", TRUE },
        { "one byte changed", "FE 03 21 00 32 33 FF", TRUE },
        { "shorter than the frame", "FE 03 FF", TRUE },
        { "the frame's start only", "FE 03 20 00", TRUE },
    };
    TrafficPortThread port(FALSE, m_transmitMutex);
    for (const Case& c : cases) {
        pending(m_transmitMutex, frame);
        port.portTransmit(); // the port is closed: this only empties the echo
        for (BYTE b : hexBytes(c.echo))
            port.echoAppend(b);
        EXPECT_EQ(port.echoMismatch(), c.mismatch) << c.what;
    }
    // Nothing pending and an FE held: nothing to compare, a match.
    pending(m_transmitMutex, {});
    EXPECT_FALSE(port.echoMismatch());

    // The echo holds at most 47 bytes.
    for (int i = 0; i < 60; ++i)
        port.echoAppend(static_cast<BYTE>(i));
    EXPECT_EQ(port.echoLength(), 47);
    EXPECT_EQ(port.echo()[47], 0);
}

TEST_F(PortThreadTest, AnIntactEchoConfirmsTheFrameAndReservesTheLine)
{
    TrafficTunerPeer& tuner = attach(TunerFamily::Sorrel, Echo::Intact);
    TrafficPortThread port(FALSE, m_transmitMutex);
    sendCommandSorrel(2, 0);
    ASSERT_TRUE(queueCommand(m_transmitMutex));
    LogCapture log;
    EXPECT_EQ(cycles(port, 5), (std::vector<int> { portAwaitingEcho, portEchoConfirmed, portEchoConfirmed, portEchoConfirmed,
                                   portIdle }));
    EXPECT_EQ(g_trafficTxLength, 0);
    ASSERT_EQ(tuner.commands().size(), 1u);
    EXPECT_EQ(commandText(tuner.commands()[0]), "FE 02 30 32 FF");
    EXPECT_EQ(g_tunerDetected, 1) << "the module's reply came after the echo";
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** State Change 0->2\r\n")) << log.text();
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** State Change 2->3\r\n"));
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, ** State Change 3->0\r\n"));
    EXPECT_GE(g_halfDuplexLoopCount.load(), 5u);
}

TEST_F(PortThreadTest, WithoutAnEchoTheFrameIsRepeatedAfterAQuietTime)
{
    TrafficTunerPeer& tuner = attach(TunerFamily::Sorrel, Echo::None);
    tuner.setAnswering(false);
    TrafficPortThread port(FALSE, m_transmitMutex);
    pending(m_transmitMutex, hexBytes("FE 01 30 31 FF"));
    const std::vector<int> states = cycles(port, 13);
    EXPECT_EQ(states,
        (std::vector<int> { portAwaitingEcho, portAwaitingEcho, portAwaitingEcho, portAwaitingEcho, portAwaitingEcho,
            portEchoFailed, // five cycles without the echo
            portEchoFailed, portEchoFailed, portEchoFailed, portEchoFailed, portEchoFailed, portIdle, // six quiet cycles
            portAwaitingEcho })); // written again
    EXPECT_EQ(tuner.commands().size(), 2u);
    EXPECT_EQ(g_trafficTxLength, 5) << "still pending";
}

TEST_F(PortThreadTest, EchoesThatDifferFailAndNoiseBeforeTheFrameDoesNot)
{
    struct Case {
        Echo echo;
        int stateAfterEcho;
        WORD pendingAfter;
    };
    for (const Case& c : { Case { Echo::Corrupted, portEchoFailed, 5 }, Case { Echo::AfterNoise, portEchoConfirmed, 0 } }) {
        TrafficTunerPeer& tuner = attach(TunerFamily::Sorrel, c.echo);
        tuner.setAnswering(false);
        TrafficPortThread port(FALSE, m_transmitMutex);
        pending(m_transmitMutex, hexBytes("FE 05 30 35 FF"));
        EXPECT_EQ(cycles(port, 2), (std::vector<int> { portAwaitingEcho, c.stateAfterEcho }));
        EXPECT_EQ(port.quietCountdown(), c.stateAfterEcho == portEchoFailed ? 6 : 3);
        EXPECT_EQ(g_trafficTxLength, c.pendingAfter);
        g_TrafficPort.close();
        m_tuner.reset();
    }
}

TEST_F(PortThreadTest, AFailedWriteKeepsTheFramePending)
{
    attach(TunerFamily::Sorrel, Echo::Intact);
    TrafficPortThread port(FALSE, m_transmitMutex);
    pending(m_transmitMutex, hexBytes("FE 05 30 35 FF"));
    LogCapture log;
    wince::fault::set("WriteFile", 0, ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(cycles(port, 1), (std::vector<int> { portEchoFailed }));
    EXPECT_EQ(port.quietCountdown(), 6);
    EXPECT_EQ(g_trafficTxLength, 5);
    EXPECT_TRUE(log.has("WARNING, portTransmit(): WriteFile() failed, [5,0] error 31\r\n")) << log.text();
}

// The line takes two bytes of five and the write ends at its time-out: no error, so the
// line shows the thread's last error as it stood. The frame stays pending and goes out
// whole after the quiet time.
TEST_F(PortThreadTest, AShortWriteKeepsTheFramePendingForARepeat)
{
    wince::system::SerialPeer& line = attachBareLine();
    startTraceLog();
    TrafficPortThread port(FALSE, m_transmitMutex);
    pending(m_transmitMutex, hexBytes("FE 05 30 35 FF"));
    line.stallNextWrite(2);
    LogCapture log;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(cycles(port, 1), (std::vector<int> { portEchoFailed }));
    EXPECT_TRUE(log.has("WARNING, portTransmit(): WriteFile() failed, [5,2] error 0\r\n")) << log.text();
    EXPECT_EQ(port.quietCountdown(), 6);
    EXPECT_EQ(g_trafficTxLength, 5);
    EXPECT_EQ(commandText(line.takeWritten()), "FE 05");

    EXPECT_EQ(cycles(port, 7),
        (std::vector<int> { portEchoFailed, portEchoFailed, portEchoFailed, portEchoFailed, portEchoFailed, portIdle,
            portAwaitingEcho }));
    EXPECT_EQ(commandText(line.takeWritten()), "FE 05 30 35 FF");
    EXPECT_EQ(log.count("portTransmit(): WriteFile() failed"), 1u);
    const std::string trace = traceLog();
    EXPECT_NE(trace.find(" :error 0 :count 5 :data \"FE053035FF\" :num-written 2)\r\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" :count 5 :data \"FE053035FF\" :num-written 5)\r\n"), std::string::npos) << trace;
}

// A read the line fails is logged and counts as a cycle without bytes; they are read in
// the next cycle.
TEST_F(PortThreadTest, AFailedReadIsLoggedAndTheBytesComeInTheNextCycle)
{
    wince::system::SerialPeer& line = attachBareLine();
    TrafficPortThread port(FALSE, m_transmitMutex);
    line.feed(TrafficTunerPeer::sorrelFrame(hexBytes("02 10 02 03")));
    line.failNextRead(ERROR_GEN_FAILURE);
    LogCapture log;
    EXPECT_EQ(cycles(port, 1), (std::vector<int> { portIdle }));
    EXPECT_TRUE(log.has("ERROR, portThreadFunc(): Unable to read from COM port - error 31\r\n")) << log.text();
    EXPECT_EQ(g_tunerDetected, 0);
    EXPECT_EQ(cycles(port, 1), (std::vector<int> { portReceiving }));
    EXPECT_EQ(g_tunerDetected, 1) << "the version reply came a cycle later";
    EXPECT_EQ(log.count("Unable to read from COM port"), 1u);
}

TEST_F(PortThreadTest, BytesFromTheModuleHoldTheLine)
{
    TrafficTunerPeer& tuner = attach(TunerFamily::Sorrel, Echo::Intact);
    TrafficPortThread port(FALSE, m_transmitMutex);
    tuner.sendReply(hexBytes("05 69 20 01"));
    EXPECT_EQ(cycles(port, 2), (std::vector<int> { portReceiving, portIdle }));

    // Bytes while the line is reserved end the reservation.
    sendCommandSorrel(5, 0);
    queueCommand(m_transmitMutex);
    EXPECT_EQ(cycles(port, 2), (std::vector<int> { portAwaitingEcho, portEchoConfirmed }));
    tuner.sendReply(hexBytes("05 69 20 01"));
    EXPECT_EQ(cycles(port, 1), (std::vector<int> { portReceiving }));
    EXPECT_EQ(port.quietCountdown(), 0);
}

TEST_F(PortThreadTest, AClosedPortMakesTheCyclesWait)
{
    TrafficPortThread port(FALSE, m_transmitMutex);
    pending(m_transmitMutex, hexBytes("FE 05 30 35 FF"));
    const DWORD loops = g_halfDuplexLoopCount;
    EXPECT_EQ(cycles(port, 3), (std::vector<int> { portIdle, portIdle, portIdle }));
    EXPECT_EQ(g_halfDuplexLoopCount.load(), loops);
    const DWORD before = GetTickCount();
    port.fullDuplexCycle();
    EXPECT_GE(GetTickCount() - before, 100u) << "a closed port is looked at every 100 ms";
}

TEST_F(PortThreadTest, TransmissionsAreTracedInTheTraceLog)
{
    attach(TunerFamily::Sorrel, Echo::Intact).setAnswering(false);
    ASSERT_TRUE(g_trafficTraceFile.os_wfopen(u"\\My Flash Disk\\traffic.log", u"wb"));
    g_trafficTraceEnabled = 1;
    TrafficPortThread port(FALSE, m_transmitMutex);
    pending(m_transmitMutex, hexBytes("FE 05 30 35 FF"));
    cycles(port, 2);
    g_trafficTraceFile.close();
    const std::string log = TestDevice::process().readFile(u"\\My Flash Disk\\traffic.log");
    EXPECT_NE(log.find(" :count 5 :data \"FE053035FF\" :num-written 5)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("(receive :timestamp "), std::string::npos);
    EXPECT_NE(log.find(" :count 5 :data \"FE053035FF\")\r\n"), std::string::npos) << "the echo received";
}

TEST_F(PortThreadTest, TheFullDuplexReaderArmsTheGnsMaskBeforeEveryRead)
{
    TrafficTunerPeer& tuner = attach(TunerFamily::Gns, Echo::None, true);
    TrafficPortThread port(TRUE, m_transmitMutex);
    struct Case {
        BOOL gnsModule;
        DWORD events; // what a CTS change and a received byte raise under the armed mask
    };
    // Without the GNS module the stored mask (the owner's, here the default 0x13A) is
    // applied again; with it 0x1FD, which adds EV_RXCHAR.
    ASSERT_TRUE(g_TrafficPort.setCommMask(tamrix::Comm::DEFAULT_EVENT_MASK));
    DWORD modemLines = 0;
    for (const Case& c : { Case { FALSE, EV_CTS }, Case { TRUE, EV_RXCHAR | EV_CTS }, Case { TRUE, EV_RXCHAR | EV_CTS } }) {
        g_trafficGnsModule = c.gnsModule;
        port.fullDuplexCycle();
        tuner.sendRaw(hexBytes("41"));
        modemLines ^= MS_CTS_ON;
        tuner.line().setModemLines(modemLines);
        EXPECT_EQ(g_TrafficPort.waitCommEvent(), c.events);
        g_TrafficPort.read(g_trafficRxBuffer, sizeof(g_trafficRxBuffer));
    }
}

TEST_F(PortThreadTest, TheTransmitThreadWritesOnlyWhenSignalled)
{
    TrafficTunerPeer& tuner = attach(TunerFamily::Gns, Echo::None);
    ASSERT_TRUE(g_trafficTraceFile.os_wfopen(u"\\My Flash Disk\\traffic.log", u"wb"));
    g_trafficTraceEnabled = 1;
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    {
        TrafficTxThread transmitter(event);
        ASSERT_TRUE(transmitter.start());
        EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(event, 1, 100000));
        Sleep(3000); // three of its 1000 ms waits time out
        // Back in its wait: whatever a time-out made it do is done.
        EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(event, 1, 100000));
        EXPECT_TRUE(tuner.commands().empty());

        sendCommandGNS('V', 0, 0);
        queueCommand(transmitter.transmitMutex());
        SetEvent(event);
        ASSERT_TRUE(tuner.waitForCommands(1, 100000));
        EXPECT_EQ(commandText(tuner.commands()[0]), "FF 56 00 00 56");
        EXPECT_TRUE(waitUntil([&] {
            SALMutexLock lock(&transmitter.transmitMutex());
            return g_trafficTxLength == 0;
        }));
        const DWORD stopping = GetTickCount();
        transmitter.stop(TRUE);
        // Its wait ends every 1000 ms to look at the stop request (a generous bound: the
        // machine may be busy).
        EXPECT_LE(GetTickCount() - stopping, 20000u);
    }
    CloseHandle(event);
    g_trafficTraceFile.close();
    const std::string log = TestDevice::process().readFile(u"\\My Flash Disk\\traffic.log");
    EXPECT_NE(log.find("(transmit :timestamp "), std::string::npos) << log;
    EXPECT_NE(log.find(" :count 5 :data \"FF56000056\" :num-written 5)\r\n"), std::string::npos) << log;
}

// The transmit thread's frame is gone once taken: a short write is only traced.
TEST_F(PortThreadTest, TheTransmitThreadTracesAShortWriteAndDropsTheFrame)
{
    wince::system::SerialPeer& line = attachBareLine();
    startTraceLog();
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    {
        TrafficTxThread transmitter(event); // never started: its cycle runs here
        pending(transmitter.transmitMutex(), hexBytes("FF 56 00 00 56"));
        line.stallNextWrite(3);
        ASSERT_TRUE(SetEvent(event));
        LogCapture log;
        SetLastError(ERROR_SUCCESS);
        transmitter.transmitCycle();
        EXPECT_TRUE(log.has("TRAFFIC-TRACE, TrafficTxThread::execute(): g_TrafficPort.write(5) failed [3 bytes], error 0\r\n"))
            << log.text();
        EXPECT_EQ(g_trafficTxLength, 0);
    }
    CloseHandle(event);
    EXPECT_EQ(commandText(line.takeWritten()), "FF 56 00");
    const std::string trace = traceLog();
    EXPECT_NE(trace.find(" :count 5 :data \"FF56000056\" :error 0 :num-written 3)\r\n"), std::string::npos) << trace;
}

TEST_F(PortThreadTest, AGnsModuleIsDetectedScannedAndCollectedOnRunningThreads)
{
    TrafficTunerPeer& tuner = attach(TunerFamily::Gns, Echo::None, true);
    tuner.addStation(TunerStation { 980, 0xD012, "RADIO 98", true, 44 });
    g_trafficGnsFraming = TRUE;
    g_trafficGnsModule = TRUE;
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    {
        TrafficTxThread transmitter(event);
        TrafficPortThread port(TRUE, transmitter.transmitMutex());
        ASSERT_TRUE(transmitter.start());
        ASSERT_TRUE(port.start());
        auto transmit = [&] {
            if (queueCommand(transmitter.transmitMutex()))
                SetEvent(event);
        };

        sendCommandGNS('V', 0, 0);
        transmit();
        ASSERT_TRUE(waitUntil([] { return guarded(g_tunerState) == tunerListInit && !guarded(g_stationListLoadPending); }));

        {
            SALMutexLock lock(&g_trafficStateMutex);
            setTunerState(tunerListInit, tScanning);
            sendCommandGNS('Y', frequencyToChannel(900), 0);
        }
        transmit();
        ASSERT_TRUE(waitUntil([] { return guarded(g_tunerActivity) == tCollectingData; }));
        EXPECT_EQ(guarded(g_scanFound), 980);

        tuner.sendStationGroups(980);
        ASSERT_TRUE(waitUntil([] { return guarded(g_tunerSendRequest) == 1; })) << "PI and name ask for the level";
        transmit();
        ASSERT_TRUE(waitUntil([] { return (guarded(g_scanCandidate.collected) & CANDIDATE_LEVEL) != 0; }));
        SALMutexLock lock(&g_trafficStateMutex);
        EXPECT_EQ(g_scanCandidate.pi, 0xD012);
        EXPECT_EQ(std::string(g_scanCandidate.name), "RADIO 98");
        EXPECT_EQ(g_scanCandidate.signal, 44);
        EXPECT_EQ(g_scanCandidate.tmcHint, 1);
    }
    CloseHandle(event);
    EXPECT_EQ(commandText(tuner.commands().at(1)), "FF 59 19 00 59");
}

TEST_F(PortThreadTest, ASorrelModuleIsServedHalfDuplexOnARunningThread)
{
    TrafficTunerPeer& tuner = attach(TunerFamily::Sorrel, Echo::Intact);
    tuner.addStation(TunerStation { 1043, 0xC201, "BRAVO", false, 37 });
    TrafficPortThread port(FALSE, m_transmitMutex);
    LogCapture log;
    const DWORD loops = g_halfDuplexLoopCount;
    ASSERT_TRUE(port.start());
    // The loop drops a stale frame when it starts: the first command waits for it.
    ASSERT_TRUE(waitUntil([&] { return g_halfDuplexLoopCount != loops; }));
    // Half duplex: the next command waits until the previous one was echoed.
    auto transmitWhenIdle = [&] {
        ASSERT_TRUE(waitUntil([&] {
            SALMutexLock lock(&m_transmitMutex);
            return g_trafficTxLength == 0;
        }));
        queueCommand(m_transmitMutex);
    };

    sendCommandSorrel(2, 0);
    transmitWhenIdle();
    ASSERT_TRUE(waitUntil([] { return guarded(g_tunerState) == tunerListInit && !guarded(g_stationListLoadPending); }));
    {
        SALMutexLock lock(&g_trafficStateMutex);
        setTunerState(tunerListInit, tScanning);
        sendCommandSorrel(3, frequencyToChannel(1000));
    }
    transmitWhenIdle();
    ASSERT_TRUE(waitUntil([] { return guarded(g_tunerActivity) == tCollectingData; }));
    tuner.sendStationGroups(1043);
    tuner.sendStationGroups(1043); // the Sorrel collector takes a segment received twice alike
    ASSERT_TRUE(waitUntil([] { return guarded(g_tunerSendRequest) == 1; }));
    transmitWhenIdle();
    ASSERT_TRUE(waitUntil([] { return (guarded(g_scanCandidate.collected) & CANDIDATE_LEVEL) != 0; }));
    port.stop(TRUE);
    EXPECT_EQ(std::string(g_scanCandidate.name), "BRAVO");
    EXPECT_EQ(g_scanCandidate.signal, 37);
    EXPECT_TRUE(tuner.rejected().empty());
    EXPECT_EQ(commandText(tuner.commands().at(1)), "FE 03 7D 00 38 30 FF");
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, PortThreadFuncHalfDuplex()+")) << log.text();
    EXPECT_TRUE(log.has("TRAFFIC-TRACE, PortThreadFuncHalfDuplex()-"));
}

TEST_F(PortThreadTest, StopAllThreadsEndsEveryLoopAtOnce)
{
    attach(TunerFamily::Sorrel, Echo::Intact);
    g_stopAllThreads = true;
    LogCapture log;
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    {
        TrafficPortThread half(FALSE, m_transmitMutex);
        TrafficPortThread full(TRUE, m_transmitMutex);
        TrafficTxThread transmitter(event);
        pending(m_transmitMutex, hexBytes("FE 05 30 35 FF"));
        ASSERT_TRUE(half.start());
        ASSERT_TRUE(full.start());
        ASSERT_TRUE(transmitter.start());
        EXPECT_TRUE(waitUntil([&] { return !half.isRunning() && !full.isRunning() && !transmitter.isRunning(); }));
    }
    CloseHandle(event);
    EXPECT_EQ(g_trafficTxLength, 0) << "the half-duplex start drops a stale frame";
    EXPECT_TRUE(log.has("PortThreadFuncHalfDuplex()-"));
    EXPECT_TRUE(log.has("PortThreadFuncFullDuplexGNS()-"));
    EXPECT_TRUE(log.has("TrafficTxThread::execute()+"));
}

} // namespace
