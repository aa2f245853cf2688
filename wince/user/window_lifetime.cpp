// Window creation and destruction: the window table's entries from CreateWindowExW's
// WM_NCCREATE to DestroyWindow's WM_NCDESTROY.
#include "window_lifetime.h"
#include "window_activation.h"
#include "window_changes.h"
#include "window_geometry.h"
#include "window_hierarchy.h"
#include "window_table.h"

#include <algorithm>

#include <wince/user/platform.h>

namespace wince::user {

namespace {
thread_local CreationHook t_hook = nullptr;
thread_local void* t_hookContext = nullptr;

// Removes a window from the table once its WM_NCDESTROY is done.
void removeWindow(HWND hwnd)
{
    auto& system = WindowSystem::get();
    {
        std::lock_guard guard(system.lock);
        auto window = system.findShared(hwnd);
        if (!window)
            return;
        if (window->isChild()) {
            if (Window* parent = system.find(window->parent))
                std::erase(parent->children, hwnd);
        } else {
            std::erase(system.topLevel, hwnd);
        }
        if (system.foreground == hwnd)
            activateNextLocked(system, hwnd);
        if (window->queue->active == hwnd)
            window->queue->active = nullptr;
        if (window->queue->focus == hwnd)
            window->queue->focus = nullptr;
        --window->queue->windowCount;
        system.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
        system.bump();
    }
    reportChange(hwnd, Change::Destroyed);
}

std::vector<HWND> childrenOf(HWND hwnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.find(hwnd);
    return window ? window->children : std::vector<HWND> {};
}

void sendDestroy(HWND hwnd)
{
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : childrenOf(hwnd))
        sendDestroy(child);
}

void sendNcDestroy(HWND hwnd)
{
    for (HWND child : childrenOf(hwnd))
        sendNcDestroy(child);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    removeWindow(hwnd);
}
} // namespace

void hookNextWindow(CreationHook hook, void* context)
{
    t_hook = hook;
    t_hookContext = context;
}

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
            parent = child ? system.find(params.parent) : topLevelOf(system, params.parent);
            if (!parent) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        }
        auto window = std::make_shared<Window>();
        // Unique on the device: the process id above the process's own count.
        static_assert(sizeof(uintptr_t) >= 8, "window handles carry the process id in their high 32 bits");
        hwnd = reinterpret_cast<HWND>((static_cast<uintptr_t>(GetCurrentProcessId()) << 32) | system.nextHandle);
        system.nextHandle += 4;
        window->hwnd = hwnd;
        window->thread = queue->tid;
        window->queue = queue;
        window->cls = cls;
        window->proc = cls->proc;
        window->style = params.style & ~static_cast<DWORD>(WS_VISIBLE);
        window->exStyle = params.exStyle;
        window->instance = params.instance;
        window->id = child ? params.id : 0;
        int x = params.x == CW_USEDEFAULT ? 0 : params.x;
        int y = params.y == CW_USEDEFAULT ? 0 : params.y;
        int width = params.width, height = params.height;
        if (params.width == CW_USEDEFAULT) {
            width = GetSystemMetrics(SM_CXSCREEN);
            height = GetSystemMetrics(SM_CYSCREEN);
        }
        window->rect = RECT { x, y, x + std::max(width, 0), y + std::max(height, 0) };
        if (child) {
            window->parent = parent->hwnd;
            parent->children.push_back(hwnd);
        } else {
            window->owner = parent ? parent->hwnd : nullptr;
            system.topLevel.insert(system.topLevel.begin(), hwnd);
        }
        ++queue->windowCount;
        if (params.prepare)
            params.prepare(*window);
        system.windows.emplace(reinterpret_cast<uintptr_t>(hwnd), window);
        system.bump();
        clientWidth = window->rect.right - window->rect.left;
        clientHeight = clientHeightOf(*window);
    }
    if (CreationHook hook = t_hook) {
        t_hook = nullptr;
        hook(hwnd, t_hookContext);
    }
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
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))
        || SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
    reportChange(hwnd, Change::Created);
    if (params.style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

} // namespace wince::user

using namespace wince::user;

// CreateWindowExW: sends WM_NCCREATE and WM_CREATE (FALSE from the first or -1 from the
// second destroys the window and fails with ERROR_INVALID_PARAMETER), then WM_SIZE;
// WS_VISIBLE then shows it. hMenu is the control id of a child window; a top-level window
// is owned by hWndParent's top-level window. CW_USEDEFAULT places the window at 0,0 and,
// as the width, sizes it to the whole screen. Window handles are unique on the device and
// never reused. ERROR_CANNOT_FIND_WND_CLASS for an unknown class, and with a debug line
// for a class atom (not supported); ERROR_TLW_WITH_WSCHILD for WS_CHILD without a parent,
// ERROR_INVALID_WINDOW_HANDLE for a parent that does not exist.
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
    params.id = static_cast<int>(reinterpret_cast<INT_PTR>(hMenu));
    params.instance = hInstance;
    params.param = lpParam;
    return createWindow(params);
}

// DestroyWindow: only the owner thread may destroy a window (ERROR_ACCESS_DENIED). Owned
// windows of the same thread go first; WM_DESTROY reaches the window before its children,
// WM_NCDESTROY the children first. Destroying the foreground window passes activation on
// as hiding it does (ShowWindow). A window already being destroyed answers TRUE at once.
BOOL DestroyWindow(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::vector<HWND> owned;
    {
        std::lock_guard guard(system.lock);
        Window* window = system.lookup(hWnd);
        if (!window)
            return FALSE;
        if (window->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (window->destroying)
            return TRUE;
        window->destroying = true;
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
        if (Window* window = system.find(hWnd)) {
            window->style &= ~static_cast<DWORD>(WS_VISIBLE);
            activateNextLocked(system, hWnd);
        }
    }
    sendDestroy(hWnd);
    sendNcDestroy(hWnd);
    return TRUE;
}

// IsWindow: also true for a live top-level window of another process of the device.
BOOL IsWindow(HWND hWnd)
{
    {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        if (system.find(hWnd))
            return TRUE;
    }
    return isForeignHandle(hWnd) && findForeignWindow(hWnd) ? TRUE : FALSE;
}
