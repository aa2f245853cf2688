// Loading KAVREN.dll and the binding's debug lines.
#include "KavrenBinding.h"

HMODULE LoadKavrenLibrary(const KavrenBindingRules& rules)
{
    HMODULE hModule = LoadLibraryW(u"KAVREN.dll");
    // The box only informs: null is still returned after it closes.
    if (!hModule && rules.bBoxWhenAbsent)
        MessageBoxW(nullptr, u"Load KAVREN.dll Fail", u"ERROR", MB_OK);
    return hModule;
}

void FreeKavrenLibrary(HMODULE hModule)
{
    if (hModule)
        FreeLibrary(hModule);
}

void ReportKavrenMiss(LPCWSTR name)
{
    NKDbgPrintfW(u"%s Miss\r\n", name);
}

// BindKavrenTable also gets here after misses when bStopAtMiss is off, so this line doesn't prove
// every name was bound.
void ReportKavrenReady()
{
    NKDbgPrintfW(u"[KAVREN][API]Ready\r\n");
}
