// Painting requests. Nothing is drawn in the window layer itself: an invalidated window
// is reported to the display backend, which repaints it.
#include "window.h"
#include "window_changes.h"

using namespace wince::user;

// InvalidateRect: nothing is painted here: the display backend is told that the window's
// content changed and repaints it whole (lpRect and bErase are not used). Deviation: a
// null window (every window, on Windows) succeeds and tells no one.
// ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL)
{
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (hWnd)
        reportChange(hWnd, Change::Content);
    return TRUE;
}

// UpdateWindow: there is no WM_PAINT to send (the display paints on its own after each
// change), so only the window is checked: ERROR_INVALID_WINDOW_HANDLE when it does not
// exist.
BOOL UpdateWindow(HWND hWnd)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}
