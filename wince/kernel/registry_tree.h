// The registry held in memory: a tree of keys with their values.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wince/types.h>

#include "registry_value_list.h"

namespace wince::kernel::reg {

// Windows keeps a key's name to 255 characters and a key to 512 levels below its root.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxKeyDepth = 512;

class Key {
public:
    explicit Key(std::u16string name, Key* parent = nullptr)
        : m_name(std::move(name))
        , m_parent(parent)
    {
    }
    // Releases the keys below without a call per level, whatever the depth.
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    const std::u16string& name() const { return m_name; }
    Key* parent() const { return m_parent; }
    // Levels below its root: 0 for a root, 1 for its subkeys.
    size_t depth() const;
    bool deleted() const { return m_deleted; }

    // Subkeys by folded name, so iteration gives the case-insensitive order.
    std::map<std::u16string, std::shared_ptr<Key>>& subkeys() { return m_subkeys; }
    const std::map<std::u16string, std::shared_ptr<Key>>& subkeys() const { return m_subkeys; }
    std::shared_ptr<Key> subkey(std::u16string_view name) const;
    // The existing subkey of that name, or a new one spelled as given.
    std::shared_ptr<Key> addSubkey(std::u16string_view name, bool* created = nullptr);

    // Values in the order they were first stored.
    ValueList& values() { return m_values; }
    const ValueList& values() const { return m_values; }

    // Marks this key and everything below it as deleted (open handles see ERROR_KEY_DELETED).
    void markDeleted(bool deleted);

private:
    std::u16string m_name;
    Key* m_parent;
    bool m_deleted = false;
    std::map<std::u16string, std::shared_ptr<Key>> m_subkeys;
    ValueList m_values;
};

// The four predefined roots, indexed by HKEY value - 0x80000000.
struct Tree {
    std::array<std::shared_ptr<Key>, 4> roots;
    Tree();
};

constexpr std::array<std::u16string_view, 4> kRootNames = {
    u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS"
};

// Names compare as CE compares them: upper-cased per UTF-16 unit.
std::u16string foldName(std::u16string_view name);
bool sameName(std::u16string_view a, std::u16string_view b);

} // namespace wince::kernel::reg
