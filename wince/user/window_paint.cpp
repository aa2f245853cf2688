// Painting requests. Nothing is drawn in the window layer itself: an invalidated window
// is reported to the display backend, which repaints it.
#include "window.h"
#include "window_changes.h"

using namespace wince::user;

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

BOOL UpdateWindow(HWND hWnd)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}
