// Services of the window layer for the class library and the platform's tools; product
// code does not use them.
#pragma once

#include <string>

#include <wince/types.h>

namespace wince::user {

// Calls `hook` once, on the calling thread, for the next window this thread creates:
// right after the window exists and before its first message (as a WH_CBT hook sees
// HCBT_CREATEWND). The class library attaches its window objects this way.
using CreationHook = void (*)(HWND hwnd, void* context);
void hookNextWindow(CreationHook hook, void* context);

// The running program's module path: GetModuleFileNameW(NULL) once the module loader
// provides it, else the host executable's path.
std::u16string modulePath();

// Single instance across the processes of one device (the run folder of the device
// root). The first instance serves activation requests; a later instance asks every
// running process of the same module path (compared without regard to case) to bring
// its first top-level window and that window's last active popup to the front.
void serveInstanceActivation();
// True when a running instance had a window and brought it to the front.
bool activateRunningInstance();

} // namespace wince::user
