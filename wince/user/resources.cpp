// The resource tables that programs and libraries register.
#include "window.h"

#include <algorithm>
#include <vector>

namespace wince::res {
namespace {
struct Registry {
    std::mutex lock;
    std::vector<std::pair<HINSTANCE, Module>> modules;
};
// Built on the first call, so modules can register in whatever order static initialisers run;
// never deleted, so lookups during exit still find it.
Registry& registry()
{
    static Registry* r = new Registry; // filled by static initialisers, read until exit
    return *r;
}

// The caller holds r.lock. An exact instance match wins; otherwise a module registered under a
// null instance serves as the fallback.
const Module* findLocked(Registry& r, HINSTANCE instance)
{
    for (auto& [key, module] : r.modules)
        if (key == instance)
            return &module;
    // A separate pass, so a null entry registered early cannot hide an exact match further on. A
    // null instance skips it, as the first pass already looked for that key.
    if (instance)
        for (auto& [key, module] : r.modules)
            if (!key)
                return &module;
    return nullptr;
}
} // namespace

void registerModule(HINSTANCE instance, const Module& module)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Registering an instance again replaces its module in place, which keeps one entry per
    // instance.
    for (auto& [key, existing] : r.modules)
        if (key == instance) {
            existing = module;
            return;
        }
    r.modules.emplace_back(instance, module);
}

const Module* findModule(HINSTANCE instance)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return findLocked(r, instance);
}

const Dialog* findDialog(HINSTANCE instance, LPCWSTR name)
{
    if (!IS_INTRESOURCE(name)) {
        wince::debug::append(u"dialog templates are found by id only (MAKEINTRESOURCE)\r\n");
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The id sits in the low 16 bits of the pointer value: MAKEINTRESOURCE(101) gives 101.
    WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    const Module* module = findModule(instance);
    if (!module) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    auto end = module->dialogs + module->dialogCount;
    auto it = std::find_if(module->dialogs, end, [&](const Dialog& d) { return d.id == id; });
    // With duplicate ids the first template in the table is returned.
    if (it == end) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return it;
}

} // namespace wince::res
