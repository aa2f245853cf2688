// The class registry: the built-in classes, RegisterClassW and the class of a window.
#include "window.h"
#include "controls_internal.h"

#include <algorithm>

namespace wince::user {

namespace {
struct Builtin {
    const char16_t* name;
    WNDPROC proc;
};
const Builtin kBuiltins[] = {
    { u"BUTTON", buttonProc },
    { u"STATIC", staticProc },
    { u"EDIT", editProc },
    { u"LISTBOX", listBoxProc },
    { u"COMBOBOX", comboBoxProc },
    { u"SysListView32", listViewProc },
    { u"msctls_progress32", progressProc },
    { u"Dialog", dialogProc },
};
} // namespace

void registerBuiltinClasses(WindowSystem& system)
{
    for (const auto& builtin : kBuiltins) {
        auto cls = std::make_shared<WindowClass>();
        cls->name = builtin.name;
        cls->proc = builtin.proc;
        cls->builtin = true;
        system.classes.push_back(std::move(cls));
    }
}

std::shared_ptr<const WindowClass> WindowSystem::findClass(std::u16string_view name) const
{
    for (const auto& cls : classes)
        if (equalsNoCase(cls->name, name))
            return cls;
    return nullptr;
}

} // namespace wince::user

using namespace wince::user;

// RegisterClassW: class names are case-insensitive and the process's own (hInstance is
// recorded, not part of the name); ERROR_CLASS_ALREADY_EXISTS for a name in use, the
// built-in control classes included. An atom as the name, or no procedure, fails with
// ERROR_INVALID_PARAMETER. cbClsExtra and cbWndExtra are accepted but no extra bytes
// exist; the icon, cursor and brush are not used. The atom returned only reports success:
// CreateWindowExW takes class names.
ATOM RegisterClassW(const WNDCLASSW* lpWndClass)
{
    if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc
        || IS_INTRESOURCE(lpWndClass->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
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

// GetClassNameW: the class name as registered, cut to nMaxCount - 1 units and terminated;
// the length copied. ERROR_INVALID_PARAMETER for no buffer, ERROR_INVALID_WINDOW_HANDLE
// for no window.
int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount)
{
    if (!lpClassName || nMaxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.lock);
    Window* window = system.lookup(hWnd);
    if (!window)
        return 0;
    const std::u16string& name = window->cls->name;
    int count = std::min(static_cast<int>(name.size()), nMaxCount - 1);
    std::copy_n(name.data(), count, lpClassName);
    lpClassName[count] = 0;
    return count;
}
