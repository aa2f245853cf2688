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

// The running program's module path: GetModuleFileNameW(NULL).
std::u16string modulePath();

// The name a registered window message (RegisterWindowMessageW) was first registered
// with; empty for any other message. For simulated peers that report what they receive.
std::u16string registeredMessageName(UINT message);

} // namespace wince::user
