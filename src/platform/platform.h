// The generator's log: levels, modules, the gate, the prefixed and plain roads, and the sink.
//
// A module writes a gated line with
//     PLAT_LOG(LEVEL_ERROR, u"%hs(): failed, error %d\n", "myFunction", error);
//     PLAT_LOG_MODULE(LEVEL_DEBUG, MODULE_PLATFORM, u"...", ...);
// which test the gate before anything is formatted, then fill a LogRecord with the call
// site's file and line and call log_write. Lines that must always appear go through
// os_debugPrintf (narrow format, no prefix, no gate). Nothing here allocates through the
// platform allocator: every buffer is fixed-size.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace tamrix {
class Comm;
}

// A level: the number the gate compares and the text the line shows.
struct LogLevel {
    int number;
    const char* text;
};
inline constexpr LogLevel LEVEL_ERROR { 1, "ERROR" };
inline constexpr LogLevel LEVEL_WARNING { 2, "WARNING" };
inline constexpr LogLevel LEVEL_INFO { 3, "INFO" };
inline constexpr LogLevel LEVEL_DEBUG { 4, "DEBUG" };
inline constexpr LogLevel LEVEL_TRACE { 7, "TRACE" };

// A module: its bit of the module mask and its text (printed without "MODULE_").
struct LogModule {
    DWORD bit;
    const char* text;
};
inline constexpr LogModule MODULE_TRAFFIC { 0x02, "MODULE_TRAFFIC" };
inline constexpr LogModule MODULE_PLATFORM { 0x20, "MODULE_PLATFORM" };
// Gates the device library's log callback, which writes its lines without a module.
inline constexpr DWORD LOG_MODULE_BIT_DEVICE_LIBRARY = 0x40;

inline constexpr DWORD LOG_MODULE_MASK_ALL = 0xFFFF;
inline constexpr int LOG_LINE_CHARS = 1280; // log_write's line buffer
inline constexpr int LOG_TEXT_CHARS = 1024; // os_debugPrintf's and log_output's buffers
inline constexpr int LOG_MEMORY_CHARS = 2048; // the memory ring

// Process-wide switches; nothing in the system changes them after load.
extern int g_logLevel; // 2 (WARNING) at load
extern DWORD g_logModuleMask; // 0xFFFF at load
// Copy of the last system error a platform wrapper stored before logging a failure.
extern DWORD g_lastError;

// One log line's origin, built on the caller's stack.
struct LogRecord {
    LogRecord(const char* file, int line, const char* level, DWORD tick);

    const char* file;
    const char* level;
    const char* module;
    int line;
    DWORD tick;
};

// Sink settings: all zero at load; nothing in the system switches the outputs on.
struct LogSettings {
    BOOL toFile;
    BOOL numberedFiles;
    BOOL narrowText;
    char logFileName[MAX_PATH];
    BOOL toConsole;
    BOOL toPort;
    tamrix::Comm* logPort;
    FILE* logFile;
    BOOL memoryWrapped;
};
extern LogSettings g_logSettings;

// The memory ring and its two pointers (newest text's terminator, next write position).
extern WCHAR g_logMemory[LOG_MEMORY_CHARS];
extern WCHAR* g_logMemoryEnd;
extern WCHAR* g_logMemoryCursor;

// The gate of a line without a module, and of a line with module bit `moduleBit`.
inline bool log_isEnabled(int level)
{
    return g_logLevel >= level && g_logModuleMask == LOG_MODULE_MASK_ALL;
}
inline bool log_isModuleEnabled(int level, DWORD moduleBit)
{
    return g_logLevel >= level && (g_logModuleMask & moduleBit) != 0;
}

// Prefixes the formatted message with the record's file, line, tick, module and level.
void log_write(LogRecord* record, const WCHAR* format, ...);
void log_vwrite(LogRecord* record, const WCHAR* format, va_list args);
// Ungated, unprefixed line from a narrow format ("%s" narrow, "%S" wide).
void os_debugPrintf(const char* format, ...);
// The sink: serialises writers, fills the memory ring and the enabled outputs.
void log_output(const WCHAR* format, ...);

// The log's process-wide state as one unit, for tests that inspect the ring.
namespace log_testing {
// The ring's text from the oldest character still held to the newest, in order.
void readMemory(WCHAR* out, int outChars);
// Empties the ring and clears memoryWrapped (the ring is otherwise never reset).
void resetMemory();
} // namespace log_testing

// Gated call-site helpers; `level` is a LogLevel, `module` a LogModule, the format wide.
#define PLAT_LOG_AT(gateNumber, level, ...)                                                \
    do {                                                                                   \
        if (log_isEnabled(gateNumber)) {                                                   \
            LogRecord plat_logRecord_(__FILE__, __LINE__, (level).text, GetTickCount());   \
            log_write(&plat_logRecord_, __VA_ARGS__);                                      \
        }                                                                                  \
    } while (0)
#define PLAT_LOG(level, ...) PLAT_LOG_AT((level).number, level, __VA_ARGS__)
#define PLAT_LOG_MODULE(level, logModule, ...)                                             \
    do {                                                                                   \
        if (log_isModuleEnabled((level).number, (logModule).bit)) {                        \
            LogRecord plat_logRecord_(__FILE__, __LINE__, (level).text, GetTickCount());   \
            plat_logRecord_.module = (logModule).text;                                     \
            log_write(&plat_logRecord_, __VA_ARGS__);                                      \
        }                                                                                  \
    } while (0)
