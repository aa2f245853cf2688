// INI files: section and key scans over a window of the file, and appending writes.
#include "inifile.h"

#include "plat_stream.h"
#include "platform.h"

#include <cstring>

namespace tamrix {

namespace {

// Looks values up by scanning the open stream afresh on each request; no parsed copy is kept.
// getString drives a read: findSection leaves the stream just behind the section's header, and
// readValue goes on from that position until the key or the next '['. getInt and getBool convert
// the text that getString delivers. A write goes through setString, which creates the header if
// findSection does not find it and has writeValue append the line. The methods share the stream
// and its position, so readValue is only meaningful straight after a successful findSection.
constexpr int SECTION_WINDOW = 256;
// Also bounds a value: whatever part of a key's line lies beyond this many bytes is not seen.
constexpr int VALUE_WINDOW = 4096;
// Counts the '=' and the two line-end bytes as well as key and value.
constexpr int MAX_WRITTEN_LINE = 255;
// The longest accepted name has 249 characters; with brackets, two line ends and the terminator it
// takes 256 bytes of the 258 in createSection's buffer.
constexpr size_t MAX_CREATED_SECTION = 250;

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares exactly count bytes and does not stop at a terminator, so callers first make sure that
// both sides hold that many.
bool equalsNoCase(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

bool isLetter(char c)
{
    const char lower = lowerAscii(c);
    return lower >= 'a' && lower <= 'z';
}

// The second byte is read only after a '/', so on terminated text this never looks past the
// terminator.
bool startsComment(const char* at)
{
    return at[0] == ';' || (at[0] == '/' && at[1] == '/');
}

// Index of the first `c` in [from, end), or -1.
int findByte(const char* window, int from, int end, char c)
{
    for (int i = from; i < end; ++i) {
        if (window[i] == c)
            return i;
    }
    return -1;
}

int findDoubleSlash(const char* window, int from, int end)
{
    for (int i = from; i + 1 < end; ++i) {
        if (window[i] == '/' && window[i + 1] == '/')
            return i;
    }
    return -1;
}

// Where a comment's line ends: the next line feed, else the next carriage return.
int findLineEnd(const char* window, int from, int end)
{
    // Preferring the line feed steps over a CR LF pair as one; the carriage return serves text
    // that has no line feed left in the window.
    const int lineFeed = findByte(window, from, end, '\n');
    return lineFeed >= 0 ? lineFeed : findByte(window, from, end, '\r');
}

// Drops the blanks (spaces only) in front of index `at`, not going below `floor`.
int dropBlanksBefore(const char* window, int floor, int at)
{
    while (at > floor && window[at - 1] == ' ')
        --at;
    return at;
}

// NotHere lets readValue scan on from the next byte, while SectionEnds makes it give up on the
// key.
enum class KeyMatch { NotHere, Found, SectionEnds };

// The window holds key (compared already) at p; decides whether this is the key's line.
KeyMatch matchKeyLine(const char* window, int length, int p, int keyLength)
{
    int comment = findByte(window, p + 1, length, ';');
    if (comment < 0)
        comment = findDoubleSlash(window, p + 1, length);
    // True when only blanks separate the key from the comment sign: for "Mute  ; off" the blanks
    // are dropped and the four bytes left equal the key's length.
    const bool exact = comment >= 0 && dropBlanksBefore(window, p, comment) - p == keyLength;
    const int equals = findByte(window, p + 1, length, '=');
    if (equals >= 0 && comment >= 0 && comment < equals)
        return exact ? KeyMatch::Found : KeyMatch::SectionEnds;
    // For the key "Speed", "Speed  = 5" leaves five bytes before the '=' and matches, while
    // "SpeedMax=5" leaves eight and does not.
    if (equals >= 0)
        return (dropBlanksBefore(window, p, equals) - p == keyLength || exact) ? KeyMatch::Found : KeyMatch::NotHere;
    // With no '=' in the rest of the window, the key counts if the window ends behind it or a
    // non-letter follows.
    const bool keyEnds = p + keyLength == length || !isLetter(window[p + keyLength]);
    return (keyEnds || exact) ? KeyMatch::Found : KeyMatch::NotHere;
}

} // namespace

CIniFile::CIniFile()
    : m_path {}
    , m_stream(nullptr)
    , m_mode(MODE_READ)
{
}

CIniFile::~CIniFile()
{
    close();
}

int CIniFile::setPath(const WCHAR* path)
{
    // "%ls" converts to the ANSI code page, as the C library does on the device.
    const int count = _snprintf(m_path, MAX_PATH - 1, "%ls", path);
    m_path[MAX_PATH - 1] = '\0';
    return count;
}

BOOL CIniFile::open(const WCHAR* path, int mode)
{
    close(); // a stream still open would otherwise leak
    // The path changes only after close, whose trace still prints the old one.
    setPath(path);
    return open(mode);
}

BOOL CIniFile::open(int mode)
{
    // "w+b" empties an existing file but also permits reading, which setString needs to look for
    // sections. An unknown mode is refused before the current stream is closed.
    const char* modeText = mode == MODE_READ ? "rb" : mode == MODE_WRITE ? "w+b" : nullptr;
    if (!modeText)
        return FALSE;
    close();
    m_mode = mode;
    m_stream = os_fopen(m_path, modeText);
    if (m_stream)
        os_debugPrintf("os_fopen(): Opened file %hs in mode %hs\n", m_path, modeText);
    else
        os_debugPrintf("os_fopen(): failed to open file [%hs] in mode [%hs]\n", m_path, modeText);
    return m_stream != nullptr;
}

void CIniFile::close()
{
    if (!m_stream)
        return;
    os_fclose(m_stream);
    // Clearing the pointer makes a second close, such as the destructor's, do nothing.
    m_stream = nullptr;
    os_debugPrintf("CIniFile::close(): Closed file %hs\n", m_path);
}

BOOL CIniFile::rewind()
{
    return m_stream && os_fseek(m_stream, 0, SEEK_SET) == 0;
}

// Accepts a header wherever a '[' stands outside a comment, not just at the start of a line. On
// success the stream stands right behind the ']'; after a failure its position has no meaning.
BOOL CIniFile::findSection(const char* name)
{
    if (!m_stream || !name)
        return FALSE;
    const int length = static_cast<int>(std::strlen(name));
    if (length > MAX_SECTION_NAME)
        return FALSE; // its header could never stand whole in the window
    if (!rewind())
        return FALSE;

    char window[SECTION_WINDOW];
    // The stream runs ahead of the scan by up to a window, so the header's place in the file is
    // worked out from this offset.
    long windowOffset = 0; // file offset of window[0]
    int filled = static_cast<int>(os_fread(window, SECTION_WINDOW, m_stream));
    bool atEnd = filled < SECTION_WINDOW;
    bool inLongComment = false; // a comment line longer than the window is being passed over

    auto fillUp = [&]() {
        if (atEnd)
            return;
        // A short read is taken as the end of the file, after which the window is not refilled.
        filled += static_cast<int>(os_fread(window + filled, SECTION_WINDOW - filled, m_stream));
        atEnd = filled < SECTION_WINDOW;
    };
    // The window then starts at `from`.
    auto moveTo = [&](int from) {
        std::memmove(window, window + from, filled - from);
        windowOffset += from;
        filled -= from;
        fillUp();
    };

    int p = 0;
    for (;;) {
        while (p < filled) {
            if (inLongComment) {
                const int end = findLineEnd(window, p, filled);
                if (end < 0) {
                    p = filled;
                    break;
                }
                inLongComment = false;
                // Scanning resumes behind the line end, where a header may follow at once.
                p = end + 1;
                continue;
            }
            const char c = window[p];
            if (c == '[') {
                // The header needs the name and two brackets. If it is cut off by the window's
                // end, moving it to the front makes room for the rest.
                if (filled - p < length + 2) {
                    // Nothing more to read: the rest of the file cannot hold the header.
                    if (atEnd)
                        return FALSE;
                    moveTo(p);
                    p = 0;
                    continue;
                }
                // Testing the bracket's place keeps "GPS" from matching "[GPS2]". On a match with
                // windowOffset 255 and p 10, the seek goes to 255 + 10 + 3 + 2 = 270, the first
                // byte behind the ']'.
                if (window[p + length + 1] == ']' && equalsNoCase(window + p + 1, name, length))
                    return os_fseek(m_stream, windowOffset + p + length + 2, SEEK_SET) == 0;
                ++p;
                continue;
            }
            if (c == '/' && p + 1 == filled && !atEnd) {
                moveTo(p); // "//" may straddle the window's end
                p = 0;
                continue;
            }
            if (c == ';' || (c == '/' && p + 1 < filled && window[p + 1] == '/')) {
                const int end = findLineEnd(window, p, filled);
                if (end >= 0) {
                    p = end + 1;
                    continue;
                }
                // A comment that runs to the end of the file ends the scan.
                if (atEnd)
                    return FALSE;
                // The comment already fills the window from its first byte, so moving it again
                // would gain nothing. The window is dropped whole and the flag carries the state
                // into the next one.
                if (p == 0) {
                    inLongComment = true;
                    p = filled;
                    break;
                }
                moveTo(p);
                p = 0;
                continue;
            }
            ++p;
        }
        if (atEnd)
            return FALSE;
        if (inLongComment) {
            moveTo(filled);
            p = 0;
            continue;
        }
        // The last byte stays in front: it may be the first half of "//".
        moveTo(filled - 1);
        p = 0;
    }
}

// Reads from the current position. TRUE with an empty text means that the key is there without a
// value; FALSE means that it was not found.
BOOL CIniFile::readValue(const char* key, char* out, int size)
{
    if (!m_stream || !key || !out || size <= 0)
        return FALSE;
    const int keyLength = static_cast<int>(std::strlen(key));
    // An empty key would match anywhere, and a key as long as the window could not be scanned for
    // across refills.
    if (keyLength == 0 || keyLength >= VALUE_WINDOW)
        return FALSE;

    // The extra byte holds a terminator, which stops the look-ahead in startsComment and the later
    // strchr.
    char window[VALUE_WINDOW + 1];
    int length = static_cast<int>(os_fread(window, VALUE_WINDOW, m_stream));
    window[length] = '\0';
    bool full = length == VALUE_WINDOW;
    bool skipLine = false;
    bool comment = false;

    int p = 0;
    for (;;) {
        bool found = false;
        // The whole key must lie in the window before it is compared. With a five-letter key and
        // 4096 bytes the scan stops at p = 4092, and the last four bytes move to the front for the
        // next round.
        while (!found && p + keyLength <= length) {
            const char c = window[p];
            // Checked before the skipping below, so a '[' ends the search even within a line being
            // passed over.
            if (!comment && c == '[')
                return FALSE; // the section has ended
            if (skipLine || comment) {
                if (c == '\r' || c == '\n')
                    skipLine = comment = false;
                ++p;
                continue;
            }
            if (isLetter(c)) {
                // A line whose first letter does not begin the key is skipped to its end, so key
                // names inside other values are not matched.
                if (!equalsNoCase(window + p, key, keyLength)) {
                    skipLine = true;
                    ++p;
                    continue;
                }
                switch (matchKeyLine(window, length, p, keyLength)) {
                case KeyMatch::Found:
                    found = true;
                    continue;
                case KeyMatch::SectionEnds:
                    return FALSE;
                case KeyMatch::NotHere:
                    ++p;
                    continue;
                }
            }
            if (startsComment(window + p))
                comment = true;
            ++p;
        }
        if (found)
            break;
        // The last read came up short, so nothing is left to refill from.
        if (!full)
            return FALSE;
        // Keep the bytes not yet scanned and read on behind them.
        std::memmove(window, window + p, length - p);
        length -= p;
        length += static_cast<int>(os_fread(window + length, VALUE_WINDOW - length, m_stream));
        window[length] = '\0';
        full = length == VALUE_WINDOW;
        p = 0;
    }

    // The key's line from the front of the window, cut at a comment or its end.
    std::memmove(window, window + p, length - p);
    length -= p;
    // The key may have been found near the window's end, so the freed space is filled to bring in
    // the rest of its line.
    length += static_cast<int>(os_fread(window + length, VALUE_WINDOW - length, m_stream));
    window[length] = '\0';
    for (int i = 0; i < length; ++i) {
        // Cuts from the key onwards: "Port=COM1 ; main" becomes "Port=COM1 ", and the blank before
        // the comment stays in the value.
        if (window[i] == '\r' || window[i] == '\n' || startsComment(window + i)) {
            window[i] = '\0';
            break;
        }
    }
    const char* equals = std::strchr(window, '=');
    if (!equals) {
        out[0] = '\0';
        return TRUE;
    }
    const char* value = equals + 1;
    while (*value == ' ')
        ++value;
    os_strncpy(out, value, static_cast<size_t>(size)); // always terminated within size
    return TRUE;
}

BOOL CIniFile::getString(const char* section, const char* key, char* out, int size)
{
    if (!out || size <= 0)
        return FALSE;
    // Emptied first, so the caller has a terminated text even when the section or key is missing.
    out[0] = '\0';
    BOOL found = FALSE;
    if (m_stream && rewind() && findSection(section))
        found = readValue(key, out, size);
    out[size - 1] = '\0';
    return found;
}

BOOL CIniFile::getInt(const char* section, const char* key, int* value)
{
    char text[256];
    // On failure *value is left as it was, unlike in getBool, which then stores FALSE.
    if (!getString(section, key, text, sizeof(text)))
        return FALSE;
    *value = parseNumber(text);
    return TRUE;
}

BOOL CIniFile::getBool(const char* section, const char* key, BOOL* value)
{
    // Six bytes keep "TRUEX" distinct; with five it would be cut to "TRUE" and accepted.
    char text[6];
    const BOOL found = getString(section, key, text, sizeof(text));
    *value = isTrue(text);
    return found;
}

BOOL CIniFile::createSection(const char* name)
{
    if (!name || std::strlen(name) >= MAX_CREATED_SECTION) {
        os_debugPrintf("createSection(): Error: invalid section name %p\n", static_cast<const void*>(name));
        return FALSE;
    }
    if (!m_stream || os_fseek(m_stream, 0, SEEK_END) != 0)
        return FALSE;
    // Only in a file that already has content does the header start with a line end, which closes
    // a last line left open.
    const bool empty = os_ftell(m_stream) == 0;
    char header[MAX_CREATED_SECTION + 8];
    const int length = _snprintf(header, sizeof(header), empty ? "[%hs]\r\n" : "\r\n[%hs]\r\n", name);
    if (length <= 0 || os_fwrite(header, static_cast<size_t>(length), m_stream) != static_cast<size_t>(length)) {
        os_debugPrintf("createSection(): Error: failed to created section [%hs]\n", name);
        return FALSE;
    }
    return TRUE;
}

// Seeks to the end itself, so the position that findSection left does not matter. Nothing already
// in the file is changed.
BOOL CIniFile::writeValue(const char* key, const char* value)
{
    if (!m_stream || !key || !value || os_fseek(m_stream, 0, SEEK_END) != 0)
        return FALSE;
    const size_t keyLength = std::strlen(key);
    size_t valueLength = std::strlen(value);
    // A value that already ends its line loses that line end, and nothing else.
    if (valueLength >= 2 && value[valueLength - 2] == '\r' && value[valueLength - 1] == '\n')
        valueLength -= 2;
    else if (valueLength >= 1 && value[valueLength - 1] == '\n')
        valueLength -= 1;
    // Key "Volume" with value "75" needs 6 + 1 + 2 + 2 = 11 bytes. Key and value together may take
    // up to 252.
    const size_t lineLength = keyLength + 1 + valueLength + 2;
    if (lineLength > MAX_WRITTEN_LINE) {
        os_debugPrintf("writeValue(): Error: the line of key %hs is longer than %d bytes\n", key, MAX_WRITTEN_LINE);
        return FALSE;
    }
    char line[MAX_WRITTEN_LINE + 1];
    std::memcpy(line, key, keyLength);
    line[keyLength] = '=';
    std::memcpy(line + keyLength + 1, value, valueLength);
    std::memcpy(line + keyLength + 1 + valueLength, "\r\n", 2);
    // The line goes out without a terminator, and a short write counts as failure.
    return os_fwrite(line, lineLength, m_stream) == lineLength;
}

BOOL CIniFile::setString(const char* section, const char* key, const char* value)
{
    // Requires the write mode, in which opening has emptied the file, so the sections found here
    // were written through this stream.
    if (!m_stream || m_mode != MODE_WRITE || !rewind())
        return FALSE;
    if (!findSection(section) && !createSection(section))
        return FALSE;
    return writeValue(key, value);
}

BOOL CIniFile::setInt(const char* section, const char* key, int value)
{
    // The longest value, "-2147483648", takes 11 characters and the terminator.
    char text[16];
    _snprintf(text, sizeof(text), "%d", value);
    text[sizeof(text) - 1] = '\0';
    return setString(section, key, text);
}

// Stops at the first byte that is not a digit of the base, so "12 km" gives 12 and text without
// leading digits gives 0. "-0x1F" gives 1 * 16 + 15 = 31, negated to -31.
int CIniFile::parseNumber(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    unsigned base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    unsigned value = 0; // wraps as the device's 32-bit arithmetic does
    for (;; ++text) {
        unsigned digit;
        if (*text >= '0' && *text <= '9')
            digit = static_cast<unsigned>(*text - '0');
        else if (base == 16 && lowerAscii(*text) >= 'a' && lowerAscii(*text) <= 'f')
            digit = static_cast<unsigned>(lowerAscii(*text) - 'a' + 10);
        else
            break;
        value = value * base + digit;
    }
    // Negating in unsigned arithmetic also handles "-2147483648", whose magnitude does not fit an
    // int.
    return static_cast<int>(negative ? 0u - value : value);
}

// The length test rejects trailing blanks, so "TRUE " is FALSE, as are null and "1".
BOOL CIniFile::isTrue(const char* text)
{
    return text && std::strlen(text) == 4 && equalsNoCase(text, "TRUE", 4);
}

BOOL CIniFile::isComment(const char* text)
{
    return text && text[0] == '/' && text[1] == '/';
}

} // namespace tamrix
