// The process-wide registry: the tree read from registry.reg, the open key handles and
// the write-back of every change.
#pragma once

#include <functional>
#include <mutex>
#include <unordered_map>

#include "registry_tree.h"

namespace wince::kernel::reg {

class Store {
public:
    static Store& instance();

    // Every other member is called with this lock held.
    std::mutex& lock() { return m_lock; }

    // Reads registry.reg on first use. ERROR_BADDB while the file is malformed.
    LONG ensureLoaded();
    Tree& tree() { return m_tree; }

    // The key behind a predefined or opened handle: ERROR_INVALID_HANDLE for an unknown
    // one, ERROR_KEY_DELETED when the key was deleted after it was opened.
    LONG resolve(HKEY handle, std::shared_ptr<Key>& key) const;
    HKEY open(std::shared_ptr<Key> key);
    LONG close(HKEY handle);

    // Writes the tree back to registry.reg (temporary file, then rename). When that
    // fails, `undo` puts the tree back as it was and the caller gets ERROR_CANTWRITE.
    LONG commit(const std::function<void()>& undo);

    void reload();

private:
    Store() = default;
    bool writeFile(const std::string& text, std::string& problem) const;

    std::mutex m_lock;
    bool m_loaded = false;
    bool m_bad = false;
    Tree m_tree;
    std::unordered_map<uintptr_t, std::shared_ptr<Key>> m_handles;
    // Handle values grow and are never reused; they are 2 modulo 4, so never the value
    // of a kernel handle either.
    uintptr_t m_nextHandle = 0x1002;
};

} // namespace wince::kernel::reg
