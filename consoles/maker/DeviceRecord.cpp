// Gathering and answering the stream device's records.
#include "DeviceRecord.h"

namespace {

// Collects stream bytes into one 8-byte record and builds its reply, with words put together byte
// by byte, whatever the alignment.
DWORD WordAt(const BYTE* bytes)
{
    return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16
        | static_cast<DWORD>(bytes[3]) << 24;
}

void PutWord(BYTE* bytes, DWORD word)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(word >> (8 * i));
}

} // namespace

BOOL CDeviceRecord::Received(DWORD nBytes)
{
    m_nHave += nBytes < FreeBytes() ? nBytes : FreeBytes();
    if (m_nHave < RECORD_BYTES)
        return FALSE;
    // Only the count is reset. The bytes stay for Reply, which must therefore run before the next
    // read overwrites them.
    m_nHave = 0;
    return TRUE;
}

BOOL CDeviceRecord::Reply(BYTE (&reply)[RECORD_BYTES]) const
{
    if (WordAt(m_bytes) != 0)
        return FALSE;
    PutWord(reply, REPLY_CODE);
    PutWord(reply + 4, WordAt(m_bytes + 4));
    return TRUE;
}
