// The registry tests' own device root, named before the platform first reads WINCE_ROOT.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace regtest {

std::filesystem::path root();
// Replaces registry.reg and makes the registry read it again.
void useRegistryFile(std::string_view text);
std::string registryFileText();
bool debugChannelHas(std::u16string_view text);

// UTF-16LE bytes of a text, with the terminator when `terminated`.
std::vector<BYTE> utf16Bytes(std::u16string_view text, bool terminated = true);

// A key handle closed at the end of a scope.
class Key {
public:
    Key() = default;
    ~Key() { reset(); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* out()
    {
        reset();
        return &m_key;
    }
    HKEY get() const { return m_key; }
    operator HKEY() const { return m_key; }
    void reset()
    {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

} // namespace regtest
