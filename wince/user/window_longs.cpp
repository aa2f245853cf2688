// The window longs: GetWindowLong(Ptr)W / SetWindowLong(Ptr)W over the window's fields
// and, for dialogs, the dialog's DWLP_ slots.
#include "window.h"
#include "window_changes.h"

using namespace wince::user;

namespace {
bool pointerSlot(const Window& window, int index)
{
    switch (index) {
    case GWL_WNDPROC:
    case GWL_HINSTANCE:
    case GWL_HWNDPARENT:
    case GWL_USERDATA:
        return true;
    default:
        return index >= 0 && window.dialog;
    }
}

// The dialog's own slots (DWLP_), present on dialog windows only.
bool readDialogSlot(const DialogState& dialog, int index, LONG_PTR& value)
{
    switch (index) {
    case DWLP_MSGRESULT:
        value = dialog.msgResult;
        return true;
    case DWLP_DLGPROC:
        value = reinterpret_cast<LONG_PTR>(dialog.proc);
        return true;
    case DWLP_USER:
        value = dialog.user;
        return true;
    }
    return false;
}

bool writeDialogSlot(DialogState& dialog, int index, LONG_PTR value)
{
    switch (index) {
    case DWLP_MSGRESULT:
        dialog.msgResult = value;
        return true;
    case DWLP_DLGPROC:
        dialog.proc = reinterpret_cast<DLGPROC>(value);
        return true;
    case DWLP_USER:
        dialog.user = value;
        return true;
    }
    return false;
}

bool readSlot(const Window& window, int index, LONG_PTR& value)
{
    switch (index) {
    case GWL_STYLE:
        value = static_cast<LONG_PTR>(static_cast<LONG>(window.style));
        return true;
    case GWL_EXSTYLE:
        value = static_cast<LONG_PTR>(static_cast<LONG>(window.exStyle));
        return true;
    case GWL_ID:
        value = window.id;
        return true;
    case GWL_USERDATA:
        value = window.userData;
        return true;
    case GWL_WNDPROC:
        value = reinterpret_cast<LONG_PTR>(window.proc);
        return true;
    case GWL_HINSTANCE:
        value = reinterpret_cast<LONG_PTR>(window.instance);
        return true;
    case GWL_HWNDPARENT:
        value = reinterpret_cast<LONG_PTR>(window.isChild() ? window.parent : window.owner);
        return true;
    }
    return window.dialog && readDialogSlot(*window.dialog, index, value);
}

bool writeSlot(Window& window, int index, LONG_PTR value)
{
    switch (index) {
    case GWL_STYLE:
        window.style = static_cast<DWORD>(value);
        return true;
    case GWL_EXSTYLE:
        window.exStyle = static_cast<DWORD>(value);
        return true;
    case GWL_ID:
        window.id = static_cast<int>(value);
        return true;
    case GWL_USERDATA:
        window.userData = value;
        return true;
    case GWL_WNDPROC:
        if (!value)
            return false;
        window.proc = reinterpret_cast<WNDPROC>(value);
        return true;
    }
    return window.dialog && writeDialogSlot(*window.dialog, index, value);
}

LONG_PTR getLong(HWND hWnd, int nIndex, bool narrow)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    if (!window)
        return 0;
    if (narrow && pointerSlot(*window, nIndex)) {
        wince::debug::append(u"GetWindowLongW: a pointer-sized slot needs GetWindowLongPtrW on this host\r\n");
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value = 0;
    if (!readSlot(*window, nIndex, value)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return value;
}

LONG_PTR setLong(HWND hWnd, int nIndex, LONG_PTR value, bool narrow)
{
    auto& system = WindowSystem::get();
    LONG_PTR previous = 0;
    {
        std::lock_guard guard(system.lock);
        Window* window = system.lookup(hWnd);
        if (!window)
            return 0;
        if (narrow && pointerSlot(*window, nIndex)) {
            wince::debug::append(u"SetWindowLongW: a pointer-sized slot needs SetWindowLongPtrW on this host\r\n");
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        if (!readSlot(*window, nIndex, previous) || !writeSlot(*window, nIndex, value)) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        system.bump();
    }
    if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
        reportChange(hWnd, Change::State);
    SetLastError(ERROR_SUCCESS);
    return previous;
}
} // namespace

// GetWindowLongW: GWL_STYLE, GWL_EXSTYLE and GWL_ID. Deviation: the pointer-sized slots
// (GWL_WNDPROC, GWL_USERDATA, GWL_HINSTANCE, GWL_HWNDPARENT, and on a dialog every index
// from 0) fail with ERROR_INVALID_INDEX and a debug line, since a LONG cannot hold a
// pointer on this 64-bit host; GetWindowLongPtrW reads them. Other indexes fail with
// ERROR_INVALID_INDEX: there are no extra window bytes (cbWndExtra).
LONG GetWindowLongW(HWND hWnd, int nIndex)
{
    return static_cast<LONG>(getLong(hWnd, nIndex, true));
}

// SetWindowLongW: the slots GetWindowLongW reads, refused alike. Returns the previous
// value and sets ERROR_SUCCESS, so that a previous 0 can be told from a failure. A new
// style is stored and reported to the display; it does not show, hide or enable the
// window.
LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong)
{
    return static_cast<LONG>(setLong(hWnd, nIndex, dwNewLong, true));
}

// GetWindowLongPtrW: every slot: GWL_STYLE, GWL_EXSTYLE, GWL_ID, GWL_USERDATA,
// GWL_WNDPROC (the window's current procedure), GWL_HINSTANCE, GWL_HWNDPARENT (a child's
// parent, a top-level window's owner) and on a dialog DWLP_MSGRESULT, DWLP_DLGPROC and
// DWLP_USER. Other indexes fail with ERROR_INVALID_INDEX.
LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex)
{
    return getLong(hWnd, nIndex, false);
}

// SetWindowLongPtrW: writes GWL_STYLE, GWL_EXSTYLE, GWL_ID, GWL_USERDATA, GWL_WNDPROC
// (subclassing: a null procedure is refused) and the dialog slots, and returns the
// previous value with ERROR_SUCCESS. GWL_HINSTANCE and GWL_HWNDPARENT cannot be changed:
// they fail, as unknown indexes do, with ERROR_INVALID_INDEX.
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    return setLong(hWnd, nIndex, dwNewLong, false);
}
