// What the soak driver types, fires and feeds: texts, numbers and bytes chosen to hurt
// (empty, long, non-ASCII, at the edges of their types), all drawn from the run's seed.
#pragma once

#include <string>

#include "random_source.h"

namespace soak {

// A text of one kind: empty, long (around the sizes buffers have), non-ASCII, a dial
// string, a format string or a path.
std::string hostileText(RandomSource& random);
// What a person types into an edit holding `currentChars` characters: more text, the
// text erased first ("\b"), or only erased; sometimes ended with Enter.
std::string typedText(RandomSource& random, size_t currentChars);
// A number at an edge of a 16 or 32-bit type or of the 48 bits the library's control
// reads, a small one, or any 48-bit value.
long long hostileNumber(RandomSource& random);
// Mostly small numbers from 0 to `usual`, sometimes a hostile one.
long long usuallyBelow(RandomSource& random, long long usual);
// 1 to `maxBytes` bytes as hexadecimal text: random bytes, UTF-8 text, broken UTF-8 or
// text lines.
std::string hostileHex(RandomSource& random, size_t maxBytes);
// A device address as the consoles show it, byte 5 first: random or all ones, never all
// zero.
std::string randomAddress(RandomSource& random);

} // namespace soak
