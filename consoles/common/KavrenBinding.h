// Binding KAVREN.dll into an edition's table of entry points: load the library by its bare
// file name, look the edition's names up one by one in the edition's order and store each
// into its own typed field. The table, the order and what a missing library or name does
// are the edition's; the mechanism is shared.
#pragma once

#include <cstddef>

#include <windows.h>

#include <kavren/KAVREN.h>

// What an edition does when the library or one of its names is missing.
struct KavrenBindingRules {
    // Box "Load KAVREN.dll Fail", caption "ERROR", no owner, when the library does not load.
    BOOL bBoxWhenAbsent;
    // The debug line "<name> Miss\r\n" for each missing name and "[KAVREN][API]Ready\r\n"
    // once every name has been looked up.
    BOOL bReportMisses;
    // The first missing name ends the binding; the names after it are not looked up.
    BOOL bStopAtMiss;
};

// One field of an edition's table: its entry point's name and how to store a lookup's
// result into it. `store` returns whether the field is now bound.
template <typename Table> struct KavrenField {
    LPCWSTR name;
    BOOL (*store)(Table& table, FARPROC proc);
};

// The row of a table's field KAVREN_<name>, of type PFN_KAVREN_<name>.
#define KAVREN_BINDING_FIELD(Table, name)                                                                          \
    KavrenField<Table>                                                                                             \
    {                                                                                                              \
        u"KAVREN_" #name, [](Table& table, FARPROC proc) -> BOOL {                                                 \
            table.KAVREN_##name = reinterpret_cast<PFN_KAVREN_##name>(proc);                                       \
            return table.KAVREN_##name != nullptr;                                                                 \
        }                                                                                                          \
    }

// LoadLibraryW("KAVREN.dll") with the platform's search order; null when it fails, after
// the box when the rules ask for one.
HMODULE LoadKavrenLibrary(const KavrenBindingRules& rules);
// FreeLibrary when the library was loaded.
void FreeKavrenLibrary(HMODULE hModule);

void ReportKavrenMiss(LPCWSTR name);
void ReportKavrenReady();

// True when `order` names each of the field numbers 1..fieldCount exactly once.
template <size_t M> constexpr bool KavrenOrderIsComplete(const unsigned char (&order)[M], size_t fieldCount)
{
    if (M != fieldCount || fieldCount > 255)
        return false;
    bool seen[256] = {};
    for (unsigned char field : order) {
        if (field < 1 || field > fieldCount || seen[field])
            return false;
        seen[field] = true;
    }
    return true;
}

// Looks up fields[n - 1] for each field number n of `order`, in that order, on a loaded
// module; returns TRUE when every name was found. Fields that are not looked up keep
// their value (null in a new table).
template <typename Table, size_t N, size_t M>
BOOL BindKavrenTable(HMODULE hModule, Table& table, const KavrenField<Table> (&fields)[N],
    const unsigned char (&order)[M], const KavrenBindingRules& rules)
{
    static_assert(M <= N, "the order names a field at most once");
    BOOL bAllBound = TRUE;
    for (unsigned char number : order) {
        if (number < 1 || number > N)
            continue;
        const KavrenField<Table>& field = fields[number - 1];
        if (field.store(table, GetProcAddressW(hModule, field.name)))
            continue;
        bAllBound = FALSE;
        if (rules.bReportMisses)
            ReportKavrenMiss(field.name);
        if (rules.bStopAtMiss)
            return FALSE;
    }
    if (rules.bReportMisses)
        ReportKavrenReady();
    return bAllBound;
}
