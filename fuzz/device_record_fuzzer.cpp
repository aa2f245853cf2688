// Fuzzes the stream-device listener's gathering of "QDX4:" records. The input is a run of
// reads, each a length byte and up to that many bytes, cut to what the record still needs
// as a read of that size would be. Whatever the pieces, every 8 bytes of the stream make
// one record, no read writes beyond the record, and only records whose first word is 0 get
// a reply, {2, w}.
#include <DeviceRecord.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

DWORD word(const std::vector<BYTE>& bytes, size_t at)
{
    return static_cast<DWORD>(bytes[at]) | static_cast<DWORD>(bytes[at + 1]) << 8
        | static_cast<DWORD>(bytes[at + 2]) << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDeviceRecord record;
    std::vector<BYTE> stream;
    std::vector<std::vector<BYTE>> replies;
    size_t at = 0;
    while (at < size) {
        DWORD free = record.FreeBytes();
        check(free >= 1 && free <= CDeviceRecord::RECORD_BYTES);
        DWORD wanted = data[at++];
        DWORD n = wanted < free ? wanted : free;
        if (n > size - at)
            n = static_cast<DWORD>(size - at);
        // A read of `n` bytes into the record's free room, through a buffer of exactly that
        // room so that a write beyond it is caught.
        std::vector<BYTE> room(free);
        std::memcpy(room.data(), data + at, n);
        std::memcpy(record.Free(), room.data(), n);
        stream.insert(stream.end(), data + at, data + at + n);
        at += n;
        if (!record.Received(n))
            continue;
        check(stream.size() % CDeviceRecord::RECORD_BYTES == 0);
        BYTE reply[CDeviceRecord::RECORD_BYTES];
        if (record.Reply(reply))
            replies.emplace_back(reply, reply + CDeviceRecord::RECORD_BYTES);
    }
    // The same stream cut into whole records.
    std::vector<std::vector<BYTE>> expected;
    for (size_t first = 0; first + CDeviceRecord::RECORD_BYTES <= stream.size(); first += CDeviceRecord::RECORD_BYTES) {
        if (word(stream, first) != 0)
            continue;
        std::vector<BYTE> reply(CDeviceRecord::RECORD_BYTES);
        reply[0] = CDeviceRecord::REPLY_CODE;
        std::memcpy(reply.data() + 4, stream.data() + first + 4, 4);
        expected.push_back(reply);
    }
    check(replies == expected);
    return 0;
}
