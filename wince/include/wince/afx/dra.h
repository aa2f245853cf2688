// Display-resolution awareness: the display mode and the relayout of a dialog from a
// second template.
#pragma once

#include <windows.h>

// TRUE unless the program turned it off with AfxEnableDRA(FALSE).
BOOL AfxIsDRAEnabled();
void AfxEnableDRA(BOOL bEnable);

namespace DRA {
enum DisplayMode { Landscape, Portrait, Square };
// From the display's size: taller than wide is portrait, wider than tall landscape.
DisplayMode GetDisplayMode();
// Moves and sizes each control that the template names to the template's place
// (dialog units of this dialog), gives static controls and buttons the template's text,
// and leaves every other control, and every control's state (a list's lines and
// selection), as it is. FALSE when the template or the dialog is missing.
BOOL RelayoutDialog(HINSTANCE hInst, HWND hDlg, LPCWSTR iddTemplate);
} // namespace DRA
