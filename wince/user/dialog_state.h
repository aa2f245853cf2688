// The state of a dialog window, and of a message box (a dialog the system builds from
// the box's style). Internal to wince_user; read and written under WindowSystem::lock.
#pragma once

#include <windows.h>

#include <string>

namespace wince::user {

struct DialogState {
    virtual ~DialogState() = default;

    DLGPROC proc = nullptr;  // DWLP_DLGPROC
    LONG_PTR msgResult = 0;  // DWLP_MSGRESULT
    LONG_PTR user = 0;       // DWLP_USER
    int templateId = -1;     // the template's resource id; -1 when it has none
    int baseX = 6;           // the template font's base units, for MapDialogRect
    int baseY = 13;
    int defId = 0;           // DM_SETDEFID / DM_GETDEFID
    bool ended = false;      // EndDialog was called
    INT_PTR result = 0;      // EndDialog's value
    HWND disabledOwner = nullptr; // the owner its modal loop disabled
};

struct MessageBoxState final : DialogState {
    UINT style = 0; // the MB_ flags MessageBoxW was given
    std::u16string text;
    bool built = false; // its buttons exist: it can be answered
};

} // namespace wince::user
