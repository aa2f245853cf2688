// The line list of list boxes and combo boxes, and the line rules they share.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wince::user {

// One line of a list box or combo box.
struct ListLine {
    std::u16string text;
    LPARAM data = 0;
};

// The one collation of sorted lists: upper-cased (simple Unicode upper-casing) texts
// compare first, unit by unit; equal ones then compare by their plain UTF-16 units.
int collate(std::u16string_view a, std::u16string_view b);

// The lines with their item data, the selected line (-1: none) and the first line shown,
// which stays within the lines. A refused index changes nothing (the control answers
// its own LB_ERR or CB_ERR); every change is remembered until the control takes it, so
// that the control reports to the display only what changed.
class LineList {
public:
    const std::vector<ListLine>& all() const { return m_lines; }
    int count() const { return static_cast<int>(m_lines.size()); }
    bool has(int index) const { return index >= 0 && index < count(); }
    const ListLine& line(int index) const { return m_lines[static_cast<size_t>(index)]; }
    int current() const { return m_current; }
    int top() const { return m_top; }

    // A sorted list puts the line after the lines that sort before or equal to it, an
    // unsorted one at the end; its index.
    int add(std::u16string text, bool sorted);
    // The line stays where it is put, sorted list or not; -1 appends, past the end is
    // refused. The selection moves with its line.
    std::optional<int> insert(int at, std::u16string text);
    // The count left. A deleted selected line leaves no selection; the top line stays
    // within the lines.
    std::optional<int> remove(int at);
    void reset();
    // False for an index that names no line.
    bool setData(int at, LPARAM data);
    // -1 removes the selection; false for an index that names no line.
    bool select(int at);
    // A line, or 0 in an empty list; false otherwise.
    bool setTop(int at);
    // A scroll bar: kept within the lines.
    void scrollTo(int top);

    // FindString / FindStringExact: the search begins after `start` (-1 or out of range:
    // at the top) and wraps around once; case-insensitive prefix or whole-text match.
    int find(int start, std::u16string_view text, bool exact) const;

    // Whether anything changed since the last call.
    bool takeChange();

private:
    std::vector<ListLine> m_lines;
    int m_current = -1;
    int m_top = 0;
    bool m_changed = false;
};

} // namespace wince::user
