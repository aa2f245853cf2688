// The log declared in platform.h: gate switches, prefixed lines, plain lines and the sink
// with its memory ring.
#include "platform.h"

#include "plat_serial.h"

#include <salmutex.h>

#include <wince/cstream.h>

#include <cstring>

int g_logLevel = 2;
DWORD g_logModuleMask = LOG_MODULE_MASK_ALL;
DWORD g_lastError = 0;
LogSettings g_logSettings {};
WCHAR g_logMemory[LOG_MEMORY_CHARS] {};
WCHAR* g_logMemoryEnd = g_logMemory;
WCHAR* g_logMemoryCursor = g_logMemory;

namespace {

// Created at the first line (also when two threads write it together), destroyed at exit.
SALMutex& sinkLock()
{
    static SALMutex lock;
    return lock;
}

const char* fileNameOf(const char* path)
{
    // The device's sources are backslash-separated; this host's compiler gives '/'.
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/')
            name = p + 1;
    }
    return name;
}

FILE* openLogStream(const char* name, const char* mode)
{
    return fopen(name, mode); // a CE path in the ANSI code page
}

// The device opens "wbc" (commit on flush); C streams here have no commit flag, and every
// line is flushed to the host file all the same.
constexpr const char* LOG_FILE_MODE = "wb";

bool logFileExists(const char* name)
{
    FILE* probe = openLogStream(name, "rt");
    if (!probe)
        return false;
    fclose(probe);
    return true;
}

// Opens the configured (or numbered) log file and writes the byte-order mark; a failure
// ends in g_lastError and in the toFile switch. False when the line must not be written at
// all (a numbered name too long for its digits).
bool startLogFile()
{
    LogSettings& settings = g_logSettings;
    if (settings.numberedFiles) {
        if (logFileExists(settings.logFileName)) {
            size_t length = std::strlen(settings.logFileName);
            if (length >= 255) {
                // No room for the digits: this line is dropped everywhere, later ones are
                // written without the file.
                settings.toFile = FALSE;
                return false;
            }
            char base[MAX_PATH];
            char extension[8] = "";
            std::memcpy(base, settings.logFileName, length + 1);
            if (char* dot = std::strrchr(base, '.')) {
                std::strncpy(extension, dot, 4); // the dot and at most three characters
                extension[4] = '\0';
                *dot = '\0';
            }
            bool found = false;
            char candidate[MAX_PATH]; // at most 254 characters and two digits
            for (int number = 0; number < 100 && !found; ++number) {
                _snprintf(candidate, sizeof(candidate), "%s%02d%s", base, number, extension);
                candidate[sizeof(candidate) - 1] = '\0';
                found = !logFileExists(candidate);
            }
            if (!found) {
                settings.toFile = FALSE;
                return true;
            }
            std::memcpy(settings.logFileName, candidate, std::strlen(candidate) + 1);
        }
        settings.logFile = openLogStream(settings.logFileName, LOG_FILE_MODE);
        if (!settings.logFile) {
            g_lastError = GetLastError();
            settings.toFile = FALSE;
            return true;
        }
    } else {
        settings.logFile = openLogStream(settings.logFileName, LOG_FILE_MODE);
        if (!settings.logFile) {
            g_lastError = GetLastError(); // toFile stays set: the next line tries again
            return true;
        }
    }
    if (!settings.narrowText) {
        static const BYTE bom[2] = { 0xFF, 0xFE };
        if (fwrite(bom, 1, sizeof(bom), settings.logFile) != sizeof(bom))
            g_lastError = GetLastError();
        fflush(settings.logFile);
    }
    return true;
}

void appendToMemory(const WCHAR* text)
{
    WCHAR* const last = &g_logMemory[LOG_MEMORY_CHARS - 1];
    for (const WCHAR* c = text; *c; ++c) {
        *g_logMemoryCursor++ = *c;
        if (g_logMemoryCursor == last) {
            *last = 0;
            g_logMemoryEnd = g_logMemoryCursor = g_logMemory;
            g_logSettings.memoryWrapped = TRUE;
        }
    }
    if (g_logMemoryCursor != g_logMemoryEnd) {
        *g_logMemoryCursor = 0;
        g_logMemoryEnd = g_logMemoryCursor;
    }
}

} // namespace

LogRecord::LogRecord(const char* file_, int line_, const char* level_, DWORD tick_)
    : file(file_)
    , level(level_)
    , module(nullptr)
    , line(line_)
    , tick(tick_)
{
}

void log_write(LogRecord* record, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    log_vwrite(record, format, args);
    va_end(args);
}

void log_vwrite(LogRecord* record, const WCHAR* format, va_list args)
{
    constexpr int maxLength = LOG_LINE_CHARS - 2; // room for the line feed and terminator
    if (record->module && std::strncmp(record->module, "MODULE_", 7) == 0)
        record->module += 7;
    const char* name = fileNameOf(record->file);

    WCHAR line[LOG_LINE_CHARS];
    int prefix = record->module
        ? _snwprintf(line, maxLength, u"%hs(%d):, %u, %hs-%hs, ", name, record->line, record->tick, record->module, record->level)
        : _snwprintf(line, maxLength, u"%hs(%d):, %u, %hs, ", name, record->line, record->tick, record->level);
    int length = maxLength;
    if (prefix >= 0 && prefix < maxLength) {
        int message = _vsnwprintf(line + prefix, maxLength - prefix, format, args);
        if (message >= 0)
            length = prefix + message;
    }
    if (length == 0 || line[length - 1] != u'\n')
        line[length++] = u'\n';
    line[length] = 0;
    log_output(u"%ls", line);
}

void os_debugPrintf(const char* format, ...)
{
    constexpr int maxLength = LOG_TEXT_CHARS - 1;
    // Widen the format byte by byte; narrow "%s" arguments stay narrow ("%hs") and "%S"
    // arguments are wide ("%ls").
    WCHAR wide[LOG_TEXT_CHARS];
    int n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(format);
    while (*p && n < maxLength) {
        unsigned char c = *p++;
        wide[n++] = c;
        if (c != '%')
            continue;
        while (*p && n < maxLength && std::strchr("0123456789*. -+#", *p))
            wide[n++] = *p++;
        if (!*p || n >= maxLength)
            break;
        c = *p++;
        if (c == 'S' || c == 's') {
            wide[n++] = c == 'S' ? u'l' : u'h';
            if (n >= maxLength)
                break;
            wide[n++] = u's';
        } else {
            wide[n++] = c;
        }
    }
    wide[n] = 0;

    WCHAR text[LOG_TEXT_CHARS];
    va_list args;
    va_start(args, format);
    _vsnwprintf(text, maxLength, wide, args);
    va_end(args);
    text[maxLength] = 0;
    log_output(u"%ls", text);
}

void log_output(const WCHAR* format, ...)
{
    constexpr int maxLength = LOG_TEXT_CHARS - 1;
    SALMutexLock guard(&sinkLock());
    LogSettings& settings = g_logSettings;
    if (settings.toFile && !settings.logFile && !startLogFile())
        return;

    WCHAR message[LOG_TEXT_CHARS];
    va_list args;
    va_start(args, format);
    _vsnwprintf(message, maxLength, format, args);
    va_end(args);
    message[maxLength] = 0;

    // CR LF line ends, as the device's text files and consoles expect.
    WCHAR text[LOG_TEXT_CHARS + 1];
    int length = 0;
    for (const WCHAR* c = message; *c && length < maxLength; ++c) {
        if (*c == u'\n')
            text[length++] = u'\r';
        text[length++] = *c;
    }
    text[length] = 0;

    appendToMemory(text);

    if (settings.toFile && settings.logFile) {
        if (settings.narrowText) {
            char narrow[2 * LOG_TEXT_CHARS + 2];
            int written = _snprintf(narrow, sizeof(narrow) - 1, "%ls", text);
            narrow[sizeof(narrow) - 1] = '\0';
            if (written < 1 || fwrite(narrow, 1, std::strlen(narrow), settings.logFile) < 1)
                g_lastError = GetLastError();
        } else if (length > 0 && fwrite(text, sizeof(WCHAR), length, settings.logFile) != static_cast<size_t>(length)) {
            g_lastError = GetLastError();
        }
        fflush(settings.logFile);
    }

    const bool toPort = settings.toPort && settings.logPort;
    if (length > 0 && (settings.toConsole || toPort)) {
        char narrow[LOG_TEXT_CHARS];
        _snprintf(narrow, LOG_TEXT_CHARS - 1, "%ls", text);
        narrow[LOG_TEXT_CHARS - 1] = '\0';
        if (settings.toConsole)
            printf("%s", narrow);
        if (toPort)
            settings.logPort->write(narrow, static_cast<DWORD>(std::strlen(narrow)));
    }
}

namespace log_testing {

void readMemory(WCHAR* out, int outChars)
{
    SALMutexLock guard(&sinkLock());
    int n = 0;
    auto copy = [&](const WCHAR* from, const WCHAR* to) {
        for (const WCHAR* c = from; c < to && n < outChars - 1; ++c) {
            if (*c)
                out[n++] = *c;
        }
    };
    // After a wrap the older text follows the newest text's terminator.
    if (g_logSettings.memoryWrapped)
        copy(g_logMemoryEnd, &g_logMemory[LOG_MEMORY_CHARS - 1]);
    copy(g_logMemory, g_logMemoryEnd);
    out[n] = 0;
}

void resetMemory()
{
    SALMutexLock guard(&sinkLock());
    std::memset(g_logMemory, 0, sizeof(g_logMemory));
    g_logMemoryEnd = g_logMemoryCursor = g_logMemory;
    g_logSettings.memoryWrapped = FALSE;
}

} // namespace log_testing
