// The kernel debug channel: one ordered stream of lines that tests can read and that
// a person sees on stderr when WINCE_DEBUG_STDERR is set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <wince/types.h>

void OutputDebugStringW(LPCWSTR lpOutputString);
void NKDbgPrintfW(LPCWSTR lpszFmt, ...);

#define RETAILMSG(cond, printf_exp) ((void)((cond) ? (NKDbgPrintfW printf_exp), 1 : 0))
#define DEBUGMSG(cond, printf_exp) RETAILMSG(cond, printf_exp)

namespace wince::debug {
// Appends one piece of text to the channel, exactly as written.
void append(std::u16string_view text);
// Everything written so far, one entry per write, in order.
std::vector<std::u16string> entries();
// The channel's text joined and split into lines at "\n" ("\r\n" kept as the writer wrote it).
std::u16string text();
void clear();
} // namespace wince::debug
