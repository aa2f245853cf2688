// The entry points' implementations (exports.cpp publishes them under their KAVREN_ names).
#pragma once

#include <string>
#include <vector>

#include <kavren/KAVREN.h>

namespace kavren::entry {
#define KAVREN_DECLARE_ENTRY(name, result, params) result name params;
KAVREN_ENTRY_POINTS(KAVREN_DECLARE_ENTRY)
#undef KAVREN_DECLARE_ENTRY
} // namespace kavren::entry

namespace kavren {
// "KAVREN_LoadProfileDrvs" ... "KAVREN_RegistryWnd", in field order.
const std::vector<std::string>& entryPointNames();
// The field number (0-based) of a name given with or without the KAVREN_ prefix; -1 if none.
int entryPointIndex(const std::string& name);
} // namespace kavren

namespace kavren {
// Entry points hidden from GetProcAddress, by field number. Read by the export
// resolvers without any other state of the library.
bool entryHidden(int index);
void hideEntry(int index, bool hidden);
} // namespace kavren
