// Window procedures of the built-in classes and the platform's private messages.
#pragma once

#include "window.h"

namespace wince::user {

LRESULT buttonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT editProc(HWND, UINT, WPARAM, LPARAM);
LRESULT listBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT comboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT listViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT progressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT dialogProc(HWND, UINT, WPARAM, LPARAM);

// A tap on item wParam of a list (list box, combo box, list view): the device's scroll
// and tap folded into one message, since headless lists have no scroll geometry.
constexpr UINT WM_WINCE_TAPITEM = 0x03E0;
// The scroll bar of a list (list box, combo box's list, list view) or the wheel over
// one: line wParam shown first.
constexpr UINT WM_WINCE_SCROLLTO = 0x03E1;

// Sends WM_COMMAND (id, code) from a control to its parent.
void notifyParent(HWND control, UINT code);

} // namespace wince::user
