// Library events on their way to the main dialog. The library calls the callbacks on its
// own threads; each callback copies what it needs into a heap block (malloc) and posts it
// to the main dialog's window, which handles it on its own thread and frees the block.
// A callback that finds no window does nothing.
#pragma once

#include <windows.h>

#include <kavren/KAVREN.h>

// The registered message that carries hands-free events (wParam the event, lParam null or
// a HFEVENT_PARAM block), as the main dialog's message map reads it.
extern const UINT WM_ZUROUTMSG_DIALERSTATE;

// lParam: a block of the message's record type.
#define WM_KAVREN_CONNECT (WM_APP + 0x150)
#define WM_KAVREN_PAIR (WM_APP + 0x151)
#define WM_KAVREN_FOUND (WM_APP + 0x152)

struct KAVREN_CONNECT_EVENT {
    BOOL bConnected;
    BOOL bHasAddr;
    KAVREN_BD_ADDR addr;
    short code;
};

struct KAVREN_PAIR_EVENT {
    BOOL bSucceeded;
    BOOL bHasAddr;
    KAVREN_BD_ADDR addr;
};

struct KAVREN_FOUND_EVENT {
    BOOL bFinished;
    KAVREN_DEVICE_INFO info;
};

// A hands-free event's parameter as the callback copied it: UTF-8 text of at most 259
// bytes, terminated (events 10, 11, 21 and 23; empty when the library passed none), or
// the one byte of events 17 and 18 in text[0]. Those two post no block for a null
// parameter, the other events never one.
#define HFEVENT_TEXT_BYTES 260
struct HFEVENT_PARAM {
    char text[HFEVENT_TEXT_BYTES];
};

// Null, or the copy described above. The block is the caller's to free().
HFEVENT_PARAM* CopyHfEventParam(UINT event, LPARAM param);

// The window the callbacks post to. The main dialog publishes it once its window exists
// and withdraws it when its destruction begins; posts happen under the same lock, so
// after Withdraw nothing new reaches the window.
class CEventWindow {
public:
    static void Publish(HWND hWnd);
    static void Withdraw();
    // FALSE when no window is published or the post failed; the caller keeps the block.
    static BOOL Post(UINT message, WPARAM wParam, LPARAM lParam);
};

int ConnectEventCallback(BOOL connected, BYTE* addr, short code);
int PairResultCallback(BOOL succeeded, BYTE* addr);
int DeviceFoundCallback(BOOL finished, KAVREN_DEVICE_INFO info);
int HfEventCallback(UINT event, LPARAM param);
