// Dialog creation and the modal loop, shared by dialogs and message boxes.
#pragma once

#include <functional>

#include "window.h"

namespace wince::user {

// Creates a dialog from its template; WM_INITDIALOG has been handled on return. The
// dialog is shown when the template says WS_VISIBLE or `show` is set. `state` becomes
// the window's dialog state (a plain DialogState when null); `prepare` runs under the
// lock once the window holds it, before the first message.
HWND createDialog(HINSTANCE instance, const wince::res::Dialog& dialog, HWND owner, DLGPROC proc, LPARAM param,
                  bool show, std::unique_ptr<DialogState> state = nullptr,
                  const std::function<void(Window&)>& prepare = {});

// Makes a modal dialog: the owner is disabled first (WM_INITDIALOG already sees it
// disabled), then the loop dispatches every message of the thread until EndDialog (or
// WM_QUIT, which is posted again); the dialog is destroyed and its result returned, -1
// when it cannot be made.
INT_PTR runModal(HINSTANCE instance, const wince::res::Dialog& dialog, HWND owner, DLGPROC proc, LPARAM param,
                 std::unique_ptr<DialogState> state = nullptr, const std::function<void(Window&)>& prepare = {});

// The controls of the group (WS_GROUP to WS_GROUP) that holds `control`, in order
// (dialog_items.cpp).
std::vector<HWND> groupOf(HWND control);

int mulDiv(int number, int numerator, int denominator);

} // namespace wince::user
