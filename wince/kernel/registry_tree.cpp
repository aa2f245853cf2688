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

Key::~Key()
{
    // A key's subkeys are taken out before it is released, so releasing it never reaches
    // the keys below and a deep tree costs no stack. A key still held elsewhere (an open
    // handle, an undo) keeps its subkeys; its last holder releases them the same way.
    std::vector<std::shared_ptr<Key>> pending;
    for (auto& [folded, key] : m_subkeys)
        pending.push_back(std::move(key));
    m_subkeys.clear();
    while (!pending.empty()) {
        std::shared_ptr<Key> key = std::move(pending.back());
        pending.pop_back();
        if (key.use_count() == 1) {
            for (auto& [folded, subkey] : key->m_subkeys)
                pending.push_back(std::move(subkey));
            key->m_subkeys.clear();
        }
    }
}

size_t Key::depth() const
{
    size_t depth = 0;
    for (const Key* key = m_parent; key; key = key->m_parent)
        ++depth;
    return depth;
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
