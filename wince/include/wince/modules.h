// Modules: libraries loaded at run time and the program's own module.
//
// A module is a Linux shared object in the device's file system, opened with dlopen;
// "coredll.dll" is always loaded and answers the platform's own exports.
#pragma once

#include <wince/types.h>

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u

// LoadLibraryW: a bare name ("KAVREN.dll") is looked for in the program's folder, then
// in "\Windows"; a name with a backslash is a CE path. ".dll" is added to a name
// without an extension. Loading a module again returns the same HMODULE and counts a
// reference. ERROR_MOD_NOT_FOUND when no file is found (or a library it needs is
// missing), ERROR_BAD_EXE_FORMAT with a debug line when the file is not a shared object
// of this host: not a regular file, or an ELF image cut short (its headers or segments
// run past the end of the file). A folder of the name is passed over by the search.
// While the module is mapped (loaded, or freed but kept by the host loader) its file,
// under any name, is not written, truncated, deleted or replaced (files.h).
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// LoadLibraryExW: only dwFlags 0 and hFile null (LoadLibraryW); other forms fail with
// ERROR_NOT_SUPPORTED and a debug line.
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);

// FreeLibrary: drops one reference; the module is unloaded when none is left. Its
// HMODULE then fails everywhere with ERROR_INVALID_HANDLE: values are never reused.
// The program's module and "coredll.dll" stay loaded whatever is freed.
BOOL FreeLibrary(HMODULE hLibModule);

// GetProcAddressW (the CE form) and GetProcAddress: an export of the module itself
// (not of the libraries it uses), by exact name. ERROR_PROC_NOT_FOUND when missing.
// Ordinals are not supported. The program's module exports nothing.
FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// GetModuleFileNameW: the module's CE path; a null module is the program, and, as on
// Windows CE, a process handle (OpenProcess, GetCurrentProcess) stands for that
// process's program. A buffer too
// short receives nSize - 1 characters and the terminator; the result is then nSize - 1
// and the last error ERROR_INSUFFICIENT_BUFFER. nSize 0 returns 0.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

// GetModuleHandleW: null is the program; otherwise a loaded module by file name or
// CE path, case-insensitively, without taking a reference. ERROR_MOD_NOT_FOUND when
// no such module is loaded.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
