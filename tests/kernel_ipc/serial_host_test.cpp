// Host serial ports named in device.ini, exercised over a pseudo-terminal: the master
// side plays the real peer.
#include <windows.h>

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

#include <wince/wait_testing.h>

#include "ipc_device.h"
#include "wait_until.h"

namespace {

class HostSerial : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[128] = {};
        ASSERT_EQ(openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        ipc_test::writeDeviceIni(std::string("[serial]\nCOM7=") + name + "\nCOM9=/nonexistent/tty\n");
        m_port = open();
        ASSERT_NE(m_port, INVALID_HANDLE_VALUE) << GetLastError();
    }
    void TearDown() override
    {
        if (m_port != INVALID_HANDLE_VALUE)
            CloseHandle(m_port);
        ::close(m_master);
        ::close(m_slave);
        ipc_test::writeDeviceIni();
    }
    static HANDLE open() { return CreateFileW(u"COM7:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr); }

    // What the program wrote, as the peer reads it (up to `size` bytes within 5 s).
    std::string peerRead(size_t size)
    {
        std::string got;
        waitUntil([&] {
            pollfd in { m_master, POLLIN, 0 };
            while (got.size() < size && ::poll(&in, 1, 0) > 0) {
                char buffer[256];
                ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                got.append(buffer, static_cast<size_t>(n));
            }
            return got.size() >= size;
        }, 5000);
        return got;
    }
    void peerWrite(const std::string& text) { ASSERT_EQ(::write(m_master, text.data(), text.size()), static_cast<ssize_t>(text.size())); }

    int m_master = -1;
    int m_slave = -1;
    HANDLE m_port = INVALID_HANDLE_VALUE;
};

TEST_F(HostSerial, OpensExclusivelyAndNamesMustBeConfigured)
{
    EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileW(u"COM8:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    EXPECT_EQ(CreateFileW(u"COM9:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    CloseHandle(m_port);
    m_port = open();
    EXPECT_NE(m_port, INVALID_HANDLE_VALUE);
}

TEST_F(HostSerial, SettingsIncludingARateWithoutATermiosConstant)
{
    DCB dcb;
    ASSERT_TRUE(GetCommState(m_port, &dcb));
    for (DWORD baud : { 115200u, 131072u, 4800u }) {
        dcb.BaudRate = baud;
        EXPECT_TRUE(SetCommState(m_port, &dcb)) << baud << " error " << GetLastError();
    }
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    EXPECT_FALSE(SetCommState(m_port, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(HostSerial, BytesBothWaysAndEvents)
{
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(m_port, "ping", 4, &put, nullptr));
    EXPECT_EQ(put, 4u);
    EXPECT_EQ(peerRead(4), "ping");

    ASSERT_TRUE(SetCommMask(m_port, EV_RXCHAR));
    peerWrite("pong");
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(m_port, &events, nullptr));
    EXPECT_EQ(events, EV_RXCHAR);
    COMMTIMEOUTS t { 100, 0, 2000, 0, 0 };
    ASSERT_TRUE(SetCommTimeouts(m_port, &t));
    std::string got;
    for (int i = 0; i < 10 && got.size() < 4; ++i) {
        char buffer[16];
        DWORD n = 0;
        ASSERT_TRUE(ReadFile(m_port, buffer, 4 - static_cast<DWORD>(got.size()), &n, nullptr));
        got.append(buffer, n);
    }
    EXPECT_EQ(got, "pong");
}

TEST_F(HostSerial, BlockedReadEndsWhenTheHandleCloses)
{
    COMMTIMEOUTS blocking {};
    ASSERT_TRUE(SetCommTimeouts(m_port, &blocking));
    std::atomic<bool> done { false };
    BOOL ok = TRUE;
    DWORD error = 0;
    const HANDLE port = m_port;
    std::thread reader([&] {
        char buffer[8];
        DWORD n = 0;
        ok = ReadFile(port, buffer, 8, &n, nullptr);
        error = GetLastError();
        done = true;
    });
    EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(port, 1, 10000));
    EXPECT_FALSE(done);
    m_port = INVALID_HANDLE_VALUE;
    CloseHandle(port);
    reader.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The device is free again at once.
    m_port = open();
    EXPECT_NE(m_port, INVALID_HANDLE_VALUE);
}

} // namespace
