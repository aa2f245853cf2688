// The traffic trace log.
#include "traffictrace.h"

#include "trafficinternal.h"

#include <cstring>

// Builds one trace line in the caller's buffer and writes it out in one piece. debug_begin opens
// the line, debug_field and debug_data append to it, and debug_end closes, writes and flushes it,
// so the calls must come in that order on one buffer. That buffer is what carries the line from
// call to call; the mutex is held just for the file write.
std::atomic<BYTE> g_trafficTraceEnabled { 0 };
tamrix::COSFile g_trafficTraceFile;
SALMutex g_trafficTraceMutex;

namespace {

constexpr const char LINE_END[] = ")\r\n";
// What appends may fill: the line end and the terminator stay free.
constexpr size_t APPEND_LIMIT = TRAFFIC_TRACE_LINE_BYTES - sizeof(LINE_END);

bool tracing()
{
    return g_trafficTraceEnabled.load(std::memory_order_relaxed) != 0;
}

} // namespace

void debug_appendv(char* line, const char* format, va_list args)
{
    if (!tracing())
        return;
    const size_t used = std::strlen(line);
    if (used >= APPEND_LIMIT)
        return;
    const size_t room = APPEND_LIMIT - used;
    const int written = _vsnprintf(line + used, room, format, args);
    // A result that is negative or fills the room means the text was cut. _vsnprintf then leaves
    // no terminator, so it is put at APPEND_LIMIT, 4096 - 4 = 4092.
    line[written < 0 || static_cast<size_t>(written) >= room ? APPEND_LIMIT : used + written] = 0;
}

void debug_append(char* line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    debug_appendv(line, format, args);
    va_end(args);
}

void debug_begin(char* line, const char* tag)
{
    if (!tracing())
        return;
    debug_append(line, "(%hs", tag);
    debug_field(line, "timestamp", "%u", GetTickCount());
}

void debug_field(char* line, const char* name, const char* format, ...)
{
    if (!tracing())
        return;
    debug_append(line, " :%hs ", name);
    va_list args;
    va_start(args, format);
    debug_appendv(line, format, args);
    va_end(args);
}

void debug_data(char* line, const BYTE* bytes, DWORD count)
{
    if (!tracing())
        return;
    static const char digits[] = "0123456789ABCDEF";
    debug_field(line, "count", "%u", count);
    debug_append(line, " :%hs \"", "data");
    size_t used = std::strlen(line);
    // A byte takes two characters, so the loop ends while a whole pair still fits; bytes 1A F0
    // give 1AF0.
    for (DWORD i = 0; i < count && used + 2 <= APPEND_LIMIT; ++i) {
        line[used++] = digits[bytes[i] >> 4];
        line[used++] = digits[bytes[i] & 0x0F];
    }
    line[used] = 0;
    debug_append(line, "\"");
}

void debug_end(char* line)
{
    if (!tracing())
        return;
    std::strcat(line, LINE_END);
    const DWORD length = static_cast<DWORD>(std::strlen(line));
    DWORD written = 0;
    DWORD error = 0;
    {
        SALMutexLock lock(&g_trafficTraceMutex);
        written = g_trafficTraceFile.Write(line, length);
        // Read before the flush, which can change the last error.
        if (written == 0)
            error = GetLastError();
        FlushFileBuffers(g_trafficTraceFile.handle());
    }
    if (written == 0)
        PLAT_LOG(LEVEL_ERROR, u"%hs(): Write failed, error %d\n", "tamrix::debug_end", static_cast<int>(error));
    else
        TRAFFIC_TRACE(u"%hs(): %hs", "tamrix::debug_end", line);
}
