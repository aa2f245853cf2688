// The library's exports. Each KAVREN_ name is an indirect function whose resolver runs
// when a caller looks the name up, so that an entry point can be hidden at run time and
// GetProcAddress then finds nothing, as with a build of the library that lacks it.
#include <array>
#include <atomic>

#include "entry_points.h"
#include "simulator.h"

namespace kavren {

namespace {
enum EntryIndex {
#define KAVREN_INDEX_OF(name, result, params) Index_##name,
    KAVREN_ENTRY_POINTS(KAVREN_INDEX_OF)
#undef KAVREN_INDEX_OF
};

// Constant-initialised: the resolvers may run before any constructor of the library.
constinit std::array<std::atomic<unsigned long long>, 3> g_hidden {};
} // namespace

bool entryHidden(int index)
{
    if (index < 0 || index >= KAVREN_ENTRY_POINT_COUNT)
        return false;
    return (g_hidden[static_cast<size_t>(index / 64)].load(std::memory_order_acquire) >> (index % 64)) & 1u;
}

void hideEntry(int index, bool hidden)
{
    if (index < 0 || index >= KAVREN_ENTRY_POINT_COUNT)
        return;
    unsigned long long bit = 1ull << (index % 64);
    if (hidden)
        g_hidden[static_cast<size_t>(index / 64)].fetch_or(bit, std::memory_order_acq_rel);
    else
        g_hidden[static_cast<size_t>(index / 64)].fetch_and(~bit, std::memory_order_acq_rel);
}

namespace {
// Reads the world (and the entry points it hides) when the library is loaded, before a
// caller binds anything.
const bool g_worldLoaded = (sim(), true);
} // namespace

} // namespace kavren

extern "C" {
#define KAVREN_RESOLVER(name, result, params)                                                                          \
    __attribute__((no_sanitize("address", "thread", "undefined"))) static PFN_KAVREN_##name kavren_resolve_##name()   \
    {                                                                                                                  \
        return kavren::entryHidden(kavren::Index_##name) ? nullptr : &kavren::entry::name;                             \
    }                                                                                                                  \
    __attribute__((visibility("default"))) result KAVREN_##name params                                                 \
        __attribute__((ifunc("kavren_resolve_" #name)));
KAVREN_ENTRY_POINTS(KAVREN_RESOLVER)
#undef KAVREN_RESOLVER
}
