// Fuzzes the GPS receive thread's sentence assembly with whatever the receiver sends:
// sentences end at a line feed or at 256 characters, the count never passes the buffer,
// and every block is handed on or freed (no consumer window here: freed).
#include "fuzz_device_root.h"

#include <serialthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_device::root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_gpsSentenceCount = 0;
    for (size_t i = 0; i < size; ++i) {
        GPSMsgProcessChar(static_cast<char>(data[i]));
        check(g_gpsSentenceCount < GPS_SENTENCE_CHARS);
        if (data[i] == '\n')
            check(g_gpsSentenceCount == 0);
    }
    return 0;
}
