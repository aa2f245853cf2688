// The window layer of the Win32 / Windows CE surface: windows, messages, dialogs,
// message boxes, controls, fonts and icons. windows.h includes it.
#pragma once

#include <wince/user/messages.h>
#include <wince/user/window.h>
#include <wince/user/gdi.h>
#include <wince/user/dialogs.h>
#include <wince/user/controls.h>
