/*
 * Draws texts, numbers, hexadecimal bytes and addresses meant to strain a program's input
 * handling. Everything random comes from the RandomSource passed in, so the number and order of
 * draws are part of the result: adding or moving one changes all that follows for the same seed.
 * hostileText() is the base that typedText() and hostileHex() build on.
 */
#include "hostile_input.h"

#include <climits>
#include <cstdio>
#include <vector>

namespace soak {

namespace {

const std::vector<std::string> kNonAscii = {
    "宋体蓝牙电话",
    "Ærøskøbing Fähre",
    "📞☎️👍🏽",
    "مرحبا بالعالم",
    "שלום עולם",
    "e\xCC\x81\xCC\x81\xCC\x81 combined",
    "\xE2\x80\x8B\xEF\xBB\xBF\xEF\xBF\xBD",
    "Ω≈ç√∫˜µ≤≥÷",
    "𝔘𝔫𝔦𝔠𝔬𝔡𝔢",
};

const std::vector<std::string> kPlain = {
    "%s%n%d%x%ls%hs",
    "\\..\\..\\Windows\\KAVREN.dll",
    "COM1:",
    "a|b|c|d|e",
    "\"quoted\" and \\backslash\\",
    " ",
};

// Lengths around the buffers the consoles use: texts of 49/50, names of 63/64, dial
// strings of 254/255, paths of 259/260, and far beyond.
const std::vector<size_t> kLongLengths = { 49, 50, 63, 64, 65, 254, 255, 256, 259, 260, 261, 1000, 4000 };

// Repeats `piece` and cuts it to `length` bytes. `piece` must not be empty, or the loop never
// ends; callers append a blank or a line end where it could be.
std::string repeated(const std::string& piece, size_t length)
{
    std::string text;
    while (text.size() < length)
        text += piece;
    // The trimming below does not ask whether the last sequence is complete, so a whole non-ASCII
    // character at the end goes too. The result can be up to four bytes short of `length`, or
    // empty: a two-byte letter cut to 1 or 2 bytes leaves nothing.
    text.resize(length);
    // A cut may split a UTF-8 sequence: drop a broken tail.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
        text.pop_back();
    return text;
}

std::string digits(RandomSource& random, size_t length)
{
    static const char kDial[] = "0123456789*#+";
    std::string text;
    // sizeof counts the terminating zero, which must not be drawn.
    for (size_t i = 0; i < length; ++i)
        text += kDial[random.below(sizeof kDial - 1)];
    return text;
}

} // namespace

std::string hostileText(RandomSource& random)
{
    switch (random.below(7)) {
    case 0:
        return {};
    case 1: {
        size_t length = random.pick(kLongLengths);
        if (random.chance(50)) {
            std::string alphabet;
            for (char c = 'A'; c <= 'Z'; ++c)
                alphabet += c;
            return repeated(alphabet, length);
        }
        return repeated(random.pick(kNonAscii) + " ", length);
    }
    // Two cases of the seven, so plain non-ASCII text comes up twice as often as the other kinds.
    case 2:
    case 3:
        return random.pick(kNonAscii);
    case 4:
        return digits(random, random.chance(80) ? 1 + random.below(20) : random.pick(kLongLengths));
    case 5:
        return random.pick(kPlain);
    default: {
        // One draw after the other, so that the seed gives the same text everywhere.
        std::string text = random.pick(kNonAscii);
        text += digits(random, random.below(5));
        return text + random.pick(kPlain);
    }
    }
}

std::string typedText(RandomSource& random, size_t currentChars)
{
    std::string text;
    switch (random.below(4)) {
    case 0: // erase everything
        // One backspace more than there are characters, so the last one meets an empty edit. With
        // 0 characters it is still one.
        text.assign(currentChars + 1, '\b');
        break;
    case 1: // erase, then type
        text.assign(currentChars + 1, '\b');
        text += hostileText(random);
        break;
    case 2: // a short run of keys
        text = digits(random, 1 + random.below(12));
        break;
    default:
        text = hostileText(random);
        break;
    }
    if (random.chance(10))
        text += '\r';
    return text;
}

long long hostileNumber(RandomSource& random)
{
    static const std::vector<long long> kEdges = { 0,     1,     -1,    2,       255,     256,     32767,        32768,
                                                   65535, 65536, INT_MAX, INT_MIN, UINT_MAX, 0x80000000LL, -32768, -2,
                                                   0x7FFFFFFFFFFFLL, -0x7FFFFFFFFFFFLL };
    if (random.chance(75))
        return random.pick(kEdges);
    // The library's control reads numbers of up to 48 bits.
    return static_cast<long long>(random.next() & 0xFFFFFFFFFFFFull) - 0x800000000000LL;
}

long long usuallyBelow(RandomSource& random, long long usual)
{
    if (random.chance(80))
        return random.between(0, usual);
    // May be negative or far above `usual`, so a caller must not use the result as an index
    // unchecked.
    return hostileNumber(random);
}

std::string hostileHex(RandomSource& random, size_t maxBytes)
{
    std::string bytes;
    size_t length = 1 + random.below(maxBytes);
    switch (random.below(4)) {
    case 0:
        for (size_t i = 0; i < length; ++i)
            bytes += static_cast<char>(random.below(256));
        break;
    case 1:
        // The line end also keeps the piece from being empty, since hostileText() may return
        // nothing.
        bytes = repeated(hostileText(random) + "\r\n", length);
        break;
    case 2: { // broken UTF-8: lone lead bytes, stray continuations, encoded surrogates
        static const std::vector<std::string> kBroken = { "\xC3", "\x80", "\xFF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                                          "\xE2\x82" };
        while (bytes.size() < length)
            bytes += random.chance(50) ? random.pick(kBroken) : std::string("ok");
        break;
    }
    default:
        bytes = repeated(random.pick(kNonAscii), length);
        break;
    }
    // repeated() can trim a short text away entirely; one zero byte keeps the result from being
    // empty.
    if (bytes.empty())
        bytes.push_back(0);
    std::string hex;
    char two[3];
    // Unsigned, because a negative char would be widened with leading F digits: 80 would print as
    // FFFFFF80 and be cut to FF.
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02X", c);
        hex += two;
    }
    return hex;
}

std::string randomAddress(RandomSource& random)
{
    unsigned char bytes[6];
    // Drawn once for the whole address, so it is all ones or random throughout.
    bool ones = random.chance(20);
    for (auto& b : bytes)
        b = ones ? 0xFF : static_cast<unsigned char>(random.below(256));
    // Never all zero: that is the address of no device, which a program must not make up.
    if (!ones && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 && bytes[4] == 0 && bytes[5] == 0)
        bytes[5] = 1;
    // Six pairs and five colons are 17 characters, and the terminator makes 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
        bytes[5]);
    return text;
}

} // namespace soak
