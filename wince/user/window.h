// The window object behind an HWND. Internal to wince_user; every field is read and
// written under WindowSystem::lock.
#pragma once

#include "window_system.h"

namespace wince::user {

// The state of a built-in control (list items, check state, ...).
class ControlState {
public:
    virtual ~ControlState() = default;
};

struct Window {
    HWND hwnd = nullptr;
    DWORD thread = 0;
    std::shared_ptr<ThreadQueue> queue;
    std::shared_ptr<const WindowClass> cls;
    WNDPROC proc = nullptr;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HWND parent = nullptr; // child windows
    HWND owner = nullptr;  // top-level windows
    HINSTANCE instance = nullptr;
    RECT rect {}; // relative to the parent's client area, or the screen
    LONG_PTR userData = 0;
    std::vector<HWND> children; // in creation (tab) order
    HFONT font = nullptr;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    uint64_t activation = 0;
    bool destroying = false;

    // Dialogs (and message boxes, which are dialogs).
    bool dialog = false;
    DLGPROC dlgProc = nullptr;
    LONG_PTR msgResult = 0;
    LONG_PTR dlgUser = 0;
    int templateId = -1;
    int baseX = 6;
    int baseY = 13;
    int defId = 0;
    bool ended = false;
    INT_PTR result = 0;
    HWND disabledOwner = nullptr; // the owner its modal loop disabled

    bool messageBox = false;
    UINT boxStyle = 0;
    std::u16string boxText;

    std::unique_ptr<ControlState> control;

    bool isChild() const { return (style & WS_CHILD) != 0; }
    template <typename T> T* state() const { return dynamic_cast<T*>(control.get()); }
};

// The height of a caption bar: the part of a WS_CAPTION window outside its client area.
constexpr int kCaptionHeight = 26;

} // namespace wince::user
