// The window object behind an HWND. Internal to wince_user; every field is read and
// written under WindowSystem::lock. What only some windows have lives in state objects
// of its own: a dialog's (DialogState, MessageBoxState for message boxes) and a built-in
// control's (ControlState).
#pragma once

#include "dialog_state.h"
#include "window_system.h"

namespace wince::user {

// The state of a built-in control (list items, check state, ...); control_states.h.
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

    std::unique_ptr<DialogState> dialog; // dialogs and message boxes only
    std::unique_ptr<ControlState> control; // built-in controls only

    bool isChild() const { return (style & WS_CHILD) != 0; }
    MessageBoxState* messageBox() const { return dynamic_cast<MessageBoxState*>(dialog.get()); }
    template <typename T> T* state() const { return dynamic_cast<T*>(control.get()); }
};

} // namespace wince::user
