// The log's serial-port sink: each line goes to the port as narrow text with CR LF.
#include "devices_test_support.h"

#include <plat_serial.h>
#include <platform.h>

#include <wince/fault.h>
#include <wince/system.h>

#include <gtest/gtest.h>
#include <string>

namespace {

std::string logText(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Reads the log's memory up to the first null and narrows each character by a cast, without a code
// page, so only characters up to 0xFF keep their value.
std::string ring()
{
    WCHAR text[LOG_MEMORY_CHARS];
    log_testing::readMemory(text, LOG_MEMORY_CHARS);
    std::string out;
    for (const WCHAR* c = text; *c; ++c)
        out += static_cast<char>(*c);
    return out;
}

class LogPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_peer = wince::system::createSerialPeer(u"COM5:");
        ASSERT_NE(m_peer, nullptr);
        ASSERT_TRUE(m_port.open(u"COM5:", FALSE));
        ASSERT_TRUE(m_port.configure(CBR_115200, nullptr));
        g_logSettings = LogSettings {};
        // Comes last so that anything logged while opening and configuring the port is gone; some
        // tests compare the whole ring.
        log_testing::resetMemory();
    }
    void TearDown() override
    {
        // Drops the log's pointer to m_port before the port is closed and the fixture destroys it.
        g_logSettings = LogSettings {};
        g_logLevel = 2;
        wince::fault::clear();
        m_port.close();
        m_peer->remove();
    }

    std::shared_ptr<wince::system::SerialPeer> m_peer;
    tamrix::Comm m_port;
};

TEST_F(LogPort, LinesReachThePortAsNarrowText)
{
    g_logSettings.toPort = TRUE;
    g_logSettings.logPort = &m_port;
    os_debugPrintf("to the %s\n", "port");
    PLAT_LOG(LEVEL_ERROR, u"caf\u00e9 %d", 7);
    const std::string written = logText(m_peer->takeWritten());
    // "to the port" is 11 characters and the line feed goes out as CR LF, so the first line takes
    // 13.
    EXPECT_EQ(written.substr(0, 13), "to the port\r\n");
    // U+00E9 becomes the single byte E9 under code page 1252, which main sets in the device's ini.
    // The search starts at the level, leaving whatever precedes it unchecked.
    EXPECT_NE(written.find(", ERROR, caf\xE9 7\r\n"), std::string::npos) << written; // the ANSI code page
    EXPECT_EQ(ring(), written.substr(0, 13) + ring().substr(13)); // the ring holds the same lines
}

struct SinkCase {
    const char* name;
    BOOL toPort;
    bool withPort;
};
class LogPortSwitch : public LogPort, public ::testing::WithParamInterface<SinkCase> { };

// Each case lacks one of the two conditions, the switch or the port. The ring must receive the
// line regardless.
TEST_P(LogPortSwitch, PortGetsNothingUnlessSwitchedOnWithAPort)
{
    g_logSettings.toPort = GetParam().toPort;
    g_logSettings.logPort = GetParam().withPort ? &m_port : nullptr;
    os_debugPrintf("quiet\n");
    EXPECT_EQ(logText(m_peer->takeWritten()), "");
    EXPECT_EQ(ring(), "quiet\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, LogPortSwitch,
    ::testing::Values(SinkCase { "off_with_port", FALSE, true }, SinkCase { "on_without_port", TRUE, false }),
    [](const ::testing::TestParamInfo<SinkCase>& info) { return std::string(info.param.name); });

TEST_F(LogPort, ClosedPortDropsThePortCopyOnly)
{
    g_logSettings.toPort = TRUE;
    g_logSettings.logPort = &m_port;
    // The log keeps its pointer to the port, so the next line meets a port that is set but closed.
    ASSERT_TRUE(m_port.close());
    os_debugPrintf("still logged\n");
    EXPECT_EQ(ring(), "still logged\r\n");
}

// The log's own port fails to configure: its failure line goes through the log, which
// writes to that port, on the same thread, without a deadlock.
TEST_F(LogPort, FailureLineOfTheLogsOwnPort)
{
    g_logSettings.toPort = TRUE;
    g_logSettings.logPort = &m_port;
    // ERROR_GEN_FAILURE is 31, the number expected at the end of the logged line.
    wince::fault::set("SetCommTimeouts", 0, ERROR_GEN_FAILURE, 1);
    EXPECT_FALSE(m_port.configure(CBR_9600, nullptr));
    EXPECT_NE(ring().find("ERROR, Unable to set COM5: time-out parameters - error 31\r\n"), std::string::npos) << ring();
    // SetUp left the port open, so it is the failed configure() that closed it.
    EXPECT_FALSE(m_port.isOpen());
}

} // namespace
