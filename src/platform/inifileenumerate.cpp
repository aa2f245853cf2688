// INI enumeration: one walk over the whole file, sections by name and keys by a small
// state machine.
#include "inifileenumerate.h"

#include "plat_stream.h"

#include <algorithm>
#include <cstring>

namespace tamrix {

namespace {

int findByte(const char* window, int from, int end, char c)
{
    for (int i = from; i < end; ++i) {
        if (window[i] == c)
            return i;
    }
    return -1;
}

int findLineEnd(const char* window, int from, int end)
{
    const int lineFeed = findByte(window, from, end, '\n');
    return lineFeed >= 0 ? lineFeed : findByte(window, from, end, '\r');
}

bool startsComment(const char* at)
{
    return at[0] == ';' || (at[0] == '/' && at[1] == '/');
}

// Carriage return, line feed, tab, NUL and the other bytes below 0x80 that do not print.
bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

CIniFileEnumerate::CIniFileEnumerate()
    : m_window {}
    , m_position(-1)
    , m_length(0)
    , m_section {}
    , m_moveAsked(false)
{
}

BOOL CIniFileEnumerate::open(const WCHAR* path)
{
    if (!CIniFile::open(path, MODE_READ))
        return FALSE;
    std::memset(m_window, 0, sizeof(m_window));
    m_length = 0;
    m_moveAsked = false;
    rewind();
    m_position = WINDOW;
    return TRUE;
}

void CIniFileEnumerate::moveWindow(int from)
{
    from = std::clamp(from, 0, m_length);
    std::memmove(m_window, m_window + from, m_length - from);
    m_length -= from;
    if (m_stream)
        m_length += static_cast<int>(os_fread(m_window + m_length, WINDOW - m_length, m_stream));
    m_window[m_length] = '\0';
}

bool CIniFileEnumerate::next()
{
    if (!m_moveAsked && m_position + 1 < m_length) {
        ++m_position;
        return true;
    }
    if (!m_moveAsked && m_length < WINDOW)
        return false; // the end of the file
    // The byte handled last goes to the front (when there is one); the walk goes on behind it.
    const int from = std::clamp(m_position, 0, m_length);
    const bool keepsHandledByte = from < m_length;
    moveWindow(from);
    m_moveAsked = false;
    m_position = keepsHandledByte ? 1 : 0;
    return m_position < m_length;
}

bool CIniFileEnumerate::skipToLineEnd()
{
    for (;;) {
        const int end = findLineEnd(m_window, std::max(m_position, 0), m_length);
        if (end >= 0) {
            m_position = end;
            return true;
        }
        if (m_length < WINDOW)
            return false;
        // A comment line longer than the window: its bytes are dropped as they pass.
        moveWindow(m_position > 0 ? m_position : m_length);
        m_position = 0;
    }
}

BOOL CIniFileEnumerate::enumerate(SectionHandler handler)
{
    if (!m_stream || !handler || !rewind())
        return TRUE;
    m_length = static_cast<int>(os_fread(m_window, WINDOW, m_stream));
    m_window[m_length] = '\0';
    m_position = -1;
    m_moveAsked = false;

    while (next()) {
        const char c = m_window[m_position];
        if (c == '[') {
            int close = findByte(m_window, m_position + 1, m_length, ']');
            bool tooLong = false;
            while (close < 0) {
                if (m_length < WINDOW)
                    return TRUE;
                if (m_position == 0) {
                    tooLong = true; // a header longer than the window is passed over
                    break;
                }
                moveWindow(m_position);
                m_position = 0;
                close = findByte(m_window, 1, m_length, ']');
            }
            if (tooLong)
                continue;
            m_window[close] = '\0';
            os_strncpy(m_section, m_window + m_position + 1, sizeof(m_section));
            // The byte behind "]" counts as handled: a header ends its line.
            m_position = close + 1;
            if (!handler(this, m_section))
                return TRUE;
            continue;
        }
        if (startsComment(m_window + m_position) && !skipToLineEnd())
            return TRUE;
    }
    return TRUE;
}

BOOL CIniFileEnumerate::enumerateKeys(const char* section, KeyHandler handler)
{
    enum class State { Idle, Key, AfterEquals, Value, Comment };
    State state = State::Idle;
    char key[MAX_KEY + 1];
    int keyLength = 0;
    int valueStart = 0;
    auto deliver = [&](const char* value) {
        key[keyLength] = '\0';
        if (handler)
            handler(this, section, key, value);
    };

    for (;;) {
        if (state != State::Comment && m_position >= 0 && m_position < m_length && m_window[m_position] == '[') {
            // The next section's header: the section walk finds it from one byte before.
            --m_position;
            m_moveAsked = false;
            return TRUE;
        }
        if (!next()) {
            if (state == State::Key)
                deliver("");
            else if (state == State::Value)
                deliver(m_window + valueStart);
            return TRUE;
        }
        const auto c = static_cast<unsigned char>(m_window[m_position]);
        if (state == State::Comment) {
            if (c == '\r' || c == '\n')
                state = State::Idle;
            continue;
        }
        if (isControl(c)) {
            if (state == State::Key) {
                deliver("");
            } else if (state == State::AfterEquals) {
                if (c != '\t')
                    deliver("");
            } else if (state == State::Value) {
                m_window[m_position] = '\0';
                deliver(m_window + valueStart);
            }
            state = State::Idle;
            continue;
        }
        switch (state) {
        case State::Idle:
            if (startsComment(m_window + m_position)) {
                state = State::Comment;
                break;
            }
            if (c >= 0x80 || c == ' ')
                break;
            keyLength = 0;
            state = State::Key;
            [[fallthrough]];
        case State::Key:
            if (c == '=' || c >= 0x80) {
                state = State::AfterEquals;
                break;
            }
            if (keyLength < MAX_KEY)
                key[keyLength++] = static_cast<char>(c);
            break;
        case State::AfterEquals:
            if (c == '=' || c >= 0x80)
                break;
            // The value starts here: it is moved to the window's front at the next step.
            m_moveAsked = true;
            valueStart = 0;
            state = State::Value;
            break;
        case State::Value:
            if (startsComment(m_window + m_position)) {
                m_window[m_position] = '\0';
                deliver(m_window + valueStart);
                state = State::Comment;
            } else if (m_position == WINDOW - 1) {
                // A value longer than the window is cut there; the rest of its line is passed over.
                deliver(m_window + valueStart);
                state = State::Comment;
            }
            break;
        case State::Comment:
            break;
        }
    }
}

} // namespace tamrix
