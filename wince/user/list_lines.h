// The line rules shared by list boxes and combo boxes.
#pragma once

#include "control_states.h"

namespace wince::user {

// The one collation of sorted lists: upper-cased (simple Unicode upper-casing) texts
// compare first, unit by unit; equal ones then compare by their plain UTF-16 units.
int collate(std::u16string_view a, std::u16string_view b);

// Where AddString puts a line in a sorted list: after the lines that sort before or
// equal to it.
size_t sortedPosition(const std::vector<ListLine>& lines, std::u16string_view text);

// FindString / FindStringExact: the search begins after `start` (-1 or out of range:
// at the top) and wraps around once; case-insensitive prefix or whole-text match.
int findLine(const std::vector<ListLine>& lines, int start, std::u16string_view text, bool exact);

} // namespace wince::user
