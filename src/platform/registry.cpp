// Registry access through HKLM\Information with its HKLM\Tamrix fallback.
#include "registry.h"

#include "inifile.h"
#include "plat_stream.h"
#include "platform.h"
#include "settingsfiles.h"

#include <cstring>
#include <string>

namespace {

constexpr const WCHAR* DEFAULT_INTERNAL_PATH = u"\\My Flash Disk";
constexpr const WCHAR* DEFAULT_EXTERNAL_PATH = u"\\Storage Card";
constexpr const WCHAR* DEFAULT_APPLICATION_PATH = u"\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE";

// Platform numbers of the maker's own hardware families.
bool isKnownFamily(int platform)
{
    // Both bounds belong to the range: 1 and 30 are known families, while 0 and 31 take the
    // debug.ini route in wincereg_getStoragePaths().
    return platform >= 1 && platform <= 30;
}

// The registry calls answer their error instead of setting the last error; it is kept
// as the last error and in g_lastError, which the failure lines report.
DWORD keepError(LONG result)
{
    SetLastError(static_cast<DWORD>(result));
    g_lastError = static_cast<DWORD>(result);
    return g_lastError;
}

// HKLM\Information, or HKLM\Tamrix only when Information cannot be opened.
LONG openInformationKey(HKEY* key)
{
    // The choice is made for the whole key, not per value: a name absent from an Information key
    // that opens is not looked up under Tamrix. When neither opens, the caller gets the error of
    // the second attempt.
    LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, KEY_READ, key);
    if (result != ERROR_SUCCESS)
        result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Tamrix", 0, KEY_READ, key);
    return result;
}

// A count of 0 leaves the buffer untouched, which is how callers of wincereg_getStoragePaths()
// skip a path.
void copyBounded(WCHAR* buffer, DWORD count, const WCHAR* text)
{
    if (count > 0)
        os_wcsncpy(buffer, text, count);
}

// Returns a writable position inside the text, so that wincereg_getHardwareName() can cut the
// string there.
WCHAR* findChar(WCHAR* text, WCHAR c)
{
    for (; *text; ++text) {
        if (*text == c)
            return text;
    }
    return nullptr;
}

} // namespace

// *value is written only on success, so a default the caller stored beforehand survives every
// failure.
BOOL getQVRegistryDWORD(const WCHAR* name, DWORD* value)
{
    HKEY key = nullptr;
    LONG result = openInformationKey(&key);
    if (result != ERROR_SUCCESS) {
        const DWORD error = keepError(result);
        PLAT_LOG(LEVEL_ERROR, u"RegOpenKeyEx(HKLM\\Information|Tamrix) failed, error %d", error);
        return FALSE;
    }
    DWORD read = 0;
    DWORD type = REG_NONE;
    // Goes in as the room available and comes back as the bytes stored. A value longer than a
    // DWORD makes the query itself fail, so it ends in the error branch below.
    DWORD size = sizeof(read);
    result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
    // Closed before the result is looked at, so that the failure returns below need no cleanup of
    // their own.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        const DWORD error = keepError(result);
        PLAT_LOG(LEVEL_ERROR, u"getQVRegistryDWORD(): RegQueryValueEx(HKLM\\Information|Tamrix\\%ls) failed, error %d", name, error);
        return FALSE;
    }
    // The query succeeds for any type that fits, for example four bytes of REG_BINARY, so the type
    // has to be checked separately.
    if (type != REG_DWORD || size == 0) {
        PLAT_LOG(LEVEL_ERROR, u"getQVRegistryDWORD(): RegQueryValueEx(HKLM\\Information|Tamrix\\%ls) returned type = %d, size = %d", name,
            type, size);
        return FALSE;
    }
    *value = read;
    PLAT_LOG(LEVEL_DEBUG, u"getQVRegistryDWORD(): HKLM\\Information|Tamrix\\%ls = %d", name, read);
    return TRUE;
}

BOOL getQVRegistryString(const WCHAR* name, WCHAR* buffer, DWORD count)
{
    if (!buffer || count == 0)
        return FALSE;
    // Emptied first, so that the return for a key that cannot be opened already leaves a
    // terminated string.
    buffer[0] = 0;
    HKEY key = nullptr;
    LONG result = openInformationKey(&key);
    if (result != ERROR_SUCCESS) {
        const DWORD error = keepError(result);
        PLAT_LOG(LEVEL_ERROR, u"getQVRegistryString(): RegOpenKeyEx(HKLM\\Information|Tamrix) failed, error %d, not read %ls", error, name);
        return FALSE;
    }
    DWORD type = REG_NONE;
    // The registry counts bytes, the caller characters: a count of 260 allows 520 bytes.
    DWORD size = count * sizeof(WCHAR);
    result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        const DWORD error = keepError(result);
        // A query that fails, for instance because the value is too long, may leave undefined
        // contents in the buffer.
        buffer[0] = 0;
        PLAT_LOG(LEVEL_ERROR, u"getQVRegistryString(): RegQueryValueEx(HKLM\\Information|Tamrix\\%ls) failed, error %d", name, error);
        return FALSE;
    }
    if (type != REG_SZ || size == 0) {
        buffer[0] = 0;
        PLAT_LOG(LEVEL_ERROR, u"getQVRegistryString(): RegQueryValueEx(HKLM\\Information|Tamrix\\%ls) returned type = %d, size = %d", name,
            type, size);
        return FALSE;
    }
    // A string stored without its terminator is terminated within the count.
    const DWORD chars = size / sizeof(WCHAR);
    // "abc" stored with its terminator is 8 bytes, so chars is 4 and the zero lands behind the
    // existing one; without it, 6 bytes give 3 and the zero ends the text. If a count of 4 is
    // filled completely, index 4 would be outside the buffer, so the last element is overwritten
    // instead.
    buffer[chars < count ? chars : count - 1] = 0;
    PLAT_LOG(LEVEL_DEBUG, u"getQVRegistryString(): HKLM\\Information|Tamrix\\%ls = %ls", name, buffer);
    return TRUE;
}

BOOL wincereg_getInternalPath(WCHAR* buffer)
{
    // Only a failed read brings in the default. A value holding nothing but its terminator counts
    // as read and leaves the path empty.
    if (!getQVRegistryString(u"Internal", buffer, MAX_PATH)) {
        PLAT_LOG(LEVEL_INFO, u"wincereg_getInternalPath use default path");
        os_wcsncpy(buffer, DEFAULT_INTERNAL_PATH, MAX_PATH);
    }
    return TRUE;
}

BOOL wincereg_getExternalPath(WCHAR* buffer)
{
    WCHAR name[16];
    os_swprintf(name, 16, u"External%d", 1);
    if (getQVRegistryString(name, buffer, MAX_PATH))
        return TRUE;
    buffer[0] = 0;
    return FALSE;
}

BOOL wincereg_getHardwareName(WCHAR* buffer, DWORD count)
{
    if (!buffer || count == 0)
        return TRUE;
    // Read at full length first: a small count from the caller would otherwise make the query fail
    // before the leading word could be removed.
    WCHAR text[MAX_PATH];
    if (!getQVRegistryString(u"Hardware", text, MAX_PATH)) {
        os_swprintf(buffer, count, u"Unknown");
        return TRUE;
    }
    static constexpr std::u16string_view makerWord = u"Tamrix ";
    // The comparison is case-sensitive and includes the blank, so a value of just "Tamrix" is kept
    // whole.
    const WCHAR* name = std::u16string_view(text).starts_with(makerWord) ? text + makerWord.size() : text;
    os_wcsncpy(buffer, name, count);
    // The comma goes first so that blanks before it survive: "Tamrix Alpha 5, rev B" gives "Alpha
    // 5", whereas "Tamrix Alpha 5" has no comma and gives "Alpha".
    WCHAR* cut = findChar(buffer, u',');
    if (!cut)
        cut = findChar(buffer, u' ');
    if (cut)
        *cut = 0;
    return TRUE;
}

BOOL wincereg_getBaseHardware(WCHAR* buffer, DWORD count)
{
    // A count too small for the value fails like an absent value, because getQVRegistryString()
    // does not deliver shortened text.
    if (getQVRegistryString(u"BaseHardware", buffer, count))
        return TRUE;
    if (buffer && count > 0)
        buffer[0] = 0;
    return FALSE;
}

// The application path is written only for known families; for other platforms the caller's buffer
// keeps its contents.
BOOL wincereg_getStoragePaths(int platform, WCHAR* internalPath, DWORD internalCount, WCHAR* externalPath,
    DWORD externalCount, WCHAR* applicationPath, DWORD applicationCount)
{
    if (isKnownFamily(platform)) {
        copyBounded(internalPath, internalCount, DEFAULT_INTERNAL_PATH);
        copyBounded(externalPath, externalCount, DEFAULT_EXTERNAL_PATH);
        copyBounded(applicationPath, applicationCount, DEFAULT_APPLICATION_PATH);
        return TRUE;
    }
    // Other devices (unknown, Windows Mobile) say where their volumes are in debug.ini.
    tamrix::CIniFile ini;
    if (!OpenDebugIniFile(&ini)) {
        copyBounded(internalPath, internalCount, DEFAULT_INTERNAL_PATH);
        copyBounded(externalPath, externalCount, DEFAULT_EXTERNAL_PATH);
        return TRUE;
    }
    char value[MAX_PATH];
    // An empty value or a single character such as "\" is not accepted as a volume, and
    // internalPath then keeps what the caller put there. The ini text is narrow, hence %hs.
    if (internalCount > 0 && ini.getString("Device", "InternalPath", value, sizeof(value)) && std::strlen(value) > 1)
        os_swprintf(internalPath, internalCount, u"%hs", value);
    if (externalCount > 0 && ini.getString("Device", "ExternalPath1", value, sizeof(value)))
        os_swprintf(externalPath, externalCount, u"%hs", value);
    ini.close();
    return TRUE;
}
