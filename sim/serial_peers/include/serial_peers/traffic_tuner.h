// A simulated traffic tuner module at the far end of a simulated serial port ("COM5:").
//
// It takes the commands the framework writes and answers them as the module does:
//   GNS family:    commands FF, command, two argument bytes, command ('V' version,
//                  'Y' scan from a channel, 's' set a channel, 'l' level request);
//                  replies and RDS groups as '?', eight bytes, '?'.
//   Sorrel family: commands FE, code, arguments, two hexadecimal checksum digits, FF
//                  (1 reset, 2 version, 3 scan, 4 set, 5 level, 12 parrot mode);
//                  replies as EE, the binary reply, checksum digits, EF, and RDS groups
//                  as EE, sixteen hexadecimal digits, checksum digits, EF.
// A scan reports every channel it passes (kind 0) up to the next station (kind 1); a
// scan that finds none goes once round the band back to its start. On a half-duplex
// line the module hears its own transmission first: the echo (intact, missing,
// corrupted or after noise) comes back before any reply. RDS groups go out when a test
// asks, one burst at a time. Replies are fed on the writer's thread, before its write
// returns, so a test can follow one command at a time.
//
// Channels are frequency - 875 (100 kHz units: 875 is 87.5 MHz). Reply bytes 0xEE,
// 0xEF, 0xFE and 0xFF are the line's frame and echo marks; levels stay below them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <wince/system.h>

namespace serial_peers {

enum class TunerFamily { Gns, Sorrel };

// What comes back of each write on a half-duplex line.
enum class Echo {
    None, // full duplex, or a line that lost it
    Intact,
    Corrupted, // the third byte changed
    AfterNoise, // two noise bytes, then the intact echo
};

struct TunerStation {
    uint16_t frequency; // 100 kHz units
    uint16_t pi;
    std::string name; // up to eight characters, blank-padded on the air
    bool tmc = false; // also broadcasts group 8A
    uint8_t level = 40;
};

using RdsGroup = std::array<uint8_t, 8>;

class TrafficTunerPeer {
public:
    // Registers the port; valid() is false when the name is taken or not "COMn:".
    TrafficTunerPeer(std::u16string_view portName, TunerFamily family);
    // Removes the port. Stop every thread that writes to it first.
    ~TrafficTunerPeer();

    TrafficTunerPeer(const TrafficTunerPeer&) = delete;
    TrafficTunerPeer& operator=(const TrafficTunerPeer&) = delete;

    bool valid() const { return m_line != nullptr; }
    wince::system::SerialPeer& line() { return *m_line; }

    void setEcho(Echo echo);
    // A silent module hears commands and answers none.
    void setAnswering(bool answering);
    // The Sorrel version reply's three bytes (the GNS reply carries none).
    void setVersion(uint8_t major, uint8_t minor, uint8_t patch);
    // The Sorrel parrot-mode state the module reports; a parrot command with an
    // argument sets it.
    void setParrotMode(uint8_t mode);
    // Sorrel scans answer with kind 2 (error) at once.
    void setScanError(bool failing);
    void addStation(const TunerStation& station);

    // Every whole command received, as written; and writes that were no command (a
    // Sorrel checksum that does not match, a GNS command whose closing byte differs).
    std::vector<std::vector<uint8_t>> commands() const;
    std::vector<std::vector<uint8_t>> rejected() const;
    // True once `count` commands arrived in all (platform milliseconds).
    bool waitForCommands(size_t count, uint32_t timeoutMs) const;
    uint8_t tunedChannel() const;

    // Frames out, now: a command reply (GNS: the eight bytes; Sorrel: the binary reply),
    // an RDS group, or the groups that carry a station's PI, name and TMC presence.
    void sendReply(std::span<const uint8_t> reply);
    void sendGroup(const RdsGroup& group);
    // Segments 0 to 3 of group 0A in order, then 8A when the station has TMC.
    void sendStationGroups(uint16_t frequency);
    void sendRaw(std::span<const uint8_t> bytes);

    // The module's framing, for tests that build streams themselves.
    static std::vector<uint8_t> gnsFrame(std::span<const uint8_t> eightBytes);
    static std::vector<uint8_t> sorrelFrame(std::span<const uint8_t> payload);
    static std::vector<uint8_t> sorrelGroupFrame(const RdsGroup& group);
    // Groups: 0A (0B with versionB) carrying name segment `segment`; 8A; 3A with the TMC
    // application identifier 0xCD46.
    static RdsGroup nameGroup(uint16_t pi, int segment, char first, char second, bool versionB = false);
    static RdsGroup tmcGroup(uint16_t pi);
    static RdsGroup tmcApplicationGroup(uint16_t pi);

private:
    void onWrite(std::span<const uint8_t> bytes);
    void takeCommands();
    void answerGns(const std::vector<uint8_t>& command);
    void answerSorrel(const std::vector<uint8_t>& command);
    void reply(std::span<const uint8_t> reply);
    void scan(uint8_t from, bool sorrel);
    const TunerStation* stationAt(uint8_t channel) const;
    void signalCommand();

    const TunerFamily m_family;
    std::shared_ptr<wince::system::SerialPeer> m_line;
    HANDLE m_commandEvent = nullptr; // set at each command that arrives

    mutable std::mutex m_lock;
    Echo m_echo = Echo::None;
    bool m_answering = true;
    std::array<uint8_t, 3> m_version { 0x10, 0x02, 0x03 };
    uint8_t m_parrotMode = 0;
    bool m_scanError = false;
    std::vector<TunerStation> m_stations;
    std::vector<uint8_t> m_pending; // bytes of a command not complete yet
    std::vector<std::vector<uint8_t>> m_commands;
    std::vector<std::vector<uint8_t>> m_rejected;
    uint8_t m_tuned = 0;
};

} // namespace serial_peers
