// XML character coding over a buffered file: bytes are read and written in blocks, so
// the engine's per-character callbacks cost no system call.
#include "xmlstream.h"

#include "txml.h"

#include <cstdint>
#include <cstring>
#include <new>

using tamrix::XmlStream;

BOOL g_utf8Unavailable = FALSE;

void XmlStream::prepareForReading()
{
    cursor = buffer;
    end = buffer;
    pendingSurrogate = -1;
}

void XmlStream::prepareForWriting()
{
    cursor = buffer;
    end = buffer + XML_STREAM_WRITE_THRESHOLD;
    pendingSurrogate = -1;
}

// A byte still unread (half a UTF-16 unit at a block boundary) moves to the front and
// the block is read after it, so no byte is lost in the middle of a file.
int xmlFillStream(XmlStream* stream)
{
    const DWORD left = stream->cursor < stream->end ? (DWORD)(stream->end - stream->cursor) : 0;
    if (left)
        memmove(stream->buffer, stream->cursor, left);
    const DWORD read = stream->file.Read(stream->buffer + left, tamrix::XML_STREAM_BUFFER - left);
    if (read == 0)
        return -1;
    stream->cursor = stream->buffer;
    stream->end = stream->buffer + left + read;
    return 0;
}

DWORD xmlFlushStream(XmlStream* stream)
{
    const DWORD pending = (DWORD)(stream->cursor - stream->buffer);
    stream->cursor = stream->buffer;
    return pending ? stream->file.Write(stream->buffer, pending) : 0;
}

namespace {

inline int readByte(XmlStream* stream)
{
    if (stream->cursor >= stream->end && xmlFillStream(stream) < 0)
        return -1;
    return *stream->cursor++;
}

// One UTF-16 unit in the state's byte order; -1 at the end (an odd last byte is dropped).
inline int readUnit(XmlStream* stream, int state)
{
    if (stream->end - stream->cursor < 2 && (xmlFillStream(stream) < 0 || stream->end - stream->cursor < 2))
        return -1;
    const int first = stream->cursor[0];
    const int second = stream->cursor[1];
    stream->cursor += 2;
    return state == TXML_ENCODING_UTF16BE ? (first << 8 | second) : (second << 8 | first);
}

inline int codingError(int* state)
{
    *state = TXML_ENCODING_ERROR;
    return -1;
}

int decodeUtf16(XmlStream* stream, int* state)
{
    const int unit = readUnit(stream, *state);
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit; // a character, or -1 at the end
    const int partner = readUnit(stream, *state);
    if (partner < 0xD800 || partner > 0xDFFF)
        return codingError(state);
    const bool unitHigh = unit <= 0xDBFF;
    const bool partnerHigh = partner <= 0xDBFF;
    // One high and one low surrogate, in either order; two of a kind is no character.
    if (unitHigh == partnerHigh)
        return codingError(state);
    const int high = unitHigh ? unit : partner;
    const int low = unitHigh ? partner : unit;
    return (((high & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
}

} // namespace

int xmlGetChar(void* context, int* state)
{
    XmlStream* stream = static_cast<XmlStream*>(context);
    for (;;) {
        if (*state == TXML_ENCODING_UTF16BE || *state == TXML_ENCODING_UTF16LE)
            return decodeUtf16(stream, state);
        if (*state != TXML_ENCODING_UTF8)
            return -1; // a coding error stays an error

        const int lead = readByte(stream);
        if (lead < 0x80)
            return lead; // ASCII, or -1 at the end
        if (lead == 0xFE || lead == 0xFF) {
            // A UTF-16 byte-order mark switches the state; the mark itself is not returned.
            const int second = readByte(stream);
            if (lead == 0xFE && second == 0xFF)
                *state = TXML_ENCODING_UTF16BE;
            else if (lead == 0xFF && second == 0xFE)
                *state = TXML_ENCODING_UTF16LE;
            else
                return codingError(state);
            continue;
        }
        int more;
        int value;
        int smallest;
        if ((lead & 0xE0) == 0xC0) {
            more = 1;
            value = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2;
            value = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3;
            value = lead & 0x07;
            smallest = 0x10000;
        } else {
            return codingError(state); // stray continuation byte, or 0xF8 to 0xFD
        }
        while (more--) {
            const int next = readByte(stream);
            if (next < 0 || (next & 0xC0) != 0x80)
                return codingError(state);
            value = (value << 6) | (next & 0x3F);
        }
        if (value < smallest || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return codingError(state);
        return value;
    }
}

namespace {

// Flushes a buffer that has reached its threshold: false when the file layer wrote short.
inline bool makeRoom(XmlStream* stream)
{
    if (stream->cursor < stream->end)
        return true;
    const DWORD pending = (DWORD)(stream->cursor - stream->buffer);
    return xmlFlushStream(stream) == pending;
}

// Encodes one character at the cursor, which the threshold leaves room for.
inline void encode(XmlStream* stream, int c)
{
    BYTE* out = stream->cursor;
    if (c < 0x80) {
        *out++ = (BYTE)c;
    } else if (c < 0x800) {
        *out++ = (BYTE)(0xC0 | (c >> 6));
        *out++ = (BYTE)(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        const int payload = c <= 0xDBFF ? (c & 0x3FF) << 10 : (c & 0x3FF);
        if (stream->pendingSurrogate < 0) {
            stream->pendingSurrogate = payload;
            return;
        }
        const int v = (stream->pendingSurrogate | payload) + 0x10000;
        stream->pendingSurrogate = -1;
        *out++ = (BYTE)(0xF0 | ((v >> 18) & 0x7));
        *out++ = (BYTE)(0x80 | ((v >> 12) & 0x3F));
        *out++ = (BYTE)(0x80 | ((v >> 6) & 0x3F));
        *out++ = (BYTE)(0x80 | (v & 0x3F));
    } else if (c > 0xFFFF) {
        *out++ = (BYTE)(0xF0 | ((c >> 18) & 0x7));
        *out++ = (BYTE)(0x80 | ((c >> 12) & 0x3F));
        *out++ = (BYTE)(0x80 | ((c >> 6) & 0x3F));
        *out++ = (BYTE)(0x80 | (c & 0x3F));
    } else {
        *out++ = (BYTE)(0xE0 | ((c >> 12) & 0xF));
        *out++ = (BYTE)(0x80 | ((c >> 6) & 0x3F));
        *out++ = (BYTE)(0x80 | (c & 0x3F));
    }
    stream->cursor = out;
}

} // namespace

int xmlPutChar(int c, void* context)
{
    XmlStream* stream = static_cast<XmlStream*>(context);
    if (!makeRoom(stream))
        return -1;
    encode(stream, c);
    return 0;
}

int xmlPutUnits(const WCHAR* units, int count, void* context)
{
    XmlStream* stream = static_cast<XmlStream*>(context);
    const WCHAR* p = units;
    const WCHAR* const last = units + count;
    while (p < last) {
        if (!makeRoom(stream))
            return -1;
        // ASCII up to the threshold goes byte for byte: below the threshold before each
        // unit, just as xmlPutChar would find it, so no flush falls elsewhere.
        BYTE* out = stream->cursor;
        const long room = (long)(stream->end - out);
        const WCHAR* const asciiEnd = p + (last - p < room ? last - p : room);
        // Four units at a time while all four are ASCII.
        while (asciiEnd - p >= 4) {
            uint64_t four;
            memcpy(&four, p, sizeof(four));
            if (four & 0xFF80FF80FF80FF80ull)
                break;
            out[0] = (BYTE)p[0];
            out[1] = (BYTE)p[1];
            out[2] = (BYTE)p[2];
            out[3] = (BYTE)p[3];
            out += 4;
            p += 4;
        }
        while (p < asciiEnd && *p < 0x80)
            *out++ = (BYTE)*p++;
        stream->cursor = out;
        if (p < asciiEnd)
            encode(stream, *p++);
    }
    return 0;
}

BOOL convertToUtf8(char** narrow, const WCHAR* text)
{
    if (!text)
        text = u"";
    int bytes = 0;
    if (!g_utf8Unavailable) {
        bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        if (bytes == 0)
            g_utf8Unavailable = TRUE;
    }
    const UINT codePage = g_utf8Unavailable ? CP_ACP : CP_UTF8;
    if (g_utf8Unavailable)
        bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    *narrow = new (std::nothrow) char[bytes > 0 ? bytes : 1];
    if (!*narrow)
        return FALSE;
    if (bytes <= 0 || WideCharToMultiByte(codePage, 0, text, -1, *narrow, bytes, nullptr, nullptr) == 0)
        (*narrow)[0] = 0;
    return TRUE;
}

void freeConvertedText(char** narrow)
{
    if (!*narrow)
        return;
    delete[] *narrow;
    *narrow = nullptr;
}
