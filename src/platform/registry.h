// Registry access: values under HKLM\Information, or under HKLM\Tamrix on images that
// keep them there, and the volume and hardware names built on them.
#pragma once

#include <windows.h>

// HKLM\Information, else HKLM\Tamrix (only when Information cannot be opened).
BOOL getQVRegistryDWORD(const WCHAR* name, DWORD* value);
// count in characters; the buffer is always terminated (empty when nothing was read).
BOOL getQVRegistryString(const WCHAR* name, WCHAR* buffer, DWORD count);

// "Internal", else "\My Flash Disk"; buffer of MAX_PATH characters. TRUE.
BOOL wincereg_getInternalPath(WCHAR* buffer);
// "External1"; empty buffer and FALSE when it cannot be read.
BOOL wincereg_getExternalPath(WCHAR* buffer);
// "Hardware" without the maker's word, cut at its first comma (else its first blank);
// "Unknown" when it cannot be read. TRUE.
BOOL wincereg_getHardwareName(WCHAR* buffer, DWORD count);
// "BaseHardware"; empty buffer and FALSE when it cannot be read.
BOOL wincereg_getBaseHardware(WCHAR* buffer, DWORD count);
// The storage paths of a platform number; a count of 0 skips that path. TRUE.
BOOL wincereg_getStoragePaths(int platform, WCHAR* internalPath, DWORD internalCount, WCHAR* externalPath,
    DWORD externalCount, WCHAR* applicationPath, DWORD applicationCount);
