// Window classes, creation, destruction and the window state calls.
#include "window_ops.h"
#include "controls_internal.h"

#include <algorithm>

#include <wince/display.h>
#include <wince/user/platform.h>

namespace wince::user {

namespace {
// Hook for the next window made on this thread: hookNextWindow sets it and createWindow takes it.
// Being thread-local, it cannot be set off by a window that another thread creates in between.
thread_local CreationHook t_hook = nullptr;
thread_local void* t_hookContext = nullptr;

using wince::display::Change;

void report(HWND hwnd, Change change)
{
    reportChange(hwnd, static_cast<int>(change));
}

// Client height is the window height less the caption strip, clamped at 0 so a window shorter than
// its caption never gets a negative size. Top 10 and bottom 210 give 200, or 200 - kCaptionHeight
// for a captioned top-level window.
int clientHeightOf(const Window& w)
{
    int height = w.rect.bottom - w.rect.top;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain bordered
    // window loses no height. Children get no caption strip either, which matches clientOrigin.
    if (!w.isChild() && (w.style & WS_CAPTION) == WS_CAPTION)
        height -= kCaptionHeight;
    return std::max(height, 0);
}

// Removes a window from the table once its WM_NCDESTROY is done.
void removeWindow(HWND hwnd)
{
    auto& system = WindowSystem::get();
    {
        std::lock_guard guard(system.lock);
        // The shared pointer keeps the Window alive after its table entry is erased below. It is
        // declared after the guard, so it is released while the lock is still held.
        auto window = system.findShared(hwnd);
        if (!window)
            return;
        if (window->isChild()) {
            if (Window* parent = system.find(window->parent))
                std::erase(parent->children, hwnd);
        } else {
            std::erase(system.topLevel, hwnd);
        }
        // Must run before the table entry is erased, because activateNextLocked looks the leaving
        // window up to find its owner.
        if (system.foreground == hwnd)
            activateNextLocked(system, hwnd);
        // Active and focus are cleared only if they still name this window, so a successor that
        // has already been put there is kept.
        if (window->queue->active == hwnd)
            window->queue->active = nullptr;
        if (window->queue->focus == hwnd)
            window->queue->focus = nullptr;
        --window->queue->windowCount;
        system.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
        system.bump();
    }
    // Reported after the lock scope ends; by now the handle no longer resolves in the table.
    report(hwnd, Change::Destroyed);
}

// Returns a copy of the child list, empty for an unknown handle. The destroy walks need a copy:
// their messages run without the lock, and removeWindow erases entries from the live list.
std::vector<HWND> childrenOf(HWND hwnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.find(hwnd);
    return window ? window->children : std::vector<HWND> {};
}

// WM_DESTROY goes from the top down: a window hears it before its children do, while the whole
// subtree is still in the table. For P with child C the order is P, then C.
void sendDestroy(HWND hwnd)
{
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : childrenOf(hwnd))
        sendDestroy(child);
}

// WM_NCDESTROY goes from the bottom up, and each window leaves the table right after its own
// message. For P with child C, C is notified and removed, then P, so a parent outlives its listed
// children.
void sendNcDestroy(HWND hwnd)
{
    for (HWND child : childrenOf(hwnd))
        sendNcDestroy(child);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    removeWindow(hwnd);
}

// Finds a window and sets ERROR_INVALID_WINDOW_HANDLE when there is none, which suits calls that
// must report a bad handle. Callers hold system.lock and must not use the pointer after releasing
// it.
Window* lookup(WindowSystem& system, HWND hwnd)
{
    Window* window = system.find(hwnd);
    if (!window)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}
} // namespace

void hookNextWindow(CreationHook hook, void* context)
{
    t_hook = hook;
    t_hookContext = context;
}

// Climbs parent links until it meets a window that is not a child; owner links are not followed.
// Gives null if the handle or a link on the way up is not in the table. The caller holds the lock.
Window* topLevelOf(WindowSystem& system, HWND hwnd)
{
    Window* window = system.find(hwnd);
    while (window && window->isChild())
        window = system.find(window->parent);
    return window;
}

// Hands the foreground on when the given window is hidden or destroyed, and does nothing if that
// window is not in the foreground. A visible owner that is not being destroyed comes first, then
// the first such window in topLevel order. With no candidate the foreground stays null. The caller
// holds the lock.
void activateNextLocked(WindowSystem& system, HWND leaving)
{
    Window* gone = system.find(leaving);
    if (system.foreground != leaving)
        return;
    system.foreground = nullptr;
    if (gone && gone->owner) {
        Window* owner = system.find(gone->owner);
        if (owner && !owner->destroying && (owner->style & WS_VISIBLE)) {
            activateLocked(system, *owner);
            return;
        }
    }
    for (HWND top : system.topLevel) {
        Window* w = system.find(top);
        if (top != leaving && w && !w->destroying && (w->style & WS_VISIBLE)) {
            activateLocked(system, *w);
            return;
        }
    }
}

// Screen position of a window's client area. A child's rect is relative to its parent's client
// area, so the origins are added up the chain. A child at (10, 20) in a captioned window at (100,
// 50) gives (110, 70 + kCaptionHeight). The caller holds the lock.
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

// Enters the window in the table under the lock, then releases it to run the hook and send
// WM_NCCREATE, WM_CREATE and WM_SIZE, and shows the window last. Returns null with the last error
// set if the class, the parent or either create message fails.
HWND createWindow(const CreateParams& params)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    HWND hwnd;
    int clientWidth, clientHeight;
    {
        std::lock_guard guard(system.lock);
        auto cls = params.className ? system.findClass(params.className) : nullptr;
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        const bool child = (params.style & WS_CHILD) != 0;
        if (child && !params.parent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        Window* parent = nullptr;
        if (params.parent) {
            // A child needs exactly the parent it was given, but an owner is always a top-level
            // window: a child handle passed as owner is replaced by its top-level ancestor.
            parent = child ? system.find(params.parent) : topLevelOf(system, params.parent);
            if (!parent) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        }
        auto window = std::make_shared<Window>();
        hwnd = reinterpret_cast<HWND>(system.nextHandle);
        system.nextHandle += 4;
        window->hwnd = hwnd;
        window->thread = queue->tid;
        window->queue = queue;
        window->cls = cls;
        window->proc = cls->proc;
        // The window starts hidden even if WS_VISIBLE was asked for. ShowWindow at the end then
        // sees a real change from hidden to visible and sends WM_SHOWWINDOW.
        window->style = params.style & ~static_cast<DWORD>(WS_VISIBLE);
        window->exStyle = params.exStyle;
        window->instance = params.instance;
        // Only a child keeps the id in its Window; for other windows the value travels just in the
        // hMenu field of the CREATESTRUCTW.
        window->id = child ? params.id : 0;
        int x = params.x == CW_USEDEFAULT ? 0 : params.x;
        int y = params.y == CW_USEDEFAULT ? 0 : params.y;
        int width = params.width, height = params.height;
        // A default width sets both dimensions to the screen size, so the height passed with it is
        // ignored.
        if (params.width == CW_USEDEFAULT) {
            width = GetSystemMetrics(SM_CXSCREEN);
            height = GetSystemMetrics(SM_CYSCREEN);
        }
        // Negative sizes become 0, so right is not less than left and bottom is not less than top.
        window->rect = RECT { x, y, x + std::max(width, 0), y + std::max(height, 0) };
        if (child) {
            window->parent = parent->hwnd;
            parent->children.push_back(hwnd);
        } else {
            window->owner = parent ? parent->hwnd : nullptr;
            // New top-level windows go to the front of the list, which is the top of the order;
            // children are appended, so theirs is creation order.
            system.topLevel.insert(system.topLevel.begin(), hwnd);
        }
        ++queue->windowCount;
        // The callback runs with the lock held and before the handle is entered in the windows
        // table. The client size is computed after it, so a rect or style changed here is what
        // WM_SIZE reports.
        if (params.prepare)
            params.prepare(*window);
        system.windows.emplace(reinterpret_cast<uintptr_t>(hwnd), window);
        system.bump();
        clientWidth = window->rect.right - window->rect.left;
        clientHeight = clientHeightOf(*window);
    }
    if (CreationHook hook = t_hook) {
        // Cleared before the call, so a window created from inside the hook, or from the messages
        // below, does not set it off again.
        t_hook = nullptr;
        hook(hwnd, t_hookContext);
    }
    // The create messages carry the caller's own values: CW_USEDEFAULT is not resolved here and
    // WS_VISIBLE is still in the style, unlike in the stored Window.
    CREATESTRUCTW cs {};
    cs.lpCreateParams = params.param;
    cs.hInstance = params.instance;
    cs.hMenu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(params.id));
    cs.hwndParent = params.parent;
    cs.x = params.x;
    cs.y = params.y;
    cs.cx = params.width;
    cs.cy = params.height;
    cs.style = static_cast<LONG>(params.style);
    cs.lpszName = params.text;
    cs.lpszClass = params.className;
    cs.dwExStyle = params.exStyle;
    // A 0 from WM_NCCREATE skips WM_CREATE. Either refusal destroys the window, and the error is
    // set after DestroyWindow so that nothing done while tearing down replaces it.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))
        || SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
    report(hwnd, Change::Created);
    if (params.style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    // The window procedure may have destroyed the window during WM_SIZE or while it was being
    // shown, so the handle is checked once more before it is handed out.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

} // namespace wince::user

using namespace wince::user;

// Registers a class by name only; a null or integer-atom name and a null procedure are refused.
// The name is copied, so the caller's string need not outlive the call. Returns 0 on failure.
ATOM RegisterClassW(const WNDCLASSW* lpWndClass)
{
    if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc
        || IS_INTRESOURCE(lpWndClass->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    // The lookup and the push_back share one lock hold, so two threads cannot both register the
    // same name.
    if (system.findClass(lpWndClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = lpWndClass->lpszClassName;
    cls->proc = lpWndClass->lpfnWndProc;
    cls->style = lpWndClass->style;
    cls->instance = lpWndClass->hInstance;
    system.classes.push_back(std::move(cls));
    return static_cast<ATOM>(0xC000 + system.classes.size());
}

// UnregisterClassW: fails for built-in classes and for classes that still have windows.
BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE)
{
    if (!lpClassName || IS_INTRESOURCE(lpClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    auto cls = system.findClass(lpClassName);
    if (!cls || cls->builtin) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Compares class objects, not names. The lock is held from this scan to the erase, so
    // createWindow cannot add a window of the class in between.
    for (auto& [handle, window] : system.windows) {
        (void)handle;
        if (window->cls == cls) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    std::erase(system.classes, cls);
    return TRUE;
}

// Packs the arguments into CreateParams and leaves the work to createWindow. A null class name
// passes the atom test here and is refused there with ERROR_CANNOT_FIND_WND_CLASS.
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    if (lpClassName && IS_INTRESOURCE(lpClassName)) {
        wince::debug::append(u"CreateWindowExW: class atoms are not supported; use the class name\r\n");
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    CreateParams params;
    params.exStyle = dwExStyle;
    params.className = lpClassName;
    params.text = lpWindowName;
    params.style = dwStyle;
    params.x = X;
    params.y = Y;
    params.width = nWidth;
    params.height = nHeight;
    params.parent = hWndParent;
    // hMenu is read as a numeric id and cut to an int; createWindow widens it again for the
    // CREATESTRUCTW.
    params.id = static_cast<int>(reinterpret_cast<INT_PTR>(hMenu));
    params.instance = hInstance;
    params.param = lpParam;
    return createWindow(params);
}

// Destroys owned windows first, then hides this one and passes on the activation, then sends
// WM_DESTROY and WM_NCDESTROY through the subtree. Only the thread that created the window may
// call it. The lock is released before each round of messages.
BOOL DestroyWindow(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::vector<HWND> owned;
    {
        std::lock_guard guard(system.lock);
        Window* window = lookup(system, hWnd);
        if (!window)
            return FALSE;
        if (window->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A second call for the same window, such as from its own WM_DESTROY handler, succeeds
        // without starting another teardown.
        if (window->destroying)
            return TRUE;
        // Set before the owned windows go: as each of them leaves, activateNextLocked looks at its
        // owner and must not choose one that is on its way out.
        window->destroying = true;
        // Handles are collected first because destroying a window changes topLevel. Owned windows
        // of other threads are left out, since DestroyWindow would refuse them with
        // ERROR_ACCESS_DENIED.
        for (HWND top : system.topLevel) {
            Window* w = system.find(top);
            if (w && w->owner == hWnd && w->thread == window->thread)
                owned.push_back(top);
        }
    }
    for (HWND w : owned)
        DestroyWindow(w);
    {
        std::lock_guard guard(system.lock);
        // Looked up again because destroying the owned windows ran window procedures without the
        // lock, so the earlier pointer can no longer be relied on.
        if (Window* window = system.find(hWnd)) {
            window->style &= ~static_cast<DWORD>(WS_VISIBLE);
            activateNextLocked(system, hWnd);
        }
    }
    sendDestroy(hWnd);
    sendNcDestroy(hWnd);
    return TRUE;
}

// Default handling for the messages that read or change the stored title and icons, and for
// closing. The lock is taken inside the cases that touch a Window and is not held when WM_CLOSE or
// WM_SYSCOMMAND lead to further calls.
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto& system = WindowSystem::get();
    switch (Msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The initial title is stored here, so a window procedure that handles WM_NCCREATE without
        // passing it on must set its own text. An integer resource value is not a string pointer
        // and is skipped.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            std::lock_guard guard(system.lock);
            if (Window* window = system.find(hWnd))
                window->text = cs->lpszName;
        }
        // A nonzero result is what lets createWindow go on to WM_CREATE.
        return TRUE;
    }
    case WM_SETTEXT: {
        {
            std::lock_guard guard(system.lock);
            Window* window = system.find(hWnd);
            if (!window)
                return FALSE;
            // A null string clears the title.
            window->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            system.bump();
        }
        reportChange(hWnd, static_cast<int>(Change::Text));
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        int capacity = static_cast<int>(wParam);
        if (!buffer || capacity <= 0)
            return 0;
        std::lock_guard guard(system.lock);
        Window* window = system.find(hWnd);
        if (!window) {
            buffer[0] = 0;
            return 0;
        }
        // The capacity includes the terminator. For "Hello" and a capacity of 4, three characters
        // and a 0 are written and 3 is returned; a capacity of 1 writes only the terminator.
        int count = std::min(static_cast<int>(window->text.size()), capacity - 1);
        std::copy_n(window->text.data(), count, buffer);
        buffer[count] = 0;
        return count;
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard guard(system.lock);
        Window* window = system.find(hWnd);
        return window ? static_cast<LRESULT>(window->text.size()) : 0;
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system, so they are masked
        // off: 0xF062 still counts as SC_CLOSE, 0xF060. The command becomes WM_CLOSE so that the
        // window procedure can refuse to close.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETICON: {
        std::lock_guard guard(system.lock);
        Window* window = system.find(hWnd);
        if (!window)
            return 0;
        // Any wParam other than ICON_BIG uses the small icon slot. The old handle goes back to the
        // sender and is not destroyed here.
        HICON& slot = wParam == ICON_BIG ? window->iconBig : window->iconSmall;
        HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON: {
        std::lock_guard guard(system.lock);
        Window* window = system.find(hWnd);
        if (!window)
            return 0;
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? window->iconBig : window->iconSmall);
    }
    // 0 also means success for WM_CREATE, where createWindow treats only -1 as a refusal.
    default:
        return 0;
    }
}

// Calls the given procedure directly on the current thread, without going through SendMessageW and
// without taking the window lock.
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!lpPrevWndFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

// The answer holds only for the moment of the call, because the lock is released on return. Code
// that needs the Window itself must look it up under its own lock.
BOOL IsWindow(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    return system.find(hWnd) ? TRUE : FALSE;
}

// True only if the window and each of its ancestors have WS_VISIBLE, so a shown child of a hidden
// parent counts as hidden. The owner of a top-level window plays no part. An unknown handle gives
// FALSE without setting the last error.
BOOL IsWindowVisible(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.find(hWnd);
    if (!window)
        return FALSE;
    for (; window; window = window->isChild() ? system.find(window->parent) : nullptr)
        if (!(window->style & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

// Tests the window's own WS_DISABLED bit only; a disabled parent does not make its children report
// as disabled.
BOOL IsWindowEnabled(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = lookup(system, hWnd);
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

// Matches a parent at any depth, but neither the window itself nor an owner.
BOOL IsChild(HWND hWndParent, HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.find(hWnd);
    while (window && window->isChild()) {
        if (window->parent == hWndParent)
            return TRUE;
        window = system.find(window->parent);
    }
    return FALSE;
}

// Returns whether the window was disabled before the call, not whether the call worked. The bit
// changes under the lock and WM_ENABLE follows after it, so the handler already sees the new
// state.
BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    auto& system = WindowSystem::get();
    bool wasDisabled;
    {
        std::lock_guard guard(system.lock);
        Window* window = lookup(system, hWnd);
        if (!window)
            return FALSE;
        wasDisabled = (window->style & WS_DISABLED) != 0;
        if (bEnable)
            window->style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            window->style |= WS_DISABLED;
        if (!bEnable && window->queue->focus == hWnd)
            window->queue->focus = nullptr;
        system.bump();
    }
    // Equal means nothing changed: enabling an enabled window has wasDisabled false and !bEnable
    // false, so it returns FALSE without WM_ENABLE or a report.
    if (wasDisabled == !bEnable)
        return wasDisabled ? TRUE : FALSE;
    SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    reportChange(hWnd, static_cast<int>(Change::State));
    return wasDisabled ? TRUE : FALSE;
}

// Sets or clears WS_VISIBLE and returns the earlier visibility. Each command except SW_HIDE simply
// shows the window; size and position are not touched here.
BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    auto& system = WindowSystem::get();
    const bool show = nCmdShow != SW_HIDE;
    bool wasVisible;
    {
        std::lock_guard guard(system.lock);
        Window* window = lookup(system, hWnd);
        if (!window)
            return FALSE;
        wasVisible = (window->style & WS_VISIBLE) != 0;
        if (show)
            window->style |= WS_VISIBLE;
        else
            window->style &= ~static_cast<DWORD>(WS_VISIBLE);
        // Only top-level windows take part in activation. Showing activates even a window that was
        // already visible, unless the command is one of the two no-activate ones; hiding passes
        // the foreground on if this window held it.
        if (!window->isChild()) {
            if (show && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE)
                activateLocked(system, *window);
            else if (!show)
                activateNextLocked(system, hWnd);
        }
        system.bump();
    }
    // Message and report go out only when the visibility really changed, and after the lock is
    // released.
    if (wasVisible != show) {
        SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        reportChange(hWnd, static_cast<int>(Change::State));
    }
    return wasVisible ? TRUE : FALSE;
}

// Sends WM_SETTEXT instead of writing the text directly, so a window procedure can act on it or
// refuse it; DefWindowProcW does the storing. A zero result from the procedure becomes FALSE.
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    if (!lpString || nMaxCount <= 0)
        return 0;
    // Terminated before anything can fail, so the caller has an empty string if the handle is bad
    // or the window procedure writes nothing.
    lpString[0] = 0;
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
}

// The length leaves out the terminator, so a buffer for GetWindowTextW needs one character more.
int GetWindowTextLengthW(HWND hWnd)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace {
// Tells which slots hold pointer-sized values that a 32-bit LONG could cut short; the narrow calls
// refuse these. The GWL_ indexes are negative, so in a dialog each index from 0 up counts as
// pointer-sized. GWL_STYLE, GWL_EXSTYLE and GWL_ID are not in the list and stay open to narrow
// calls.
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

// Copies one slot into value, or returns false and leaves value alone for an unknown index. The
// caller holds the lock. The DWLP_ slots exist only for windows that have dialog set.
bool readSlot(WindowSystem& system, Window& window, int index, LONG_PTR& value)
{
    switch (index) {
    case GWL_STYLE:
        // Going through LONG sign-extends the 32 bits: a style of 0x80000000 reads as a negative
        // number in a 64-bit LONG_PTR, and narrowing it to LONG again gives the same bits.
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
        // One index serves both links: the parent for a child, the owner for a top-level window.
        // Unlike GetParent, this gives the owner even without WS_POPUP.
        value = reinterpret_cast<LONG_PTR>(window.isChild() ? window.parent : window.owner);
        return true;
    }
    (void)system;
    if (window.dialog) {
        if (index == DWLP_MSGRESULT) {
            value = window.msgResult;
            return true;
        }
        if (index == DWLP_DLGPROC) {
            value = reinterpret_cast<LONG_PTR>(window.dlgProc);
            return true;
        }
        if (index == DWLP_USER) {
            value = window.dlgUser;
            return true;
        }
    }
    return false;
}

// Counterpart of readSlot with fewer slots: GWL_HINSTANCE and GWL_HWNDPARENT have no case here, so
// they can be read but not written.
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
        // A null procedure is refused, so the window keeps the one it has.
        if (!value)
            return false;
        window.proc = reinterpret_cast<WNDPROC>(value);
        return true;
    }
    if (window.dialog) {
        if (index == DWLP_MSGRESULT) {
            window.msgResult = value;
            return true;
        }
        if (index == DWLP_DLGPROC) {
            window.dlgProc = reinterpret_cast<DLGPROC>(value);
            return true;
        }
        if (index == DWLP_USER) {
            window.dlgUser = value;
            return true;
        }
    }
    return false;
}

// Shared body of the two read calls; narrow marks the 32-bit one. A stored 0 looks like a failure,
// and the last error is not reset on success, so a caller must clear it beforehand to tell the two
// apart.
LONG_PTR getLong(HWND hWnd, int nIndex, bool narrow)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = lookup(system, hWnd);
    if (!window)
        return 0;
    if (narrow && pointerSlot(*window, nIndex)) {
        wince::debug::append(u"GetWindowLongW: a pointer-sized slot needs GetWindowLongPtrW on this host\r\n");
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value = 0;
    if (!readSlot(system, *window, nIndex, value)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return value;
}

// Shared body of the two write calls; returns the value the slot held before. Style bits are
// stored as given: changing WS_VISIBLE this way sends no WM_SHOWWINDOW and moves no activation.
LONG_PTR setLong(HWND hWnd, int nIndex, LONG_PTR value, bool narrow)
{
    auto& system = WindowSystem::get();
    LONG_PTR previous = 0;
    {
        std::lock_guard guard(system.lock);
        Window* window = lookup(system, hWnd);
        if (!window)
            return 0;
        if (narrow && pointerSlot(*window, nIndex)) {
            wince::debug::append(u"SetWindowLongW: a pointer-sized slot needs SetWindowLongPtrW on this host\r\n");
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        // The old value is read before it is overwritten. A slot that can be read but not written
        // fails in the second half, with nothing changed.
        if (!readSlot(system, *window, nIndex, previous) || !writeSlot(*window, nIndex, value)) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        system.bump();
    }
    if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
        reportChange(hWnd, static_cast<int>(Change::State));
    // The previous value may really be 0, so success is marked by a cleared last error. This comes
    // last so that the report cannot leave another code behind.
    SetLastError(ERROR_SUCCESS);
    return previous;
}
} // namespace

LONG GetWindowLongW(HWND hWnd, int nIndex)
{
    return static_cast<LONG>(getLong(hWnd, nIndex, true));
}

LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong)
{
    return static_cast<LONG>(setLong(hWnd, nIndex, dwNewLong, true));
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex)
{
    return getLong(hWnd, nIndex, false);
}

LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    return setLong(hWnd, nIndex, dwNewLong, false);
}

// GetParent: the parent of a child window, the owner of a WS_POPUP window, else null.
HWND GetParent(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = lookup(system, hWnd);
    if (!window)
        return nullptr;
    if (window->isChild())
        return window->parent;
    return (window->style & WS_POPUP) ? window->owner : nullptr;
}

// Walks the lists in the order they are kept: for top-level windows the front is the top, so
// GW_HWNDNEXT moves down. Null at either end of the list, or for no child or owner, sets no error;
// an unknown command sets ERROR_INVALID_PARAMETER.
HWND GetWindow(HWND hWnd, UINT uCmd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = lookup(system, hWnd);
    if (!window)
        return nullptr;
    if (uCmd == GW_CHILD)
        return window->children.empty() ? nullptr : window->children.front();
    if (uCmd == GW_OWNER)
        return window->isChild() ? nullptr : window->owner;
    // Siblings are the parent's children for a child and all top-level windows otherwise.
    const std::vector<HWND>* siblings = &system.topLevel;
    if (window->isChild()) {
        Window* parent = system.find(window->parent);
        if (!parent)
            return nullptr;
        siblings = &parent->children;
    }
    auto it = std::find(siblings->begin(), siblings->end(), hWnd);
    switch (uCmd) {
    case GW_HWNDFIRST:
        return siblings->front();
    case GW_HWNDLAST:
        return siblings->back();
    case GW_HWNDNEXT:
        return (it == siblings->end() || it + 1 == siblings->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == siblings->end() || it == siblings->begin()) ? nullptr : *(it - 1);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount)
{
    if (!lpClassName || nMaxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = lookup(system, hWnd);
    if (!window)
        return 0;
    const std::u16string& name = window->cls->name;
    // One place is kept for the terminator, so a long name is cut: a limit of 4 turns "Button"
    // into "But" and returns 3.
    int count = std::min(static_cast<int>(name.size()), nMaxCount - 1);
    std::copy_n(name.data(), count, lpClassName);
    lpClassName[count] = 0;
    return count;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = lookup(system, hWnd);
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
    Window* window = lookup(system, hWnd);
    if (!window)
        return FALSE;
    // A child's rect is stored relative to its parent's client area, a top-level rect already in
    // screen coordinates. With the parent's client origin at (100, 80), a child rect of 10, 20,
    // 60, 40 becomes 110, 100, 160, 120.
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
    // SWP_NOZORDER is needed because the null insert-after handle equals HWND_TOP and would
    // otherwise raise the window.
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// SetWindowPos: moves and sizes (WM_SIZE when the size changes), shows or hides, and
// raises top-level windows for HWND_TOP. Topmost bands are not kept.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    auto& system = WindowSystem::get();
    bool resized = false;
    int clientWidth = 0, clientHeight = 0;
    {
        std::lock_guard guard(system.lock);
        Window* window = lookup(system, hWnd);
        if (!window)
            return FALSE;
        RECT rect = window->rect;
        if (!(uFlags & SWP_NOMOVE)) {
            // Right and bottom shift before left and top are replaced, because the distance comes
            // from the old corner. Moving 10, 10, 110, 60 to X 30 adds 20 to the right edge,
            // giving 30 to 130 and the same width.
            rect.right += X - rect.left;
            rect.bottom += Y - rect.top;
            rect.left = X;
            rect.top = Y;
        }
        if (!(uFlags & SWP_NOSIZE)) {
            // Measured from the corner as it stands after any move, so moving and sizing in one
            // call combine correctly. Negative sizes become 0.
            rect.right = rect.left + std::max(cx, 0);
            rect.bottom = rect.top + std::max(cy, 0);
        }
        // Compared with the stored rect before it is overwritten; a pure move leaves this false
        // and sends no WM_SIZE.
        resized = (rect.right - rect.left) != (window->rect.right - window->rect.left)
            || (rect.bottom - rect.top) != (window->rect.bottom - window->rect.top);
        window->rect = rect;
        // The client size is taken under the lock and kept for the WM_SIZE sent later, when the
        // Window pointer may no longer be used.
        clientWidth = rect.right - rect.left;
        clientHeight = clientHeightOf(*window);
        // Only HWND_TOP changes the order, and only for top-level windows; other insert-after
        // values leave the list as it is.
        if (!(uFlags & SWP_NOZORDER) && !window->isChild() && hWndInsertAfter == HWND_TOP) {
            std::erase(system.topLevel, hWnd);
            system.topLevel.insert(system.topLevel.begin(), hWnd);
        }
        system.bump();
    }
    // ShowWindow takes the lock itself and sends messages, so it runs after this function's lock
    // scope has ended.
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    if (resized)
        SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
    reportChange(hWnd, static_cast<int>(Change::Position));
    return TRUE;
}

// Adds the client origin to the point, so with an origin of (110, 90) client point (5, 5) becomes
// (115, 95). A null point returns FALSE without setting the last error.
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = lookup(system, hWnd);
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
    Window* window = lookup(system, hWnd);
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
        Window* window = lookup(system, hWndFrom);
        if (!window)
            return 0;
        from = clientOrigin(system, *window);
    }
    if (hWndTo) {
        Window* window = lookup(system, hWndTo);
        if (!window)
            return 0;
        to = clientOrigin(system, *window);
    }
    // The offset is the source origin minus the target origin. From (100, 80) to (30, 50) it is
    // (70, 30), so point (5, 5) maps to (75, 35).
    LONG dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // x goes in the low word and y in the high word, each cut to 16 bits, so -5 is returned as
    // 0xFFFB. A result of 0 can mean equal origins as well as a bad handle.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Reports a content change for the whole window; the rectangle and the erase flag are not used. A
// null window succeeds and reports nothing.
BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL)
{
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (hWnd)
        reportChange(hWnd, static_cast<int>(Change::Content));
    return TRUE;
}

// Only checks the handle; no message is sent and no change is reported.
BOOL UpdateWindow(HWND hWnd)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Searches top-level windows from the front and returns the first match. A null class or title
// matches anything, comparison ignores case, and windows being destroyed are skipped. The title is
// read from the table, not asked for with WM_GETTEXT.
HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    for (HWND top : system.topLevel) {
        Window* window = system.find(top);
        if (!window || window->destroying)
            continue;
        if (lpClassName && !equalsNoCase(window->cls->name, lpClassName))
            continue;
        if (lpWindowName && !equalsNoCase(window->text, lpWindowName))
            continue;
        return top;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    if (!lpEnumFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The callback runs on a copy of the list and without the lock, so it may create or destroy
    // windows. Those destroyed meanwhile are skipped by the IsWindow test, and new ones are not
    // visited.
    std::vector<HWND> snapshot;
    {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        snapshot = system.topLevel;
    }
    for (HWND hwnd : snapshot)
        if (IsWindow(hwnd) && !lpEnumFunc(hwnd, lParam))
            break;
    return TRUE;
}

namespace {
// Appends descendants depth first, each window ahead of its own children: with children B and D,
// and C inside B, the order is B, C, D. The start window is not included. The caller holds the
// lock.
void collectDescendants(WindowSystem& system, HWND hwnd, std::vector<HWND>& out)
{
    Window* window = system.find(hwnd);
    if (!window)
        return;
    for (HWND child : window->children) {
        out.push_back(child);
        collectDescendants(system, child, out);
    }
}
} // namespace

// Visits all descendants, not just direct children, from a list collected beforehand as in
// EnumWindows. An unknown parent gives an empty list, so the callback is not called.
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    if (!lpEnumFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> snapshot;
    {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        collectDescendants(system, hWndParent, snapshot);
    }
    for (HWND hwnd : snapshot)
        if (IsWindow(hwnd) && !lpEnumFunc(hwnd, lParam))
            break;
    return TRUE;
}

// Returns the id of the thread that created the window. The process id is that of the calling
// process, whichever window is asked about.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = lookup(system, hWnd);
    if (!window)
        return 0;
    if (lpdwProcessId)
        *lpdwProcessId = GetCurrentProcessId();
    return window->thread;
}

BOOL SetForegroundWindow(HWND hWnd)
{
    auto& system = WindowSystem::get();
    {
        std::lock_guard guard(system.lock);
        Window* window = topLevelOf(system, hWnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        activateLocked(system, *window);
        // A child handle stands for its top-level ancestor, so the report must name the window
        // that was really activated.
        hWnd = window->hwnd;
    }
    reportChange(hWnd, static_cast<int>(Change::Activation));
    return TRUE;
}

HWND GetForegroundWindow(void)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    return system.foreground;
}

HWND SetActiveWindow(HWND hWnd)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    HWND previous;
    {
        std::lock_guard guard(system.lock);
        Window* window = topLevelOf(system, hWnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Read before activation, while the queue still holds the old value. A handle that no
        // longer resolves is returned as null.
        previous = system.find(queue->active) ? queue->active : nullptr;
        activateLocked(system, *window);
        hWnd = window->hwnd;
    }
    reportChange(hWnd, static_cast<int>(Change::Activation));
    return previous;
}

HWND GetActiveWindow(void)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    std::lock_guard guard(system.lock);
    return system.find(queue->active) ? queue->active : nullptr;
}

// Finds the most recently activated visible window among this one and those it owns, directly or
// through other owned windows. A child or an owned window is returned unchanged.
HWND GetLastActivePopup(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = lookup(system, hWnd);
    if (!window)
        return nullptr;
    if (window->isChild() || window->owner)
        return hWnd;
    Window* best = window;
    for (HWND top : system.topLevel) {
        Window* candidate = system.find(top);
        if (!candidate || candidate == window || candidate->destroying || !(candidate->style & WS_VISIBLE))
            continue;
        bool owned = false;
        // Follows the owner chain upwards, so a popup of a popup counts too. With activation 3 for
        // the window, 5 for its popup and 8 for that popup's own, the last one wins.
        for (Window* w = system.find(candidate->owner); w; w = system.find(w->owner))
            if (w == window) {
                owned = true;
                break;
            }
        if (owned && candidate->activation > best->activation)
            best = candidate;
    }
    return best->hwnd;
}

// Records the focus in the calling thread's queue and returns the window that had it; null clears
// it. A null result means either that no live window had the focus or that the handle was bad,
// which sets the last error.
HWND SetFocus(HWND hWnd)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    std::lock_guard guard(system.lock);
    if (hWnd && !lookup(system, hWnd))
        return nullptr;
    HWND previous = system.find(queue->focus) ? queue->focus : nullptr;
    queue->focus = hWnd;
    return previous;
}

HWND GetFocus(void)
{
    auto& system = WindowSystem::get();
    auto queue = currentQueue();
    std::lock_guard guard(system.lock);
    // The handle is checked because removeWindow clears only the queue of the window's own thread,
    // while SetFocus may have recorded the window in another thread's queue.
    return system.find(queue->focus) ? queue->focus : nullptr;
}

BOOL BringWindowToTop(HWND hWnd)
{
    // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE. The order
    // changes for top-level windows only; a child keeps its place among its siblings.
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
