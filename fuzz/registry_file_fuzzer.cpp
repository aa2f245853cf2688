// Fuzzes the registry.reg reader and writer. Text that parses must be written back as
// text that parses again to the same tree, and writing that tree once more must give the
// same text. Text that does not parse must name a line and a reason.
#include <registry_file.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using wince::kernel::reg::Key;
using wince::kernel::reg::ParseError;
using wince::kernel::reg::Tree;
using wince::kernel::reg::Value;

void check(bool condition)
{
    if (!condition)
        abort();
}

bool sameKey(const Key& a, const Key& b)
{
    if (a.name() != b.name() || a.values().size() != b.values().size() || a.subkeys().size() != b.subkeys().size())
        return false;
    auto sameValue = [](const Value& x, const Value& y) { return x.name == y.name && x.type == y.type && x.data == y.data; };
    if (!std::equal(a.values().begin(), a.values().end(), b.values().begin(), b.values().end(), sameValue))
        return false;
    auto other = b.subkeys().begin();
    for (const auto& [folded, subkey] : a.subkeys()) {
        if (folded != other->first || subkey->parent() != &a || !sameKey(*subkey, *other->second))
            return false;
        ++other;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Tree tree;
    ParseError error;
    if (!wince::kernel::reg::parseRegistryText(text, tree, error)) {
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        check(error.line >= 1 && error.line <= lines && !error.message.empty());
        return 0;
    }
    check(error.line == 0);

    const std::string written = wince::kernel::reg::formatRegistryText(tree);
    Tree again;
    ParseError againError;
    check(wince::kernel::reg::parseRegistryText(written, again, againError));
    for (size_t i = 0; i < tree.roots.size(); ++i)
        check(sameKey(*tree.roots[i], *again.roots[i]));
    check(wince::kernel::reg::formatRegistryText(again) == written);
    return 0;
}
