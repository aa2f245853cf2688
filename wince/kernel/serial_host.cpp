// Host serial ports: a port "COMn:" that device.ini names in [serial] (COM3=/dev/ttyUSB0,
// or a pseudo-terminal) is the host device, opened with termios in raw mode. The host
// device is locked (flock) while open, so one open at a time across the host's processes.
// Devices without modem lines (pseudo-terminals) simply have none: DTR/RTS changes are
// ignored there and no modem-line events come. Breaks and line errors are not reported.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include <wince/debug.h>
#include <wince/device_root.h>
#include <wince/system.h>

#include "device_manager.h"
#include "serial_port.h"

namespace wince::kernel::serial {

bool setHostCustomBaud(int fd, unsigned baud);

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollMs = 50; // real milliseconds between looks at the modem lines and stop requests

speed_t standardSpeed(DWORD baud)
{
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
    }
}

bool unsupported(const char16_t* what)
{
    std::u16string line = u"SetCommState: ";
    line += what;
    line += u" is not supported on a host serial port\r\n";
    debug::append(line);
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

bool noModemLines(int error) { return error == ENOTTY || error == EINVAL; }

class HostLine : public Line {
public:
    HostLine(int fd, int wake) : m_fd(fd), m_wake(wake) {}
    ~HostLine() override
    {
        closed();
        ::close(m_fd);
        ::close(m_wake);
    }

    void start(Port* port)
    {
        m_port = port;
        m_reader = std::thread([this] { readLoop(); });
    }

    bool transmit(const BYTE* data, DWORD size, DWORD* sent, const Deadline& deadline, const std::function<bool()>& aborted) override
    {
        *sent = 0;
        while (*sent < size) {
            ssize_t n = ::write(m_fd, data + *sent, size - *sent);
            if (n > 0) {
                *sent += static_cast<DWORD>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                SetLastError(win32ErrorFromErrno(errno));
                return false;
            }
            if (aborted())
                return true;
            int wait = kPollMs;
            if (deadline) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
                if (left <= 0)
                    return true; // the write time-out: success with what went out
                wait = static_cast<int>(std::min<long long>(left, kPollMs));
            }
            pollfd out { m_fd, POLLOUT, 0 };
            ::poll(&out, 1, wait);
        }
        return true;
    }

    bool configure(const DCB& dcb) override
    {
        if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE || dcb.fOutxDsrFlow)
            return unsupported(u"DTR/DSR flow control");
        if (dcb.fRtsControl == RTS_CONTROL_TOGGLE)
            return unsupported(u"RTS_CONTROL_TOGGLE");
        termios settings {};
        if (tcgetattr(m_fd, &settings) != 0)
            return failErrno();
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        static const tcflag_t sizes[] = { CS5, CS6, CS7, CS8 };
        settings.c_cflag |= sizes[dcb.ByteSize - 5];
        switch (dcb.Parity) {
        case ODDPARITY: settings.c_cflag |= PARENB | PARODD; break;
        case EVENPARITY: settings.c_cflag |= PARENB; break;
        case MARKPARITY: settings.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case SPACEPARITY: settings.c_cflag |= PARENB | CMSPAR; break;
        default: break;
        }
        if (dcb.StopBits != ONESTOPBIT)
            settings.c_cflag |= CSTOPB; // 1.5 stop bits (5 data bits) is sent as 2
        if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
            settings.c_cflag |= CRTSCTS;
        settings.c_iflag &= ~(IXON | IXOFF);
        if (dcb.fOutX)
            settings.c_iflag |= IXON;
        if (dcb.fInX)
            settings.c_iflag |= IXOFF;
        settings.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
        settings.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        const speed_t speed = standardSpeed(dcb.BaudRate);
        if (speed != B0) {
            cfsetispeed(&settings, speed);
            cfsetospeed(&settings, speed);
        }
        if (tcsetattr(m_fd, TCSANOW, &settings) != 0)
            return failErrno();
        if (speed == B0 && !setHostCustomBaud(m_fd, dcb.BaudRate))
            return failErrno();
        return true;
    }

    void control(DWORD lines) override
    {
        int set = 0, clear = 0;
        ((lines & system::kLineDtr) ? set : clear) |= TIOCM_DTR;
        ((lines & system::kLineRts) ? set : clear) |= TIOCM_RTS;
        if ((set && ioctl(m_fd, TIOCMBIS, &set) != 0 && !noModemLines(errno))
            || (clear && ioctl(m_fd, TIOCMBIC, &clear) != 0 && !noModemLines(errno)))
            debug::append(u"wince: a host serial port refused a modem-line change\r\n");
        ioctl(m_fd, (lines & system::kLineBreak) ? TIOCSBRK : TIOCCBRK);
    }

    void purge(DWORD flags) override
    {
        if (flags & PURGE_RXCLEAR)
            tcflush(m_fd, TCIFLUSH);
        if (flags & (PURGE_TXCLEAR | PURGE_TXABORT))
            tcflush(m_fd, TCOFLUSH);
    }

    DWORD pendingOutput() override
    {
        int pending = 0;
        return ioctl(m_fd, TIOCOUTQ, &pending) == 0 && pending > 0 ? static_cast<DWORD>(pending) : 0;
    }

    void closed() override
    {
        if (!m_reader.joinable())
            return;
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(m_wake, &one, sizeof one);
        m_reader.join();
        flock(m_fd, LOCK_UN); // the device is free for the next open now
    }

private:
    static bool failErrno()
    {
        SetLastError(win32ErrorFromErrno(errno));
        return false;
    }

    void readLoop()
    {
        bool modemLines = true;
        BYTE buffer[4096];
        for (;;) {
            pollfd fds[2] = { { m_fd, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
            if (::poll(fds, 2, kPollMs) < 0 && errno != EINTR)
                return;
            if (fds[1].revents)
                return;
            if (fds[0].revents & POLLIN) {
                ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n > 0)
                    m_port->receive(buffer, static_cast<size_t>(n));
            } else if (fds[0].revents & (POLLHUP | POLLERR)) {
                // The other end is gone (a pseudo-terminal's master closed): wait for it.
                pollfd wake { m_wake, POLLIN, 0 };
                if (::poll(&wake, 1, kPollMs) > 0)
                    return;
            }
            int status = 0;
            if (modemLines && ioctl(m_fd, TIOCMGET, &status) == 0) {
                DWORD lines = ((status & TIOCM_CTS) ? MS_CTS_ON : 0) | ((status & TIOCM_DSR) ? MS_DSR_ON : 0)
                    | ((status & TIOCM_RNG) ? MS_RING_ON : 0) | ((status & TIOCM_CAR) ? MS_RLSD_ON : 0);
                m_port->modemLines(lines);
            } else {
                modemLines = false;
            }
        }
    }

    const int m_fd;
    const int m_wake;
    Port* m_port = nullptr;
    std::thread m_reader;
};

} // namespace

} // namespace wince::kernel::serial

namespace wince::kernel {

// A host port: the device.ini key is the port's name without the colon ("COM3").
std::shared_ptr<IoObject> openHostSerialPort(const std::u16string& name, DWORD access)
{
    std::string key;
    for (char16_t c : name)
        if (c != u':')
            key += static_cast<char>(c);
    const std::string path = root::setting("serial", key);
    if (path.empty()) {
        SetLastError(ERROR_DEV_NOT_EXIST);
        return nullptr;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_DEV_NOT_EXIST : win32ErrorFromErrno(errno));
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        ::close(fd);
        SetLastError(win32ErrorFromErrno(errno));
        return nullptr;
    }
    auto line = std::make_shared<serial::HostLine>(fd, wake);
    auto port = std::make_shared<serial::Port>(line);
    auto handle = port->open(access);
    if (handle)
        line->start(port.get());
    return handle;
}

} // namespace wince::kernel
