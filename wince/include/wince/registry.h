// The registry: keys and values kept in the device root's registry.reg.
//
// Every call returns its Win32 error code (ERROR_SUCCESS on success) and, as on
// Windows, leaves the thread's last error untouched. Access masks are accepted and not
// checked (Windows CE does not check them either). Key classes and last-write times
// are not kept: classes read back empty, times as zero.
#pragma once

#include <wince/types.h>

typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u

#define REG_OPTION_RESERVED 0x0u
#define REG_OPTION_NON_VOLATILE 0x0u
#define REG_OPTION_VOLATILE 0x1u

#define REG_CREATED_NEW_KEY 0x1u
#define REG_OPENED_EXISTING_KEY 0x2u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003Fu

// Opens an existing key below hKey ("Information", "Software\\Maker\\App"); names are
// case-insensitive; a null or empty lpSubKey opens a new handle to hKey itself.
// ERROR_FILE_NOT_FOUND for a missing key; *phkResult is null on failure.
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);

// Opens or creates a key, with every missing key on the way. *lpdwDisposition tells
// REG_CREATED_NEW_KEY from REG_OPENED_EXISTING_KEY. Volatile keys are not supported
// (ERROR_INVALID_PARAMETER and a debug line): every key lives in registry.reg. A name
// over 255 characters, or a key more than 512 levels below its root, is
// ERROR_INVALID_PARAMETER and nothing is created.
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);

// Reads a value's type and raw bytes exactly as stored (a string stored without its
// terminator comes back without it). A null or empty name is the key's default value.
// lpData null: *lpcbData receives the size. A buffer too small: ERROR_MORE_DATA, the
// needed size in *lpcbData and the buffer left alone.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData);

// Stores cbData raw bytes under the type given; nothing is added or checked (a REG_SZ
// without terminator stays so). The change is written to registry.reg at once.
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

// Windows CE deletes the key together with all of its subkeys (desktop Windows refuses
// a key that has subkeys). Handles still open on a deleted key fail with ERROR_KEY_DELETED.
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);

// Subkeys in case-insensitive name order. *lpcchName: buffer size in characters on
// entry, name length without terminator on success; unchanged with ERROR_MORE_DATA.
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);

// Values in the order they were first stored; sizes as for RegEnumKeyExW and
// RegQueryValueExW. ERROR_NO_MORE_ITEMS past the last one.
LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Counts of subkeys and values, longest subkey and value names (characters, without
// terminator) and the largest value (bytes).
LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime);

LONG RegCloseKey(HKEY hKey);

// Every change is already on disk when its call returns; this only checks the handle.
LONG RegFlushKey(HKEY hKey);

namespace wince::registry {
// Drops the registry held in memory and reads registry.reg again at the next call
// (for tests and tools that rewrite the file). Handles open before become stale.
void reload();
} // namespace wince::registry
