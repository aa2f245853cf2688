// A simulated GPS receiver at the far end of a simulated serial port ("COM4:"): NMEA
// sentences on demand or streamed at a rate on the platform clock, raw bytes (lines
// longer than a sentence may be, bursts), and modem-line changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <wince/system.h>

namespace serial_peers {

class GpsReceiverPeer {
public:
    // Registers the port; valid() is false when the name is taken or not "COMn:".
    explicit GpsReceiverPeer(std::u16string_view portName);
    // Stops streaming and removes the port.
    ~GpsReceiverPeer();

    GpsReceiverPeer(const GpsReceiverPeer&) = delete;
    GpsReceiverPeer& operator=(const GpsReceiverPeer&) = delete;

    bool valid() const { return m_line != nullptr; }
    wince::system::SerialPeer& line() { return *m_line; }

    // "$<body>*<checksum>\r\n", the checksum the exclusive OR of the body.
    static std::string sentence(std::string_view body);

    void send(std::string_view bytes);
    void sendSentence(std::string_view body) { send(sentence(body)); }
    // MS_CTS_ON and the other modem lines, as the port sees them.
    void setModemLines(uint32_t status);

    // Sends the lines in turn, round and round, one every `intervalMs` platform
    // milliseconds, until stopStreaming.
    void startStreaming(std::vector<std::string> lines, uint32_t intervalMs);
    void stopStreaming();
    // Lines sent by the stream so far.
    size_t streamed() const { return m_streamed.load(); }

private:
    void stream(std::vector<std::string> lines, uint32_t intervalMs);

    std::shared_ptr<wince::system::SerialPeer> m_line;
    HANDLE m_stop = nullptr;
    std::thread m_streamer;
    std::atomic<size_t> m_streamed { 0 };
};

} // namespace serial_peers
