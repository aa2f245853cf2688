// CString.
#include <afxwin.h>

#include <algorithm>

namespace {
char16_t upper(char16_t c)
{
    // Simple upper-casing of ASCII and Latin-1; other letters compare as they are.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 32);
    return c;
}
char16_t lower(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c;
}
} // namespace

// A null text makes an empty string.
CString::CString(LPCWSTR text) : m_text(text ? text : u"") {}

// The first `length` units of text (which must hold them); empty for null or a length
// below 1.
CString::CString(LPCWSTR text, int length) : m_text(text && length > 0 ? std::u16string(text, static_cast<size_t>(length)) : std::u16string()) {}

// `repeat` copies of ch; empty for a count below 1.
CString::CString(WCHAR ch, int repeat) : m_text(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}

// A null text empties the string.
CString& CString::operator=(LPCWSTR text)
{
    m_text = text ? text : u"";
    return *this;
}

// The string becomes that one character.
CString& CString::operator=(WCHAR ch)
{
    m_text.assign(1, ch);
    return *this;
}

// GetAt: the unit at index; out of range is a program error (ASSERT), 0 where ASSERT is
// off.
WCHAR CString::GetAt(int index) const
{
    ASSERT(index >= 0 && index < GetLength());
    return index >= 0 && index < GetLength() ? m_text[static_cast<size_t>(index)] : 0;
}

// SetAt: replaces the unit at index; out of range is a program error (ASSERT), ignored
// where ASSERT is off.
void CString::SetAt(int index, WCHAR ch)
{
    ASSERT(index >= 0 && index < GetLength());
    if (index >= 0 && index < GetLength())
        m_text[static_cast<size_t>(index)] = ch;
}

// Appends the other string.
CString& CString::operator+=(const CString& other)
{
    m_text += other.m_text;
    return *this;
}

// Appends the text; null appends nothing.
CString& CString::operator+=(LPCWSTR text)
{
    if (text)
        m_text += text;
    return *this;
}

// Appends one character.
CString& CString::operator+=(WCHAR ch)
{
    m_text += ch;
    return *this;
}

// The two strings joined into a new one.
CString operator+(const CString& a, const CString& b)
{
    CString out(a);
    return out += b;
}

// The string and the text joined; a null text counts as empty.
CString operator+(const CString& a, LPCWSTR b)
{
    CString out(a);
    return out += b;
}

// The text and the string joined; a null text counts as empty.
CString operator+(LPCWSTR a, const CString& b)
{
    CString out(a);
    return out += b;
}

// The string and one character joined.
CString operator+(const CString& a, WCHAR b)
{
    CString out(a);
    return out += b;
}

// Compare: -1, 0 or 1 by UTF-16 units, a null text counting as empty.
int CString::Compare(LPCWSTR other) const
{
    int order = m_text.compare(other ? other : u"");
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// CompareNoCase: -1, 0 or 1 as Compare, with ASCII and Latin-1 letters upper-cased
// first; other letters compare as they are.
int CString::CompareNoCase(LPCWSTR other) const
{
    std::u16string_view b = other ? other : u"";
    size_t n = std::min(m_text.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = upper(m_text[i]), y = upper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return m_text.size() == b.size() ? 0 : m_text.size() < b.size() ? -1 : 1;
}

// Find: the index of the first ch at or after start; -1 when there is none or start lies
// outside the string.
int CString::Find(WCHAR ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

// Find: the index of the first sub at or after start (an empty sub is found at start);
// -1 for none, a null sub or a start past the end.
int CString::Find(LPCWSTR sub, int start) const
{
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(sub, static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

// ReverseFind: the index of the last ch, -1 when there is none.
int CString::ReverseFind(WCHAR ch) const
{
    size_t at = m_text.rfind(ch);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

// Left: the first `count` units, clamped to the string (never an error).
CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.c_str(), count);
}

// Mid: from `first` to the end; a position beyond the string gives an empty one.
CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

// Mid: `count` units from `first`, both clamped to the string (never an error).
CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.c_str() + first, count);
}

// Right: the last `count` units, clamped to the string.
CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.c_str() + (GetLength() - count), count);
}

// MakeUpper: ASCII and Latin-1 letters only; other characters stay.
CString& CString::MakeUpper()
{
    for (auto& c : m_text)
        c = upper(c);
    return *this;
}

// MakeLower: ASCII and Latin-1 letters only; other characters stay.
CString& CString::MakeLower()
{
    for (auto& c : m_text)
        c = lower(c);
    return *this;
}

// Trim: removes spaces, tabs, carriage returns and line feeds at both ends. Deviation:
// other white space (vertical tab, form feed, no-break space) stays.
CString& CString::Trim()
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    size_t begin = 0, end = m_text.size();
    while (begin < end && blank(m_text[begin]))
        ++begin;
    while (end > begin && blank(m_text[end - 1]))
        --end;
    m_text = m_text.substr(begin, end - begin);
    return *this;
}

// Replace: every `from` unit becomes `to`; the count replaced.
int CString::Replace(WCHAR from, WCHAR to)
{
    int count = 0;
    for (auto& c : m_text)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

// Replace: every occurrence of the text, left to right, without looking again at what was
// put in; the count replaced. An empty or null `from` replaces nothing, a null `to`
// removes.
int CString::Replace(LPCWSTR from, LPCWSTR to)
{
    if (!from || !*from)
        return 0;
    std::u16string_view old = from;
    std::u16string_view now = to ? to : u"";
    int count = 0;
    for (size_t at = m_text.find(old); at != std::u16string::npos; at = m_text.find(old, at + now.size())) {
        m_text.replace(at, old.size(), now);
        ++count;
    }
    return count;
}

// FormatV: the platform's wide printf rules (%s is wide); a null format or one that fails
// leaves the string empty.
void CString::FormatV(LPCWSTR format, va_list args)
{
    m_text.clear();
    if (!format)
        return;
    va_list counting;
    va_copy(counting, args);
    int length = _vscwprintf(format, counting);
    va_end(counting);
    if (length <= 0)
        return;
    std::u16string out(static_cast<size_t>(length) + 1, u'\0');
    int written = _vsnwprintf(out.data(), out.size(), format, args);
    if (written < 0)
        return;
    out.resize(static_cast<size_t>(written));
    m_text = std::move(out);
}

// Format: FormatV with the arguments.
void CString::Format(LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// AppendFormat: formats as Format does and appends the result.
void CString::AppendFormat(LPCWSTR format, ...)
{
    CString more;
    va_list args;
    va_start(args, format);
    more.FormatV(format, args);
    va_end(args);
    *this += more;
}

// GetBuffer: the string's own buffer, its length plus the terminator; valid until the
// string changes.
LPWSTR CString::GetBuffer()
{
    return m_text.data();
}

// GetBuffer: the buffer grown with zero units to minLength when the text is shorter (the
// length grows with it until ReleaseBuffer); never shortened.
LPWSTR CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

// GetBufferSetLength: the string takes exactly that length (cut, or filled with zero
// units) and hands out its buffer.
LPWSTR CString::GetBufferSetLength(int length)
{
    m_text.resize(static_cast<size_t>(std::max(length, 0)));
    return m_text.data();
}

// ReleaseBuffer: the string ends at newLength, or at its first zero unit for -1; never
// longer than the buffer.
void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        newLength = static_cast<int>(std::char_traits<char16_t>::length(m_text.c_str()));
    m_text.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}
