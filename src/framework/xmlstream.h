// XML character coding: a buffered file that the XML engine reads code points from
// (UTF-8, or UTF-16 of either byte order after a byte-order mark) and writes UTF-8 to.
#pragma once

#include <windows.h>

#include "plat_file.h"

namespace tamrix {

inline constexpr int XML_STREAM_BUFFER = 8192;
// Writing flushes at this fill, so a character of up to four bytes always fits after
// the test.
inline constexpr int XML_STREAM_WRITE_THRESHOLD = XML_STREAM_BUFFER - 4;

struct XmlStream {
    COSFile file;
    int pendingSurrogate; // writing: payload of a surrogate waiting for its partner, or -1
    BYTE* cursor; // next byte to read, or next free byte when writing
    BYTE* end; // reading: one past the last valid byte; writing: the flush threshold
    BYTE buffer[XML_STREAM_BUFFER];

    // Cursor and end at the start of the buffer, so that the first read fills it.
    void prepareForReading();
    // Cursor at the start, end at the threshold, no pending surrogate.
    void prepareForWriting();
};

} // namespace tamrix

// Character source of txmlLoadData over an XmlStream: the next code point, or -1 at the
// end of the file, on a read error, or on a coding error (which also sets the state to
// TXML_ENCODING_ERROR). Overlong forms, encoded surrogates, unpaired surrogates and
// values above 0x10FFFF are coding errors.
int xmlGetChar(void* stream, int* encodingState);
// Character sink of txmlWriteTree: encodes UTF-16 units as UTF-8 into the buffer;
// 0, or -1 when flushing the full buffer failed or wrote short.
int xmlPutChar(int c, void* stream);
// Run sink of txmlWriteTreeRuns: the units one after another as xmlPutChar takes them
// (same bytes, same flushes); 0, or -1 at the first flush that failed.
int xmlPutUnits(const WCHAR* units, int count, void* stream);
// Refills the buffer from the file: 0, or -1 when nothing was read.
int xmlFillStream(tamrix::XmlStream* stream);
// Writes the buffered bytes and rewinds the cursor; the count the file layer reports,
// which the caller compares with the bytes that were waiting.
DWORD xmlFlushStream(tamrix::XmlStream* stream);

// Set once a UTF-8 conversion has failed; later conversions use the ANSI code page.
extern BOOL g_utf8Unavailable;
// A narrow copy of text (allocated with new[], freed with freeConvertedText), in UTF-8
// while that works, else in the ANSI code page. FALSE only when memory ran out.
BOOL convertToUtf8(char** narrow, const WCHAR* text);
void freeConvertedText(char** narrow);
