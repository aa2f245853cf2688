// Text and address helpers of the simulator: the ANSI code page for what callers hand in,
// quoting for the journal; UTF-8 and UTF-16 convert with wince::toUtf8 and fromUtf8.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <kavren/KAVREN.h>
#include <wince/codepage.h>
#include <wince/ini_text.h>

namespace kavren {

// A device address as the library keeps it: byte 0 least significant.
struct Address {
    std::array<BYTE, 6> bytes {};

    // "%02X:%02X:%02X:%02X:%02X:%02X" from byte 5 to byte 0, as the consoles show it.
    std::string text() const;
    // The same form back; nullopt when it is not six hex pairs joined by colons.
    static std::optional<Address> parse(std::string_view text);
    // Reads the caller's 6 bytes; nullopt for a null pointer.
    static std::optional<Address> from(const BYTE* bytes);
    void copyTo(BYTE* out) const;
    auto operator<=>(const Address&) const = default;
};

// Text handed in by a caller in the device's ANSI code page.
std::u16string fromAnsi(std::string_view bytes);

// A caller's NUL-terminated UTF-16 text, read at most `limit` units far (no terminator
// within them: the first `limit` units).
std::u16string readText(const WCHAR* text, size_t limit = 1024);
// A caller's bytes up to the first NUL or `limit`.
std::string readBytes(const char* text, size_t limit);

// Fills a UTF-16 field of `capacity` units: the text cut to capacity - 1 and a NUL, the
// rest zeroed; `unterminated` fills the whole field with the text padded by '*' and no NUL.
void writeField(WCHAR* field, size_t capacity, std::u16string_view text, bool unterminated = false);
// The same for a byte field (the PIN).
void writeBytes(char* field, size_t capacity, std::string_view text, bool unterminated = false);

// Journal forms: quoted UTF-8 with control characters escaped, or "null".
std::string quote(std::string_view utf8Text);
std::string quoteWide(const WCHAR* text, size_t limit = 1024);
std::string hexBytes(const BYTE* bytes, size_t count);
std::string hex(unsigned long long value, int digits = 0);

// Parses a decimal or 0x-prefixed integer, with an optional sign.
std::optional<long long> parseNumber(std::string_view text);
// ASCII lower case and trimming, as the platform reads its own INI-style files.
using wince::text::lower;
using wince::text::trim;

} // namespace kavren
