// The window's text, through WM_SETTEXT / WM_GETTEXT so that controls and subclasses
// answer for their own.
#include "window.h"

using namespace wince::user;

// SetWindowTextW: sends WM_SETTEXT, so that a control or a subclass keeps its own text.
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist or belongs to
// another process.
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

// GetWindowTextW: the window's answer to WM_GETTEXT (the length copied, without the
// terminator). The buffer is emptied first; a null buffer or a count below 1 answers 0
// and writes nothing; no window answers 0 with ERROR_INVALID_WINDOW_HANDLE.
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    if (!lpString || nMaxCount <= 0)
        return 0;
    lpString[0] = 0;
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
}

// GetWindowTextLengthW: the window's answer to WM_GETTEXTLENGTH; 0 with
// ERROR_INVALID_WINDOW_HANDLE for no window.
int GetWindowTextLengthW(HWND hWnd)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}
