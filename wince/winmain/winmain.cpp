// The host's entry point for a program written for the device: by the time main runs,
// the program's static objects are built; WinMain is called as the device's loader
// calls it, and its result becomes the exit code.
#include <windows.h>

#ifndef SW_SHOW
#define SW_SHOW 5
#endif

int main()
{
    return WinMain(GetModuleHandleW(nullptr), nullptr, GetCommandLineW(), SW_SHOW);
}
