// CKavrenLoader: the device-maker edition's table of KAVREN.dll and the order it is bound in.
#include "KavrenLoader.h"

#include <iterator>

#include "KavrenBinding.h"

namespace {

// In field order: kFields[n - 1] is field n.
#define SORVANE_FIELD_ENTRY(name) KAVREN_BINDING_FIELD(CKavrenLoader, name),
constexpr KavrenField<CKavrenLoader> kFields[] = { SORVANE_ENTRY_POINTS(SORVANE_FIELD_ENTRY) };
#undef SORVANE_FIELD_ENTRY

// The order in which the names are looked up, by field number; it is not the field order.
constexpr unsigned char kLookupOrder[] = {
    1, 2, 4, 3, 5, 6, 7, 8, 9, 26, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25, 27, 28, 29, 22, 23,
    30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 49, 48, 50, 51,
    52, 53, 54, 55, 56, 57, 58, 64, 65, 66, 61, 60, 59, 67, 68, 69, 70, 71,
    72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 62, 63, 91, 92, 93,
};

static_assert(KavrenOrderIsComplete(kLookupOrder, SORVANE_ENTRY_POINT_COUNT));
static_assert(std::size(kFields) == SORVANE_ENTRY_POINT_COUNT);

// Silent: neither a missing library nor a missing name is reported, and the first
// missing name ends the binding.
constexpr KavrenBindingRules kRules = { .bBoxWhenAbsent = FALSE, .bReportMisses = FALSE, .bStopAtMiss = TRUE };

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
