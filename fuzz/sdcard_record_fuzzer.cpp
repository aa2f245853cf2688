// Fuzzes the SD-card watcher's reading of a device-notification record. Whatever the bytes,
// the name it sees lies within the bytes read and within cbName and holds no NUL, and the
// card test reads nothing beyond the name or the card path.
#include <sdcardfuncs.h>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The watcher reads at most this many bytes per record, into an aligned buffer.
    const size_t taken = size < SDCARD_RECORD_BYTES ? size : SDCARD_RECORD_BYTES;
    std::vector<DWORD> aligned((taken + 3) / 4 + 1);
    auto* bytes = reinterpret_cast<BYTE*>(aligned.data());
    if (taken > 0)
        std::memcpy(bytes, data, taken);

    SDCardRecord record {};
    if (!sdcard_parseRecord(bytes, static_cast<DWORD>(taken), &record)) {
        check(taken < 28);
        return 0;
    }
    check(taken >= 28);
    check(record.nameChars * sizeof(WCHAR) <= taken - 28);
    check(record.cbName >= 0 ? record.nameChars <= static_cast<size_t>(record.cbName) / sizeof(WCHAR) : record.nameChars == 0);
    for (size_t i = 0; i < record.nameChars; ++i)
        check(record.name[i] != 0);

    // The name as heap copies of exactly its length, so that a read beyond it is caught.
    std::vector<WCHAR> name(record.name, record.name + record.nameChars);
    sdcard_isCardName(name.data(), name.size(), u"\\Storage Card");
    sdcard_isCardName(name.data(), name.size(), u"Storage Card");
    sdcard_isCardName(name.data(), name.size(), u"");
    if (!name.empty()) {
        std::vector<WCHAR> path(name);
        path.push_back(0);
        check(sdcard_isCardName(name.data(), name.size(), path.data()));
    }
    return 0;
}
