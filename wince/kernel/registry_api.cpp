// The Reg* calls over the process-wide registry store.
#include <wince/registry.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include <wince/debug.h>
#include <wince/errors.h>
#include <wince/fault.h>

#include "registry_store.h"

using namespace wince::kernel::reg;

namespace {

// Registry calls report errors by their result only, so an injected fault must not
// leave its code in the last error either.
LONG injectedFault(const char* call)
{
    DWORD saved = GetLastError();
    if (!wince::fault::shouldFail(call))
        return ERROR_SUCCESS;
    auto error = static_cast<LONG>(GetLastError());
    SetLastError(saved);
    return error;
}

std::u16string_view nameOf(LPCWSTR name)
{
    return name ? std::u16string_view(name) : std::u16string_view();
}

// "A\B\C" into its names; one trailing backslash is allowed. A leading backslash or
// an empty name in between is ERROR_BAD_PATHNAME.
LONG splitPath(std::u16string_view path, std::vector<std::u16string_view>& parts)
{
    parts.clear();
    if (!path.empty() && path.back() == u'\\')
        path.remove_suffix(1);
    if (path.empty())
        return ERROR_SUCCESS;
    size_t start = 0;
    while (true) {
        size_t slash = path.find(u'\\', start);
        std::u16string_view part = path.substr(start, slash == std::u16string_view::npos ? path.npos : slash - start);
        if (part.empty())
            return ERROR_BAD_PATHNAME;
        parts.push_back(part);
        if (slash == std::u16string_view::npos)
            return ERROR_SUCCESS;
        start = slash + 1;
    }
}

// Holds the store's lock and brings in the key of a handle.
class Access {
public:
    Access()
        : m_store(Store::instance())
        , m_guard(m_store.lock())
    {
    }

    LONG key(HKEY handle, std::shared_ptr<Key>& key)
    {
        if (LONG error = m_store.ensureLoaded())
            return error;
        return m_store.resolve(handle, key);
    }
    Store& store() { return m_store; }

private:
    Store& m_store;
    std::lock_guard<std::mutex> m_guard;
};

// Copies `data` into a caller's buffer with the RegQueryValueExW size rules.
LONG copyData(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD size)
{
    auto needed = static_cast<DWORD>(data.size());
    if (buffer) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed)
            std::memcpy(buffer, data.data(), needed);
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

void clearClass(LPWSTR lpClass, LPDWORD lpcchClass)
{
    if (lpcchClass) {
        if (lpClass && *lpcchClass > 0)
            lpClass[0] = 0;
        *lpcchClass = 0;
    }
}

} // namespace

// RegOpenKeyExW: opens an existing key; null or empty subkey opens hKey again.
// ulOptions and samDesired are not checked, as on CE.
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult)
{
    if (phkResult)
        *phkResult = nullptr;
    if (LONG error = injectedFault("RegOpenKeyExW"))
        return error;
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    Access access;
    std::shared_ptr<Key> key;
    if (LONG error = access.key(hKey, key))
        return error;
    std::vector<std::u16string_view> parts;
    if (LONG error = splitPath(nameOf(lpSubKey), parts))
        return error;
    for (auto part : parts) {
        key = key->subkey(part);
        if (!key)
            return ERROR_FILE_NOT_FOUND;
    }
    *phkResult = access.store().open(std::move(key));
    return ERROR_SUCCESS;
}

// RegCreateKeyExW: creates the missing keys of the path; the class is not kept. Windows
// refuses a key name over 255 characters with ERROR_INVALID_PARAMETER; a key more than
// 512 levels below its root is refused here with the same code. Nothing is created then.
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD dwOptions, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY phkResult, LPDWORD lpdwDisposition)
{
    if (phkResult)
        *phkResult = nullptr;
    if (LONG error = injectedFault("RegCreateKeyExW"))
        return error;
    if (!phkResult || !lpSubKey)
        return ERROR_INVALID_PARAMETER;
    if (dwOptions & REG_OPTION_VOLATILE) {
        wince::debug::append(u"wince: RegCreateKeyExW: volatile keys are not supported\r\n");
        return ERROR_INVALID_PARAMETER;
    }
    Access access;
    std::shared_ptr<Key> key;
    if (LONG error = access.key(hKey, key))
        return error;
    std::vector<std::u16string_view> parts;
    if (LONG error = splitPath(lpSubKey, parts))
        return error;
    if (key->depth() + parts.size() > kMaxKeyDepth)
        return ERROR_INVALID_PARAMETER;
    for (auto part : parts)
        if (part.size() > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Key> firstCreated;
    bool created = false;
    for (auto part : parts) {
        key = key->addSubkey(part, &created);
        if (created && !firstCreated)
            firstCreated = key;
    }
    if (firstCreated) {
        LONG error = access.store().commit([&] {
            firstCreated->markDeleted(true);
            firstCreated->parent()->subkeys().erase(foldName(firstCreated->name()));
        });
        if (error)
            return error;
    }
    if (lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = access.store().open(std::move(key));
    return ERROR_SUCCESS;
}

// RegQueryValueExW: type and raw bytes; ERROR_MORE_DATA with the size needed.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData)
{
    if (LONG error = injectedFault("RegQueryValueExW"))
        return error;
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    Access access;
    std::shared_ptr<Key> key;
    if (LONG error = access.key(hKey, key))
        return error;
    const Value* value = key->values().find(nameOf(lpValueName));
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (lpType)
        *lpType = value->type;
    return copyData(value->data, lpData, lpcbData);
}

// RegSetValueExW: stores the bytes as given, replacing a value of the same name in place.
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    if (LONG error = injectedFault("RegSetValueExW"))
        return error;
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    Access access;
    std::shared_ptr<Key> key;
    if (LONG error = access.key(hKey, key))
        return error;
    Value value { std::u16string(nameOf(lpValueName)), dwType, std::vector<BYTE>(lpData, lpData + cbData) };
    auto& values = key->values();
    if (Value* stored = values.find(value.name)) {
        Value old = std::exchange(*stored, std::move(value));
        stored->name = old.name; // a replaced value keeps its first spelling
        return access.store().commit([&] { *stored = std::move(old); });
    }
    std::u16string name = value.name;
    values.set(std::move(value));
    return access.store().commit([&] { values.remove(name); });
}

// RegDeleteValueW: ERROR_FILE_NOT_FOUND when there is no such value.
LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    if (LONG error = injectedFault("RegDeleteValueW"))
        return error;
    Access access;
    std::shared_ptr<Key> key;
    if (LONG error = access.key(hKey, key))
        return error;
    auto& values = key->values();
    std::optional<ValueList::Removed> removed = values.remove(nameOf(lpValueName));
    if (!removed)
        return ERROR_FILE_NOT_FOUND;
    return access.store().commit([&] { values.restore(std::move(*removed)); });
}

// RegDeleteKeyW: CE removes the whole subtree. An empty subkey deletes hKey itself;
// the predefined roots cannot be deleted (ERROR_ACCESS_DENIED).
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    if (LONG error = injectedFault("RegDeleteKeyW"))
        return error;
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    Access access;
    std::shared_ptr<Key> key;
    if (LONG error = access.key(hKey, key))
        return error;
    std::vector<std::u16string_view> parts;
    if (LONG error = splitPath(lpSubKey, parts))
        return error;
    for (auto part : parts) {
        key = key->subkey(part);
        if (!key)
            return ERROR_FILE_NOT_FOUND;
    }
    Key* parent = key->parent();
    if (!parent)
        return ERROR_ACCESS_DENIED;
    std::u16string folded = foldName(key->name());
    parent->subkeys().erase(folded);
    key->markDeleted(true);
    return access.store().commit([&] {
        key->markDeleted(false);
        parent->subkeys().emplace(folded, key);
    });
}

// RegEnumKeyExW: one subkey name per index, in case-insensitive order.
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPWSTR lpClass,
                   LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    if (LONG error = injectedFault("RegEnumKeyExW"))
        return error;
    if (!lpName || !lpcchName || lpReserved)
        return ERROR_INVALID_PARAMETER;
    Access access;
    std::shared_ptr<Key> key;
    if (LONG error = access.key(hKey, key))
        return error;
    if (dwIndex >= key->subkeys().size())
        return ERROR_NO_MORE_ITEMS;
    const std::u16string& name = std::next(key->subkeys().begin(), dwIndex)->second->name();
    if (*lpcchName <= name.size())
        return ERROR_MORE_DATA;
    std::copy(name.begin(), name.end(), lpName);
    lpName[name.size()] = 0;
    *lpcchName = static_cast<DWORD>(name.size());
    clearClass(lpClass, lpcchClass);
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME {};
    return ERROR_SUCCESS;
}

// RegEnumValueW: name, type and data of one value per index, in storing order.
LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (LONG error = injectedFault("RegEnumValueW"))
        return error;
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    Access access;
    std::shared_ptr<Key> key;
    if (LONG error = access.key(hKey, key))
        return error;
    if (dwIndex >= key->values().size())
        return ERROR_NO_MORE_ITEMS;
    const Value& value = key->values().at(dwIndex);
    if (*lpcchValueName <= value.name.size())
        return ERROR_MORE_DATA;
    std::copy(value.name.begin(), value.name.end(), lpValueName);
    lpValueName[value.name.size()] = 0;
    *lpcchValueName = static_cast<DWORD>(value.name.size());
    if (lpType)
        *lpType = value.type;
    return copyData(value.data, lpData, lpcbData);
}

// RegQueryInfoKeyW: counts and longest names (characters) and data (bytes).
LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime)
{
    if (LONG error = injectedFault("RegQueryInfoKeyW"))
        return error;
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    Access access;
    std::shared_ptr<Key> key;
    if (LONG error = access.key(hKey, key))
        return error;
    size_t maxSubKey = 0, maxName = 0, maxData = 0;
    for (const auto& [folded, subkey] : key->subkeys())
        maxSubKey = std::max(maxSubKey, subkey->name().size());
    for (const Value& value : key->values()) {
        maxName = std::max(maxName, value.name.size());
        maxData = std::max(maxData, value.data.size());
    }
    clearClass(lpClass, lpcchClass);
    if (lpcSubKeys)
        *lpcSubKeys = static_cast<DWORD>(key->subkeys().size());
    if (lpcbMaxSubKeyLen)
        *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSubKey);
    if (lpcbMaxClassLen)
        *lpcbMaxClassLen = 0;
    if (lpcValues)
        *lpcValues = static_cast<DWORD>(key->values().size());
    if (lpcbMaxValueNameLen)
        *lpcbMaxValueNameLen = static_cast<DWORD>(maxName);
    if (lpcbMaxValueLen)
        *lpcbMaxValueLen = static_cast<DWORD>(maxData);
    if (lpcbSecurityDescriptor)
        *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME {};
    return ERROR_SUCCESS;
}

// RegCloseKey: closing a predefined root succeeds and does nothing; a handle of a
// deleted key still closes.
LONG RegCloseKey(HKEY hKey)
{
    if (LONG error = injectedFault("RegCloseKey"))
        return error;
    Store& store = Store::instance();
    std::lock_guard guard(store.lock());
    return store.close(hKey);
}

// RegFlushKey: changes are written as they are made; only the handle is checked.
LONG RegFlushKey(HKEY hKey)
{
    if (LONG error = injectedFault("RegFlushKey"))
        return error;
    Access access;
    std::shared_ptr<Key> key;
    return access.key(hKey, key);
}
