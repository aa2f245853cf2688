// Fonts and icons: handles to recorded descriptions. Nothing is drawn.
#include "window.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

struct GdiTable {
    std::mutex lock;
    uintptr_t next = 0x00A00000;
    std::map<uintptr_t, LOGFONTW> fonts;
    std::map<uintptr_t, std::pair<HINSTANCE, WORD>> icons;
    uintptr_t systemFont = 0;
    uintptr_t guiFont = 0;
};

GdiTable& table()
{
    static GdiTable* t = new GdiTable; // handles stay valid during exit handlers
    return *t;
}

uintptr_t addFont(GdiTable& t, const LOGFONTW& font)
{
    uintptr_t handle = t.next;
    t.next += 4;
    t.fonts[handle] = font;
    return handle;
}

LOGFONTW tahoma(LONG height)
{
    LOGFONTW font {};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    std::u16string_view face = u"Tahoma";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    return font;
}

} // namespace

// CreateFontIndirectW: records the description (the face name cut to 31 units) under a
// new handle; nothing is matched or drawn, and GetObjectW reads it back. Null fails with
// ERROR_INVALID_PARAMETER.
HFONT CreateFontIndirectW(const LOGFONTW* lplf)
{
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& t = table();
    std::lock_guard guard(t.lock);
    LOGFONTW copy = *lplf;
    copy.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(addFont(t, copy));
}

// DeleteObject: forgets a font; the stock fonts are kept and still answer TRUE. FALSE
// with ERROR_INVALID_HANDLE for any other handle, one already deleted included.
BOOL DeleteObject(HGDIOBJ hObject)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto handle = reinterpret_cast<uintptr_t>(hObject);
    if (handle && (handle == t.systemFont || handle == t.guiFont))
        return TRUE;
    if (t.fonts.erase(handle))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// GetObjectW: copies a font's LOGFONTW, cbBuffer bytes at most, and returns the bytes
// copied; a null buffer asks for the size. Only fonts are objects here: any other handle
// answers 0 with ERROR_INVALID_HANDLE.
int GetObjectW(HGDIOBJ h, int cbBuffer, LPVOID lpvObject)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.fonts.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.fonts.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!lpvObject)
        return sizeof(LOGFONTW);
    int size = std::min(cbBuffer, static_cast<int>(sizeof(LOGFONTW)));
    if (size <= 0)
        return 0;
    std::memcpy(lpvObject, &it->second, static_cast<size_t>(size));
    return size;
}

// GetStockObject: SYSTEM_FONT and DEFAULT_GUI_FONT, both "Tahoma" as on the device (13
// and 11 pixels high); other stock objects fail with ERROR_INVALID_PARAMETER and a debug
// line.
HGDIOBJ GetStockObject(int fnObject)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    switch (fnObject) {
    case SYSTEM_FONT:
        if (!t.systemFont)
            t.systemFont = addFont(t, tahoma(-13));
        return reinterpret_cast<HGDIOBJ>(t.systemFont);
    case DEFAULT_GUI_FONT:
        if (!t.guiFont)
            t.guiFont = addFont(t, tahoma(-11));
        return reinterpret_cast<HGDIOBJ>(t.guiFont);
    }
    wince::debug::append(u"GetStockObject: object not supported\r\n");
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// LoadIconW: a new handle for an icon group that hInstance's resources list by id (the
// program's when hInstance registered none); windows record it through WM_SETICON,
// nothing draws it. Names fail with ERROR_RESOURCE_NAME_NOT_FOUND and a debug line, an id
// the resources do not list with ERROR_RESOURCE_NAME_NOT_FOUND.
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName)
{
    if (!IS_INTRESOURCE(lpIconName)) {
        wince::debug::append(u"LoadIconW: icons are found by id only\r\n");
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpIconName));
    const wince::res::Module* module = wince::res::findModule(hInstance);
    if (!module || std::find(module->icons, module->icons + module->iconCount, id) == module->icons + module->iconCount) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto& t = table();
    std::lock_guard guard(t.lock);
    uintptr_t handle = t.next;
    t.next += 4;
    t.icons[handle] = { hInstance, id };
    return reinterpret_cast<HICON>(handle);
}

// DestroyIcon: forgets a handle of LoadIconW; ERROR_INVALID_HANDLE for any other.
BOOL DestroyIcon(HICON hIcon)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    if (t.icons.erase(reinterpret_cast<uintptr_t>(hIcon)))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
