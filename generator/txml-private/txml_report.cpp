// The engine's messages: formatted printf style and handed to the error handler that
// the document layer installs.
#include "txml.h"
#include "txml_internal.h"

#include <cstdarg>

TxmlErrorHandler g_txmlErrorHandler = nullptr;

namespace {

constexpr int kLocalMessage = 256;

// The handler gets a block of its own that lives for the call.
WCHAR* txmlFormatMessage(const WCHAR* text)
{
    return txmlCopyText(text);
}

void txmlDeliver(const WCHAR* text)
{
    if (!g_txmlErrorHandler)
        return;
    WCHAR* message = txmlFormatMessage(text);
    g_txmlErrorHandler(message ? message : text);
    TXML_FREE(message);
}

} // namespace

void txmlReportError(const WCHAR* format, ...)
{
    if (!format)
        return;
    WCHAR local[kLocalMessage];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = _vsnwprintf(local, kLocalMessage, format, args);
    va_end(args);
    if (length >= 0 && length < kLocalMessage) {
        va_end(again);
        txmlDeliver(local);
        return;
    }
    // Longer than the local buffer: format it in full into a block of the needed size.
    va_list measure;
    va_copy(measure, again);
    const int needed = _vscwprintf(format, measure);
    va_end(measure);
    WCHAR* full = needed >= 0 ? (WCHAR*)TXML_MALLOC((needed + 1) * sizeof(WCHAR)) : nullptr;
    if (full && _vsnwprintf(full, needed + 1, format, again) >= 0) {
        txmlDeliver(full);
    } else {
        local[kLocalMessage - 1] = 0;
        txmlDeliver(local);
    }
    va_end(again);
    TXML_FREE(full);
}
