// The text the serial-port page shows for the blocks its reader receives: UTF-8 up to a
// block's first NUL, as lines of at most 255 UTF-16 units. A sequence that a block cuts
// off at its end is held back and joins the next block, so that no character is broken
// between two reads.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CReceivedText {
public:
    // The units a line of the page's list shows (its display buffer holds a terminator too).
    static constexpr size_t kLineUnits = 255;

    // The lines one received block gives, in order. An empty block gives one empty line;
    // a block whose bytes are all held back gives none.
    std::vector<std::u16string> Take(const BYTE* data, size_t size);

private:
    std::string m_held; // the start of a sequence the last block cut off
};
