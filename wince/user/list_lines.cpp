// The line rules shared by list boxes and combo boxes.
#include "list_lines.h"

namespace wince::user {

int collate(std::u16string_view a, std::u16string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t ua = upperCase(a[i]), ub = upperCase(b[i]);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    int ordinal = a.compare(b);
    return ordinal < 0 ? -1 : ordinal > 0 ? 1 : 0;
}

size_t sortedPosition(const std::vector<ListLine>& lines, std::u16string_view text)
{
    size_t low = 0, high = lines.size();
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (collate(lines[mid].text, text) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

int findLine(const std::vector<ListLine>& lines, int start, std::u16string_view text, bool exact)
{
    const int count = static_cast<int>(lines.size());
    if (count == 0)
        return -1;
    int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int step = 0; step < count; ++step) {
        int i = (first + step) % count;
        const std::u16string& line = lines[static_cast<size_t>(i)].text;
        if (exact ? equalsNoCase(line, text) : startsWithNoCase(line, text))
            return i;
    }
    return -1;
}

} // namespace wince::user
