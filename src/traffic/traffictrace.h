// The traffic trace log: one line per chunk the traffic module's port sent, received or
// passed on, "(tag :timestamp <ticks> :name value ...)" with CR LF, written whole to a
// file the owner of the traffic module opens. Nothing is written while the trace is off.
#pragma once

#include <plat_file.h>
#include <salmutex.h>

#include <windows.h>

#include <atomic>
#include <cstdarg>

// A line is built in a buffer of this size; text beyond it is dropped, the closing
// ")\r\n" always fits.
inline constexpr int TRAFFIC_TRACE_LINE_BYTES = 4096;

// Set by the owner, with the file open, to write the trace log.
extern std::atomic<BYTE> g_trafficTraceEnabled;
extern tamrix::COSFile g_trafficTraceFile;
// Keeps the lines of the port thread and the transmit thread whole in the file.
extern SALMutex g_trafficTraceMutex;

// Each does nothing while the trace is off. `line` holds TRAFFIC_TRACE_LINE_BYTES and
// starts as an empty text.
// "(tag" and the field timestamp (GetTickCount).
void debug_begin(char* line, const char* tag);
// " :name " and the formatted value.
void debug_field(char* line, const char* name, const char* format, ...);
// The field count, then the field data: the bytes in hexadecimal between double quotes.
void debug_data(char* line, const BYTE* bytes, DWORD count);
void debug_append(char* line, const char* format, ...);
void debug_appendv(char* line, const char* format, va_list args);
// ")\r\n", then the line is written to the trace file and flushed.
void debug_end(char* line);
