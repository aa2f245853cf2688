// The simulated traffic tuner module.
#include <serial_peers/traffic_tuner.h>

#include <windows.h>

#include <algorithm>

namespace serial_peers {

namespace {

// Plays a tuner module at the far end of a simulated serial line, speaking one of two command
// protocols fixed at construction. Written bytes arrive in onWrite, may be echoed, gather in
// m_pending and are cut into commands there. A well-formed command is recorded, signalled and,
// unless answering is off, answered with frames fed back into the line; a malformed one goes to a
// separate list. m_lock guards this state, and the functions that take, answer and scan expect
// their caller to hold it.
constexpr uint8_t GNS_COMMAND_START = 0xFF;
constexpr size_t GNS_COMMAND_BYTES = 5;
constexpr uint8_t GNS_MARK = '?';
constexpr uint8_t SORREL_COMMAND_START = 0xFE;
constexpr uint8_t SORREL_COMMAND_END = 0xFF;
constexpr uint8_t SORREL_FRAME_START = 0xEE;
constexpr uint8_t SORREL_FRAME_END = 0xEF;
constexpr int BAND_CHANNELS = 206; // 87.5 to 108.0 MHz
// In tenths of a MHz: channel 0 is 875 and channel 205, the last, is 875 + 205 = 1080.
constexpr uint16_t BAND_LOW = 875;
const char HEX[] = "0123456789ABCDEF";

// The sum wraps at 256, as both the command check and the Sorrel frames expect.
uint8_t sumOf(std::span<const uint8_t> bytes)
{
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    return sum;
}

} // namespace

TrafficTunerPeer::TrafficTunerPeer(std::u16string_view portName, TunerFamily family)
    : m_family(family)
    , m_line(wince::system::createSerialPeer(portName))
{
    // Auto-reset: a wait that succeeds consumes the signal, so several commands can show up as one
    // signal and waitForCommands has to recount.
    m_commandEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_line)
        m_line->onWrite([this](std::span<const BYTE> bytes) { onWrite(bytes); });
}

TrafficTunerPeer::~TrafficTunerPeer()
{
    if (m_line) {
        // The callback captures this, so it is detached before the line is removed and the object
        // goes.
        m_line->onWrite(nullptr);
        m_line->remove();
    }
    if (m_commandEvent)
        CloseHandle(m_commandEvent);
}

void TrafficTunerPeer::setEcho(Echo echo)
{
    std::lock_guard guard(m_lock);
    m_echo = echo;
}

void TrafficTunerPeer::setAnswering(bool answering)
{
    std::lock_guard guard(m_lock);
    m_answering = answering;
}

void TrafficTunerPeer::setVersion(uint8_t major, uint8_t minor, uint8_t patch)
{
    std::lock_guard guard(m_lock);
    m_version = { major, minor, patch };
}

void TrafficTunerPeer::setParrotMode(uint8_t mode)
{
    std::lock_guard guard(m_lock);
    m_parrotMode = mode;
}

void TrafficTunerPeer::setScanError(bool failing)
{
    std::lock_guard guard(m_lock);
    m_scanError = failing;
}

void TrafficTunerPeer::addStation(const TunerStation& station)
{
    std::lock_guard guard(m_lock);
    m_stations.push_back(station);
}

std::vector<std::vector<uint8_t>> TrafficTunerPeer::commands() const
{
    std::lock_guard guard(m_lock);
    return m_commands;
}

std::vector<std::vector<uint8_t>> TrafficTunerPeer::rejected() const
{
    std::lock_guard guard(m_lock);
    return m_rejected;
}

// Compares count with the whole of m_commands, not with what arrives after the call; rejected
// commands do not count. A timeout of 0 checks once and returns.
bool TrafficTunerPeer::waitForCommands(size_t count, uint32_t timeoutMs) const
{
    const DWORD start = GetTickCount();
    for (;;) {
        {
            // The lock ends with this block: onWrite needs it to record a command, so holding it
            // during the wait below would keep the count from growing.
            std::lock_guard guard(m_lock);
            if (m_commands.size() >= count)
                return true;
        }
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 0x20, 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        // A command recorded between the count and this wait is not missed, since the event stays
        // set until a wait takes it. The loop then counts again with the time that is left.
        WaitForSingleObject(m_commandEvent, timeoutMs - elapsed);
    }
}

uint8_t TrafficTunerPeer::tunedChannel() const
{
    std::lock_guard guard(m_lock);
    return m_tuned;
}

// On the writer's thread: the echo the line gives back, then the module's answers.
void TrafficTunerPeer::onWrite(std::span<const uint8_t> bytes)
{
    std::lock_guard guard(m_lock);
    std::vector<uint8_t> echo(bytes.begin(), bytes.end());
    switch (m_echo) {
    case Echo::None:
        echo.clear();
        break;
    case Echo::Intact:
        break;
    case Echo::Corrupted:
        // Flips the lowest bit of the third byte: FF 73 0A 00 73 comes back as FF 73 0B 00 73.
        // Shorter writes are echoed intact.
        if (echo.size() > 2)
            echo[2] ^= 0x01;
        break;
    case Echo::AfterNoise:
        echo.insert(echo.begin(), { 0x11, 0x22 });
        break;
    }
    if (!echo.empty())
        m_line->feed(echo);
    // The bytes as written are parsed, whatever was done to the echo. A command may be split over
    // several writes; its first part waits here for the rest.
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    takeCommands();
}

// Under m_lock: every whole command waiting in m_pending, in order.
void TrafficTunerPeer::takeCommands()
{
    for (;;) {
        const uint8_t start = m_family == TunerFamily::Gns ? GNS_COMMAND_START : SORREL_COMMAND_START;
        // Anything ahead of the start byte is dropped. With no start byte at all, find gives the
        // end and the whole buffer is cleared.
        const auto first = std::find(m_pending.begin(), m_pending.end(), start);
        m_pending.erase(m_pending.begin(), first);
        if (m_pending.empty())
            return;
        std::vector<uint8_t> command;
        if (m_family == TunerFamily::Gns) {
            if (m_pending.size() < GNS_COMMAND_BYTES)
                return;
            command.assign(m_pending.begin(), m_pending.begin() + GNS_COMMAND_BYTES);
            m_pending.erase(m_pending.begin(), m_pending.begin() + GNS_COMMAND_BYTES);
            // The fifth byte must repeat the second, the command letter: FF 73 0A 00 73 passes, FF
            // 73 0A 00 74 is rejected.
            if (command[4] != command[1]) {
                m_rejected.push_back(command);
                continue;
            }
        } else {
            // The first FF after the start byte ends the command, so an argument cannot hold that
            // value.
            const auto end = std::find(m_pending.begin() + 1, m_pending.end(), SORREL_COMMAND_END);
            if (end == m_pending.end())
                return;
            command.assign(m_pending.begin(), end + 1);
            m_pending.erase(m_pending.begin(), end + 1);
            // FE, code and arguments, two checksum digits, FF.
            const size_t payload = command.size() >= 5 ? command.size() - 4 : 0;
            // The sum covers code and arguments. FE 04 0A 30 45 FF has six bytes, so payload is 2
            // and the sum 0x0E, which matches the digits "0E".
            const uint8_t sum = sumOf(std::span(command).subspan(1, payload));
            // The zero test comes first: a command under five bytes has no room for both digits,
            // and they must not be read.
            if (payload == 0 || command[1 + payload] != HEX[sum >> 4] || command[2 + payload] != HEX[sum & 0x0F]) {
                m_rejected.push_back(command);
                continue;
            }
        }
        // Recorded and signalled before the answering test, so a silent module still shows what it
        // was sent.
        m_commands.push_back(command);
        SetEvent(m_commandEvent);
        if (!m_answering)
            continue;
        if (m_family == TunerFamily::Gns)
            answerGns(command);
        else
            answerSorrel(command);
    }
}

// Each answer is an eight-byte body with the command letter in its third byte. A letter without a
// case stays recorded but gets no answer.
void TrafficTunerPeer::answerGns(const std::vector<uint8_t>& command)
{
    const uint8_t what = command[1];
    const uint8_t argument = command[2];
    switch (what) {
    case 'V':
        reply(std::array<uint8_t, 8> { 0, 0, 'V', 1, 0, 0, 0, 0 });
        break;
    case 's':
        m_tuned = argument;
        reply(std::array<uint8_t, 8> { 0, 0, 's', argument, 0, 0, 0, 0 });
        break;
    case 'l': {
        // With no station on the tuned channel the level is reported as 0.
        const TunerStation* station = stationAt(m_tuned);
        reply(std::array<uint8_t, 8> { 0, 0, 'l', 0, 0, station ? station->level : uint8_t(0), m_tuned, 0 });
        break;
    }
    case 'Y':
        scan(argument, false);
        break;
    default:
        break;
    }
}

void TrafficTunerPeer::answerSorrel(const std::vector<uint8_t>& command)
{
    const uint8_t code = command[1];
    // Five bytes are not arguments: start, code, two digits and end. takeCommands lets through
    // nothing shorter than that, so the subtraction cannot wrap; a five-byte command gives an
    // empty span.
    const std::span<const uint8_t> arguments = std::span(command).subspan(2, command.size() - 5);
    const uint8_t argument = arguments.empty() ? 0 : arguments[0];
    switch (code) {
    case 1:
        reply(std::array<uint8_t, 1> { 1 });
        break;
    case 2:
        reply(std::array<uint8_t, 4> { 2, m_version[0], m_version[1], m_version[2] });
        break;
    case 3:
        // The failure report ends in 2, where scan ends its reports in 0 or 1. The tuned channel
        // stays as it was.
        if (m_scanError)
            reply(std::array<uint8_t, 4> { 3, argument, 0, 2 });
        else
            scan(argument, true);
        break;
    case 4:
        m_tuned = argument;
        reply(std::array<uint8_t, 2> { 4, argument });
        break;
    case 5: {
        const TunerStation* station = stationAt(m_tuned);
        reply(std::array<uint8_t, 4> { 5, m_tuned, station ? station->level : uint8_t(0), 1 });
        break;
    }
    case 12:
        // Without an argument this is a query; with one the mode is set first. The answer carries
        // the mode now in force in both cases.
        if (!arguments.empty())
            m_parrotMode = argument;
        reply(std::array<uint8_t, 2> { 12, m_parrotMode });
        break;
    default:
        break;
    }
}

// Under m_lock: one channel report per channel passed, up to the next station.
void TrafficTunerPeer::scan(uint8_t from, bool sorrel)
{
    // Starts one past from and wraps at the band's end: from 205 the first channel is (205 + 1) %
    // 206 = 0. Step 206 comes back to from itself, so a station there is found last. If none is
    // found, 206 reports go out and m_tuned keeps its value.
    for (int step = 1; step <= BAND_CHANNELS; ++step) {
        const uint8_t channel = static_cast<uint8_t>((from + step) % BAND_CHANNELS);
        const bool found = stationAt(channel) != nullptr;
        if (sorrel)
            reply(std::array<uint8_t, 4> { 3, channel, 0, uint8_t(found ? 1 : 0) });
        else
            reply(std::array<uint8_t, 8> { 0, 0, 'f', channel, uint8_t(found ? 1 : 0), 0, 0, 0 });
        if (found) {
            m_tuned = channel;
            return;
        }
    }
}

// The first station added wins when two share a frequency. The pointer leads into m_stations,
// where addStation may move the elements, so use it only while m_lock is held.
const TunerStation* TrafficTunerPeer::stationAt(uint8_t channel) const
{
    for (const TunerStation& station : m_stations) {
        // Channel 136 matches a station stored as 875 + 136 = 1011, that is 101.1 MHz.
        if (station.frequency == BAND_LOW + channel)
            return &station;
    }
    return nullptr;
}

// Takes no lock itself, because the answering code already holds m_lock; sendReply is the entry
// that takes it.
void TrafficTunerPeer::reply(std::span<const uint8_t> bytes)
{
    const std::vector<uint8_t> frame = m_family == TunerFamily::Gns ? gnsFrame(bytes) : sorrelFrame(bytes);
    m_line->feed(frame);
}

void TrafficTunerPeer::sendReply(std::span<const uint8_t> bytes)
{
    std::lock_guard guard(m_lock);
    reply(bytes);
}

void TrafficTunerPeer::sendGroup(const RdsGroup& group)
{
    std::lock_guard guard(m_lock);
    // The Gns frame carries the group's bytes as they are, the Sorrel frame carries them as hex
    // digits.
    m_line->feed(m_family == TunerFamily::Gns ? gnsFrame(group) : sorrelGroupFrame(group));
}

void TrafficTunerPeer::sendStationGroups(uint16_t frequency)
{
    TunerStation station;
    {
        // The station is copied out and the lock released, since sendGroup below takes m_lock
        // itself and the pointer is not good without it.
        std::lock_guard guard(m_lock);
        const TunerStation* found = stationAt(static_cast<uint8_t>(frequency - BAND_LOW));
        if (!found)
            return;
        station = *found;
    }
    // Cut or padded to eight characters, so that each of the four segments has two: "ABC" goes out
    // as "AB", "C " and two pairs of spaces.
    std::string name = station.name.substr(0, 8);
    name.resize(8, ' ');
    for (int segment = 0; segment < 4; ++segment)
        sendGroup(nameGroup(station.pi, segment, name[2 * segment], name[2 * segment + 1]));
    if (station.tmc)
        sendGroup(tmcGroup(station.pi));
}

void TrafficTunerPeer::sendRaw(std::span<const uint8_t> bytes)
{
    std::lock_guard guard(m_lock);
    m_line->feed(bytes);
}

std::vector<uint8_t> TrafficTunerPeer::gnsFrame(std::span<const uint8_t> eightBytes)
{
    std::vector<uint8_t> frame { GNS_MARK };
    // The body is brought to eight bytes: a short one is filled with zeros, a long one cut. With
    // both marks the frame has ten bytes.
    for (size_t i = 0; i < 8; ++i)
        frame.push_back(i < eightBytes.size() ? eightBytes[i] : 0);
    frame.push_back(GNS_MARK);
    return frame;
}

std::vector<uint8_t> TrafficTunerPeer::sorrelFrame(std::span<const uint8_t> payload)
{
    std::vector<uint8_t> frame { SORREL_FRAME_START };
    frame.insert(frame.end(), payload.begin(), payload.end());
    // Taken over the raw payload, without the start byte: 04 0A sums to 0x0E and becomes EE 04 0A
    // 30 45 EF.
    const uint8_t sum = sumOf(payload);
    frame.push_back(static_cast<uint8_t>(HEX[sum >> 4]));
    frame.push_back(static_cast<uint8_t>(HEX[sum & 0x0F]));
    frame.push_back(SORREL_FRAME_END);
    return frame;
}

std::vector<uint8_t> TrafficTunerPeer::sorrelGroupFrame(const RdsGroup& group)
{
    std::vector<uint8_t> digits;
    for (uint8_t b : group) {
        // High digit first: 0x5A becomes '5', 'A'. The checksum that sorrelFrame adds is therefore
        // over the characters, not over the group's own bytes.
        digits.push_back(static_cast<uint8_t>(HEX[b >> 4]));
        digits.push_back(static_cast<uint8_t>(HEX[b & 0x0F]));
    }
    return sorrelFrame(digits);
}

// Carries two characters of the station name; segment, masked to 0 to 3, tells which pair.
// versionB sets bit 0x08 in the third byte and changes the two bytes of block C.
RdsGroup TrafficTunerPeer::nameGroup(uint16_t pi, int segment, char first, char second, bool versionB)
{
    const uint8_t high = static_cast<uint8_t>(pi >> 8);
    const uint8_t low = static_cast<uint8_t>(pi & 0xFF);
    // Block C: alternative frequencies in 0A, the PI again in 0B.
    return RdsGroup { high, low, uint8_t(versionB ? 0x08 : 0x00), uint8_t(segment & 3), versionB ? high : uint8_t(0xE0),
        versionB ? low : uint8_t(0x01), static_cast<uint8_t>(first), static_cast<uint8_t>(second) };
}

RdsGroup TrafficTunerPeer::tmcGroup(uint16_t pi)
{
    // The PI goes first, high byte before low. The upper four bits of the third byte are the group
    // type, here 8 in version A.
    return RdsGroup { static_cast<uint8_t>(pi >> 8), static_cast<uint8_t>(pi & 0xFF), 0x80, 0x00, 0x12, 0x34, 0x56, 0x78 };
}

RdsGroup TrafficTunerPeer::tmcApplicationGroup(uint16_t pi)
{
    // Type 3 in version A, by the same reading of the third byte as in tmcGroup.
    return RdsGroup { static_cast<uint8_t>(pi >> 8), static_cast<uint8_t>(pi & 0xFF), 0x30, 0x10, 0x00, 0x00, 0xCD, 0x46 };
}

} // namespace serial_peers
