// NKDbgPrintfW: the kernel's formatted debug output.
#include <wince/debug.h>
#include <wince/format.h>

#include <algorithm>

#include "format_engine.h"

namespace {
// The kernel formats into a fixed line buffer; longer output is cut to fit it.
constexpr size_t kLineUnits = 1024;
} // namespace

// NKDbgPrintfW: formats with the wide runtime rules and appends the text to the debug
// channel, cut to 1023 units. A format that cannot be honoured writes nothing.
void NKDbgPrintfW(LPCWSTR lpszFmt, ...)
{
    WCHAR line[kLineUnits];
    wince::format::Arguments args;
    va_start(args.list, lpszFmt);
    wince::format::Rendered result = wince::format::render(line, kLineUnits - 1, lpszFmt, args,
                                                           wince::format::Dialect::Runtime, "NKDbgPrintfW");
    va_end(args.list);
    if (result.failed)
        return;
    wince::debug::append(std::u16string_view(line, std::min(result.length, kLineUnits - 1)));
}
