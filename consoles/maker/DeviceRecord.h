// One record of the stream device "QDX4:" as the listener gathers it from its reads: two
// little-endian 32-bit words, which may arrive in pieces. A record whose first word is 0
// is answered with {2, its second word}; every other record gets no answer.
#pragma once

#include <windows.h>

class CDeviceRecord {
public:
    enum { RECORD_BYTES = 8 };
    enum { REPLY_CODE = 2 };

    // Where the next read puts its bytes, and how many it may put there.
    BYTE* Free() { return m_bytes + m_nHave; }
    DWORD FreeBytes() const { return RECORD_BYTES - m_nHave; }
    // Counts the bytes a read put at Free(); TRUE once the record is whole. The next read
    // then starts a new record.
    BOOL Received(DWORD nBytes);
    // The reply to the whole record just received; FALSE when it gets none.
    BOOL Reply(BYTE (&reply)[RECORD_BYTES]) const;

private:
    BYTE m_bytes[RECORD_BYTES] = {};
    DWORD m_nHave = 0;
};
