// Window messages and the per-thread message queue.
//
// Each window belongs to the thread that created it, and each thread has its own queue.
// PostMessageW queues to the owner thread. SendMessageW calls the window procedure
// directly on the owner thread; from another thread it blocks until the owner retrieves
// messages (GetMessageW, PeekMessageW, a modal loop, a message box or its own
// SendMessageW), and while it waits it handles messages sent to its own windows.
// Deviation: WaitForSingleObject and the other kernel waits never pump.
#pragma once

#include <wince/types.h>

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_CANCELMODE 0x001F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_USER 0x0400
#define WM_APP 0x8000

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

#define SC_CLOSE 0xF060

#define WA_INACTIVE 0
#define WA_ACTIVE 1

#define MK_LBUTTON 0x0001

#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// PostMessageW and SendMessageW to every top-level window of the process.
#define HWND_BROADCAST ((HWND)(LONG_PTR)0xFFFF)

// PostMessageW: hWnd null posts to the calling thread, HWND_BROADCAST to every
// top-level window of the process (visible or not, enabled or not). ERROR_INVALID_WINDOW_HANDLE
// for a window that does not exist or belongs to another process.
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// PostThreadMessageW: ERROR_INVALID_THREAD_ID when the thread has no message queue.
BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// GetMessageW: handles sent messages, then returns the first posted message that passes
// the filter (hWnd: that window and its children; (HWND)-1: thread messages only);
// FALSE for WM_QUIT once no other posted message is left; -1 for a bad window filter.
BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// WaitMessage: returns when the queue holds a posted message (sent ones are handled).
BOOL WaitMessage(void);

// Kinds of input for MsgWaitForMultipleObjects.
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

// MsgWaitForMultipleObjects: waits until one of the objects is signalled (WAIT_OBJECT_0 +
// its index, WAIT_ABANDONED + index for an abandoned mutex), or until the calling
// thread's queue holds input of a kind in dwWakeMask (WAIT_OBJECT_0 + nCount), or
// WAIT_TIMEOUT. Nothing is retrieved or handled: the caller pumps with PeekMessageW, so a
// message sent by another thread waits for that (QS_SENDMESSAGE wakes the wait for it).
// Key messages count as QS_KEY, mouse moves as QS_MOUSEMOVE, buttons as QS_MOUSEBUTTON,
// WM_TIMER and WM_PAINT as theirs, every other posted message and WM_QUIT as
// QS_POSTMESSAGE. nCount may be 0 (pHandles then may be null) and at most
// MAXIMUM_WAIT_OBJECTS - 1. As on Windows CE, fWaitAll must be FALSE (TRUE fails with
// ERROR_NOT_SUPPORTED and a debug line). Deviation from desktop Windows, as with its
// MWMO_INPUTAVAILABLE: input already waiting in the queue wakes the wait, not only input
// that arrived since the queue was last read.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask);
LRESULT DispatchMessageW(const MSG* lpMsg);
// TranslateMessage: WM_KEYDOWN of a character key posts its WM_CHAR. Only digits,
// letters (lower case), space, Return, Backspace, Escape and Tab are mapped: there is no
// keyboard layout.
BOOL TranslateMessage(const MSG* lpMsg);
void PostQuitMessage(int nExitCode);
// RegisterWindowMessageW: the same name (case-insensitive) always gives the same value,
// from 0xC000 up, within the process; null or empty names fail with ERROR_INVALID_PARAMETER.
UINT RegisterWindowMessageW(LPCWSTR lpString);
// InSendMessage: TRUE while the calling thread handles a message sent by another thread.
BOOL InSendMessage(void);
DWORD GetMessagePos(void);
LONG GetMessageTime(void);

#define PostMessage PostMessageW
#define PostThreadMessage PostThreadMessageW
#define SendMessage SendMessageW
#define GetMessage GetMessageW
#define PeekMessage PeekMessageW
#define DispatchMessage DispatchMessageW
#define RegisterWindowMessage RegisterWindowMessageW
