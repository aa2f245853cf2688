// The process: its entry point, command line and end.
//
// Start-up and exit order. Objects with static storage are built before WinMain, in
// the order C++ gives: within one translation unit in the order of their definitions,
// across translation units in no order the program can rely on. A program that needs
// one object built before another either defines both, in that order, in a single
// translation unit, or reaches the first through a function-local static that is built
// on first use. Exit handlers (destructors of static objects and atexit functions) run
// after WinMain returns or ExitProcess is called, in the reverse order of their
// registration, as C++ gives them.
#pragma once

#include <string>

#include <wince/types.h>

// The program's entry point; wince_winmain's main() calls it with the program's module,
// no previous instance, an empty command line and SW_SHOW, and exits with its result.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

// ExitProcess: ends the process with uExitCode from any thread. Deviation: the exit
// handlers of the program run as for a return from WinMain (std::exit), where Windows
// runs only those of the libraries; other threads are not stopped before they run.
[[noreturn]] void ExitProcess(UINT uExitCode);

// GetCommandLineW: programs on the device are started without arguments: always "".
LPWSTR GetCommandLineW(void);

// OpenProcess: a handle to the calling process or to another process of the device that
// owns top-level windows (the process table in the device root's run folder), for
// GetModuleFileNameW and CloseHandle. The access mask is not checked; bInheritHandle must
// be FALSE. An id that names no such process fails with ERROR_INVALID_PARAMETER.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);

namespace wince::process {
// The program's CE path ("\My Flash Disk\Orthelin\Orthelin.exe"): where the running
// executable lies inside the device root's fs/; else the device.ini entry
// [programs] <executable name in lower case>=<CE path>; else "\Windows\<name>.exe"
// (with a debug line saying so).
std::u16string programCePath();
// Enters this process, with its program's CE path, into the device's process table so
// that other processes can open it (OpenProcess); the entry goes when the process ends.
// The window layer calls it with the process's first top-level window.
void announce();
} // namespace wince::process
