// The window messages that carry the Bluetooth library's events inside a console, in both
// editions. The library itself sends none of them: its callbacks run on its own threads,
// and a console posts what they report to the window that shows it.
#pragma once

#include <windows.h>

// Registered with RegisterWindowMessageW; wParam a hands-free event. Every program on the
// device may post it, so its lParam is never read: the consoles take from it only the
// events that need no parameter (HfEventNeedsParam), and post nothing of their own with it.
#define WM_ZUROUTMSG_DIALERSTATE_NAME u"WM_ZUROUTMSG_DIALERSTATE"

// wParam a PIM status, lParam 0; posted by a contacts or call-log page's PIM callback.
#define WM_CONTACTS_EVENT (WM_APP + 0x14D)
#define WM_CALLLOG_EVENT (WM_APP + 0x14E)
static_assert(WM_CONTACTS_EVENT == 0x814D && WM_CALLLOG_EVENT == 0x814E);

// The main window's copies of the connection, pairing and discovery callbacks' data;
// lParam a heap block of the matching record (LibraryEvents.h), freed by the receiver.
#define WM_KAVREN_CONNECT (WM_APP + 0x150)
#define WM_KAVREN_PAIR (WM_APP + 0x151)
#define WM_KAVREN_FOUND (WM_APP + 0x152)

// A hands-free event as the library's callback copied it, to the full edition's main
// dialog (which hands it to its open hands-free dialog) or the device-maker edition's
// phone page; wParam the event, lParam null or a HFEVENT_PARAM block (LibraryEvents.h),
// freed by the receiver.
#define WM_KAVREN_HFEVENT (WM_APP + 0x158)
