// The simulated GPS receiver.
#include <serial_peers/gps_receiver.h>

#include <windows.h>

#include <cstdio>

namespace serial_peers {

// Feeds text into a simulated serial line, either at once through send or over and over from a
// background thread. That thread cycles through its own copy of the lines until the manual-reset
// event m_stop is set. The destructor ends the thread before it removes the line and closes the
// event, because the thread uses both.
GpsReceiverPeer::GpsReceiverPeer(std::u16string_view portName)
    : m_line(wince::system::createSerialPeer(portName))
{
    m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

GpsReceiverPeer::~GpsReceiverPeer()
{
    stopStreaming();
    if (m_line)
        m_line->remove();
    if (m_stop)
        CloseHandle(m_stop);
}

std::string GpsReceiverPeer::sentence(std::string_view body)
{
    // XOR over the body alone, without "$" and "*": "AB" gives 0x41 ^ 0x42 = 0x03, so the result
    // is "$AB*03\r\n".
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char suffix[8];
    std::snprintf(suffix, sizeof(suffix), "*%02X\r\n", sum);
    return "$" + std::string(body) + suffix;
}

void GpsReceiverPeer::send(std::string_view bytes)
{
    m_line->feed(std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
}

void GpsReceiverPeer::setModemLines(uint32_t status)
{
    m_line->setModemLines(status);
}

void GpsReceiverPeer::startStreaming(std::vector<std::string> lines, uint32_t intervalMs)
{
    stopStreaming();
    // Must follow the stop above, which may leave the event set; a new thread would then end at
    // its first wait.
    ResetEvent(m_stop);
    m_streamer = std::thread([this, lines = std::move(lines), intervalMs]() mutable { stream(std::move(lines), intervalMs); });
}

void GpsReceiverPeer::stopStreaming()
{
    if (!m_streamer.joinable())
        return;
    SetEvent(m_stop);
    m_streamer.join();
}

// The interval runs on the platform clock: a stop ends the wait at once.
void GpsReceiverPeer::stream(std::vector<std::string> lines, uint32_t intervalMs)
{
    if (lines.empty())
        return;
    for (size_t next = 0; WaitForSingleObject(m_stop, intervalMs) == WAIT_TIMEOUT; next = (next + 1) % lines.size()) {
        send(lines[next]);
        ++m_streamed;
    }
}

} // namespace serial_peers
