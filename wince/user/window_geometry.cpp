// Where windows are: their rectangles, client areas, moving and sizing, and the
// conversions between client and screen coordinates.
#include "window_geometry.h"
#include "window_changes.h"
#include "window_hierarchy.h"

#include <algorithm>

namespace wince::user {

// Computes window and client rectangles, converts points between client and screen space, and
// moves, sizes and raises windows. A top-level window's stored rectangle is in screen coordinates
// and a child's is relative to its parent's client area, so clientOrigin climbs the parents and
// the conversions build on it. SetWindowPos makes the changes; MoveWindow and BringWindowToTop
// only call it with flags that mask out the rest. The window table is used under the system lock,
// while messages and change reports go out after its release.
int clientHeightOf(const Window& w)
{
    int height = w.rect.bottom - w.rect.top;
    // WS_CAPTION is made of two bits, so the full mask is compared: a window with WS_BORDER alone
    // has no caption.
    if (!w.isChild() && (w.style & WS_CAPTION) == WS_CAPTION)
        height -= kCaptionHeight;
    return std::max(height, 0);
}

// Recurses up to the top-level window, adding each child's offset. A captioned top-level window at
// (100,50) has its origin at (100,76), and a child of it at (10,20) lands on (110,96). A child's
// own caption style adds nothing, in step with clientHeightOf.
POINT clientOrigin(WindowSystem& system, const Window& window)
{
    POINT origin { window.rect.left, window.rect.top };
    if (window.isChild()) {
        if (Window* parent = system.find(window.parent)) {
            POINT base = clientOrigin(system, *parent);
            origin.x += base.x;
            origin.y += base.y;
        }
    } else if ((window.style & WS_CAPTION) == WS_CAPTION) {
        origin.y += kCaptionHeight;
    }
    return origin;
}

} // namespace wince::user

using namespace wince::user;

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    if (!window)
        return FALSE;
    *lpRect = RECT { 0, 0, window->rect.right - window->rect.left, clientHeightOf(*window) };
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    if (!window)
        return FALSE;
    // A child is shifted by its parent's origin, not its own, which would count its left and top
    // twice.
    POINT base { 0, 0 };
    if (window->isChild())
        if (Window* parent = system.find(window->parent))
            base = clientOrigin(system, *parent);
    *lpRect = RECT { window->rect.left + base.x, window->rect.top + base.y, window->rect.right + base.x,
                     window->rect.bottom + base.y };
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL)
{
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// SetWindowPos: moves and sizes (WM_SIZE when the size changes), shows or hides, and
// raises top-level windows for HWND_TOP, with the windows they own above them. Topmost
// bands are not kept.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    auto& system = WindowSystem::get();
    bool resized = false;
    int clientWidth = 0, clientHeight = 0;
    {
        std::lock_guard guard(system.lock);
        Window* window = system.lookup(hWnd);
        if (!window)
            return FALSE;
        RECT rect = window->rect;
        if (!(uFlags & SWP_NOMOVE)) {
            // Right and bottom move first, while left and top still hold the old position: left
            // 10, right 60 and X 30 give right 80, keeping the width of 50.
            rect.right += X - rect.left;
            rect.bottom += Y - rect.top;
            rect.left = X;
            rect.top = Y;
        }
        if (!(uFlags & SWP_NOSIZE)) {
            rect.right = rect.left + std::max(cx, 0);
            rect.bottom = rect.top + std::max(cy, 0);
        }
        // Must come before the assignment below, while window->rect still holds the old size.
        resized = (rect.right - rect.left) != (window->rect.right - window->rect.left)
            || (rect.bottom - rect.top) != (window->rect.bottom - window->rect.top);
        window->rect = rect;
        clientWidth = rect.right - rect.left;
        clientHeight = clientHeightOf(*window);
        // HWND_TOP is the null handle, so a null hWndInsertAfter raises the window unless
        // SWP_NOZORDER is set, as MoveWindow does.
        if (!(uFlags & SWP_NOZORDER) && !window->isChild() && hWndInsertAfter == HWND_TOP)
            raiseLocked(system, *window);
        system.bump();
    }
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    if (resized)
        SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
    reportChange(hWnd, Change::Position);
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    if (!window || !lpPoint)
        return FALSE;
    POINT origin = clientOrigin(system, *window);
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    if (!window || !lpPoint)
        return FALSE;
    POINT origin = clientOrigin(system, *window);
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

// MapWindowPoints: a null window stands for the screen. Returns the offset, as Windows.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    POINT from { 0, 0 }, to { 0, 0 };
    if (hWndFrom) {
        Window* window = system.lookup(hWndFrom);
        if (!window)
            return 0;
        from = clientOrigin(system, *window);
    }
    if (hWndTo) {
        Window* window = system.lookup(hWndTo);
        if (!window)
            return 0;
        to = clientOrigin(system, *window);
    }
    // From origin (110,96) to origin (100,76) the offset is (10,20), so point (1,2) becomes
    // (11,22).
    LONG dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // Each half keeps 16 bits: an offset of -5 is returned as 0xFFFB, to be read as a signed
    // short.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL BringWindowToTop(HWND hWnd)
{
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
