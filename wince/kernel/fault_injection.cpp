#include <wince/fault.h>

#include <map>
#include <mutex>

#include <wince/errors.h>

namespace wince::fault {

namespace {
struct Rule {
    unsigned after;
    DWORD error;
    unsigned times;
};
struct Table {
    std::mutex lock;
    std::map<std::string, Rule> rules;
};
Table& table()
{
    static Table* t = new Table;
    return *t;
}
} // namespace

void set(const std::string& call, unsigned afterCalls, DWORD error, unsigned times)
{
    std::lock_guard guard(table().lock);
    table().rules[call] = Rule { afterCalls, error, times };
}

void clear()
{
    std::lock_guard guard(table().lock);
    table().rules.clear();
}

bool shouldFail(const char* call)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    if (t.rules.empty())
        return false;
    auto it = t.rules.find(call);
    if (it == t.rules.end())
        return false;
    Rule& rule = it->second;
    if (rule.after > 0) {
        --rule.after;
        return false;
    }
    if (rule.times == 0)
        return false;
    if (rule.times != 0xFFFFFFFFu)
        --rule.times;
    SetLastError(rule.error);
    return true;
}

} // namespace wince::fault
