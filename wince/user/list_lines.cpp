// The line list of list boxes and combo boxes, and the line rules they share.
#include "list_lines.h"

#include "window_system.h"

#include <algorithm>
#include <utility>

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

int LineList::add(std::u16string text, bool sorted)
{
    size_t at = m_lines.size();
    if (sorted) {
        size_t low = 0, high = m_lines.size();
        while (low < high) {
            size_t mid = (low + high) / 2;
            if (collate(m_lines[mid].text, text) <= 0)
                low = mid + 1;
            else
                high = mid;
        }
        at = low;
    }
    auto index = static_cast<int>(at);
    insert(index, std::move(text));
    return index;
}

std::optional<int> LineList::insert(int at, std::u16string text)
{
    if (at == -1)
        at = count();
    if (at < 0 || at > count())
        return std::nullopt;
    m_lines.insert(m_lines.begin() + at, ListLine { std::move(text), 0 });
    if (m_current >= at)
        ++m_current;
    m_changed = true;
    return at;
}

std::optional<int> LineList::remove(int at)
{
    if (!has(at))
        return std::nullopt;
    m_lines.erase(m_lines.begin() + at);
    if (m_current == at)
        m_current = -1;
    else if (m_current > at)
        --m_current;
    m_top = std::min(m_top, std::max(count() - 1, 0));
    m_changed = true;
    return count();
}

void LineList::reset()
{
    if (m_lines.empty() && m_current == -1 && m_top == 0)
        return;
    m_lines.clear();
    m_current = -1;
    m_top = 0;
    m_changed = true;
}

bool LineList::setData(int at, LPARAM data)
{
    if (!has(at))
        return false;
    m_lines[static_cast<size_t>(at)].data = data; // not shown: nothing to report
    return true;
}

bool LineList::select(int at)
{
    if (at != -1 && !has(at))
        return false;
    m_changed |= m_current != at;
    m_current = at;
    return true;
}

bool LineList::setTop(int at)
{
    if (!has(at) && !(at == 0 && m_lines.empty()))
        return false;
    m_changed |= m_top != at;
    m_top = at;
    return true;
}

void LineList::scrollTo(int top)
{
    top = std::clamp(top, 0, std::max(count() - 1, 0));
    m_changed |= m_top != top;
    m_top = top;
}

int LineList::find(int start, std::u16string_view text, bool exact) const
{
    const int lines = count();
    if (lines == 0)
        return -1;
    int first = (start < 0 || start >= lines) ? 0 : start + 1;
    for (int step = 0; step < lines; ++step) {
        int i = (first + step) % lines;
        const std::u16string& candidate = m_lines[static_cast<size_t>(i)].text;
        if (exact ? equalsNoCase(candidate, text) : startsWithNoCase(candidate, text))
            return i;
    }
    return -1;
}

bool LineList::takeChange()
{
    return std::exchange(m_changed, false);
}

} // namespace wince::user
