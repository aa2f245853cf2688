// CKavrenLoader: the full edition's table of KAVREN.dll and the order it is bound in.
#include "KavrenLoader.h"

#include <iterator>

#include "KavrenBinding.h"

namespace {

// In field order: kFields[n - 1] is field n.
#define KAVREN_FIELD_ENTRY(name, result, params) KAVREN_BINDING_FIELD(CKavrenLoader, name),
constexpr KavrenField<CKavrenLoader> kFields[] = { KAVREN_ENTRY_POINTS(KAVREN_FIELD_ENTRY) };
#undef KAVREN_FIELD_ENTRY

// The order in which the names are looked up, by field number; it is not the field order.
constexpr unsigned char kLookupOrder[] = {
    1, 2, 3, 4, 5, 6, 11, 7, 8, 9, 10, 12, 13, 14, 15, 16, 34,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 32, 33, 35, 36, 37, 38, 30, 31,
    39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 72, 61, 62, 63, 59, 60, 64, 65, 74, 73, 75, 76,
    78, 79, 80, 84, 77, 81, 82, 83, 85, 86, 87, 88, 89, 90, 91, 99, 100, 101, 94, 93, 95, 51, 96, 92,
    102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120,
    122, 123, 124, 125, 126, 97, 98, 127, 128, 129, 66, 67, 71, 68, 121, 69, 70, 130, 131,
    53, 54, 55, 56, 57, 58, 52,
};

static_assert(KavrenOrderIsComplete(kLookupOrder, KAVREN_ENTRY_POINT_COUNT));
static_assert(std::size(kFields) == KAVREN_ENTRY_POINT_COUNT);

// A missing library is shown in a box; a missing name is reported and left unbound, and
// never stops the binding.
constexpr KavrenBindingRules kRules = { .bBoxWhenAbsent = TRUE, .bReportMisses = TRUE, .bStopAtMiss = FALSE };

} // namespace

CKavrenLoader::CKavrenLoader()
{
    m_hModule = LoadKavrenLibrary(kRules);
    if (m_hModule)
        BindKavrenTable(m_hModule, *this, kFields, kLookupOrder, kRules);
}

CKavrenLoader::~CKavrenLoader()
{
    FreeKavrenLibrary(m_hModule);
}
