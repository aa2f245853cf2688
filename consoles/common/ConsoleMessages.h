// The consoles' window messages, in both editions: the one registered message, and every
// private message (WM_APP and above) that a console posts to its own windows. The library
// itself sends none of them: its callbacks run on its own threads, and a console posts what
// they report to the window that shows it.
#pragma once

#include <cstddef>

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

// The full edition's stress test, from its thread to its dialog (AutoTest.h). A line of
// the test's log: lParam a malloc'ed UTF-16 text, freed by the dialog. Ended: the test's
// thread is about to end.
#define WM_AUTOTEST_LINE (WM_APP + 0x160)
#define WM_AUTOTEST_ENDED (WM_APP + 0x161)

// The device-maker edition's file-transfer page (FTP.h), from the library's threads and
// the page's transfer threads. Item: lParam an FTP_ITEM_EVENT block, freed by the page.
// Progress: wParam the bar's position. Transfer ended: wParam 1 for an upload, lParam the
// library's result.
#define WM_FTP_ITEM (WM_APP + 0x170)
#define WM_FTP_PROGRESS (WM_APP + 0x171)
#define WM_FTP_TRANSFER_ENDED (WM_APP + 0x172)

// The device-maker edition's serial-port page (SPP.h): a block its reader received,
// lParam an SPP_RECEIVED block, freed by the page.
#define WM_SPP_RECEIVED (WM_APP + 0x174)

// Every private message above, once; a new one joins the list. A window tells messages
// apart by their ids alone, so no two may be equal.
inline constexpr UINT kConsolePrivateMessages[] = {
    WM_CONTACTS_EVENT, WM_CALLLOG_EVENT,
    WM_KAVREN_CONNECT, WM_KAVREN_PAIR, WM_KAVREN_FOUND, WM_KAVREN_HFEVENT,
    WM_AUTOTEST_LINE, WM_AUTOTEST_ENDED,
    WM_FTP_ITEM, WM_FTP_PROGRESS, WM_FTP_TRANSFER_ENDED,
    WM_SPP_RECEIVED,
};

template <std::size_t N> constexpr bool MessageIdsDistinct(const UINT (&ids)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (ids[i] == ids[j])
                return false;
    return true;
}
static_assert(MessageIdsDistinct(kConsolePrivateMessages), "two of the consoles' private messages share an id");
