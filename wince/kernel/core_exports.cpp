#include "core_exports.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace wince::kernel {

namespace {
struct Exports {
    std::mutex lock;
    std::map<std::string, FARPROC> entries;
    std::set<std::string> hidden;
};
Exports& exports()
{
    static Exports* table = new Exports; // services register from their static initialisers
    return *table;
}
} // namespace

void registerCoreExport(const char* name, FARPROC entry)
{
    Exports& table = exports();
    std::lock_guard guard(table.lock);
    table.entries[name] = entry;
}

void hideCoreExport(const char* name)
{
    Exports& table = exports();
    std::lock_guard guard(table.lock);
    table.hidden.insert(name);
}

void restoreCoreExports()
{
    Exports& table = exports();
    std::lock_guard guard(table.lock);
    table.hidden.clear();
}

FARPROC findCoreExport(const char* name)
{
    Exports& table = exports();
    std::lock_guard guard(table.lock);
    if (table.hidden.count(name))
        return nullptr;
    auto it = table.entries.find(name);
    return it == table.entries.end() ? nullptr : it->second;
}

} // namespace wince::kernel
