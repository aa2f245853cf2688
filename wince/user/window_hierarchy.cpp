// The window tree: parents and owners, siblings in z-order, and the enumerations.
#include "window_hierarchy.h"
#include "window_table.h"

#include <algorithm>

namespace wince::user {

// Answers questions about the window tree, reorders the top-level windows and runs the
// enumerations. Children are reached through parent links and child lists, while owned windows are
// top-level themselves and point to their owner, so the two relations are walked separately. The
// front of the top-level list is the top of the z-order. Queries hold the system lock throughout;
// the enumerations copy the handles under it and call back after its release, so a callback may
// create or destroy windows.
Window* topLevelOf(WindowSystem& system, HWND hwnd)
{
    Window* window = system.find(hwnd);
    while (window && window->isChild())
        window = system.find(window->parent);
    return window;
}

// The walk starts at the window's owner, so a window never counts as owning itself unless the
// owner links form a loop. If A owns B and B owns C, C is owned by both.
bool isOwnedBy(WindowSystem& system, const Window& window, HWND owner)
{
    for (Window* w = system.find(window.owner); w; w = system.find(w->owner))
        if (w->hwnd == owner)
            return true;
    return false;
}

void raiseLocked(WindowSystem& system, const Window& window)
{
    auto& order = system.topLevel;
    // A handle outside the top-level list, such as a child's, must stop here, or the push_back
    // below would add it to that list.
    if (std::find(order.begin(), order.end(), window.hwnd) == order.end())
        return;
    std::vector<HWND> raised, rest;
    // Splits the list in two without changing the order inside either part. With A owning B and C,
    // raising A turns X, C, A, B, Y into C, B, A, X, Y.
    for (HWND top : order) {
        if (top == window.hwnd)
            continue;
        Window* w = system.find(top);
        (w && isOwnedBy(system, *w, window.hwnd) ? raised : rest).push_back(top);
    }
    raised.push_back(window.hwnd);
    raised.insert(raised.end(), rest.begin(), rest.end());
    order = std::move(raised);
}

} // namespace wince::user

using namespace wince::user;

// GetParent: the parent of a child window, the owner of a WS_POPUP window, else null.
HWND GetParent(HWND hWnd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    if (!window)
        return nullptr;
    if (window->isChild())
        return window->parent;
    return (window->style & WS_POPUP) ? window->owner : nullptr;
}

// GW_CHILD and GW_OWNER are answered from the window itself; the other commands search its
// siblings, which are the parent's children for a child and the top-level list otherwise.
// createWindow puts a new top-level window at the front of its list but appends a child at the
// back.
HWND GetWindow(HWND hWnd, UINT uCmd)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    if (!window)
        return nullptr;
    if (uCmd == GW_CHILD)
        return window->children.empty() ? nullptr : window->children.front();
    if (uCmd == GW_OWNER)
        return window->isChild() ? nullptr : window->owner;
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
        // front and back need a non-empty list, which holds because the window itself is listed
        // among its siblings.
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

// Climbs from hWnd, comparing parents only, so a window is not its own child and an owned window
// is not a child of its owner.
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

HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName)
{
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    for (HWND top : system.topLevel) {
        Window* window = system.find(top);
        // DestroyWindow sets destroying well before the handle leaves the list, so a dying window
        // is still met here and must be passed over.
        if (!window || window->destroying)
            continue;
        // A null class or window name matches every window; with both given, both must match, and
        // the topmost match wins.
        if (lpClassName && !equalsNoCase(window->cls->name, lpClassName))
            continue;
        if (lpWindowName && !equalsNoCase(window->text, lpWindowName))
            continue;
        return top;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

// EnumWindows: every top-level window of the device, hidden ones too: this process's,
// topmost first, then those of the other processes by process id, each process's topmost
// first. Deviation: there is no z-order across processes.
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    if (!lpEnumFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> snapshot;
    {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        snapshot = system.topLevel;
    }
    // An earlier callback may have destroyed a window in the snapshot, hence the IsWindow check;
    // windows created meanwhile are not visited.
    for (HWND hwnd : snapshot)
        if (IsWindow(hwnd) && !lpEnumFunc(hwnd, lParam))
            return TRUE;
    for (const auto& foreign : foreignTopLevelWindows())
        if (!lpEnumFunc(foreign.hwnd, lParam))
            break;
    return TRUE;
}

namespace {
// Lists each child directly before its own descendants: children A and B, with A1 inside A, give
// A, A1, B. The starting window is left out, and an unknown handle adds nothing. Needs the lock
// for the whole recursion.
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

// GetWindowThreadProcessId: the thread that made the window and its process; a
// top-level window of another process of the device answers too. 0 for no window.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    // Windows of other processes are not in this process's table, so their handles are answered
    // first, without taking the lock here.
    if (isForeignHandle(hWnd)) {
        auto foreign = findForeignWindow(hWnd);
        if (!foreign) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (lpdwProcessId)
            *lpdwProcessId = foreign->pid;
        return foreign->thread;
    }
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    if (!window)
        return 0;
    if (lpdwProcessId)
        *lpdwProcessId = GetCurrentProcessId();
    return window->thread;
}
