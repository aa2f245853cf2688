#include "registry_tree.h"

#include "path_map.h"

namespace wince::kernel::reg {

std::u16string foldName(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded)
        c = foldCase(c);
    return folded;
}

bool sameName(std::u16string_view a, std::u16string_view b)
{
    return sameNameNoCase(a, b);
}

std::shared_ptr<Key> Key::subkey(std::u16string_view name) const
{
    auto it = m_subkeys.find(foldName(name));
    return it == m_subkeys.end() ? nullptr : it->second;
}

std::shared_ptr<Key> Key::addSubkey(std::u16string_view name, bool* created)
{
    auto [it, inserted] = m_subkeys.try_emplace(foldName(name));
    if (inserted)
        it->second = std::make_shared<Key>(std::u16string(name), this);
    if (created)
        *created = inserted;
    return it->second;
}

ptrdiff_t Key::findValue(std::u16string_view name) const
{
    for (size_t i = 0; i < m_values.size(); ++i)
        if (sameName(m_values[i].name, name))
            return static_cast<ptrdiff_t>(i);
    return -1;
}

void Key::markDeleted(bool deleted)
{
    m_deleted = deleted;
    for (auto& [folded, key] : m_subkeys)
        key->markDeleted(deleted);
}

Tree::Tree()
{
    for (size_t i = 0; i < roots.size(); ++i)
        roots[i] = std::make_shared<Key>(std::u16string(kRootNames[i]));
}

} // namespace wince::kernel::reg
