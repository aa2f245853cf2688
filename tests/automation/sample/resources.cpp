// The sample program's resources: one dialog and its icon.
#include <windows.h>

#include "resource.h"

namespace {
using namespace wince::res;

// The order matters: WS_GROUP on Mode A opens the radio group and WS_GROUP on Loud ends it, so a
// control put between them would join the group.
const DialogItem kSampleItems[] = {
    PushButton(u"Hello", IDC_HELLO, 7, 7, 50, 14),
    EditText(IDC_NAME, 7, 25, 80, 14),
    ListBox(IDC_NAMES, 95, 7, 80, 60, LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS | WS_BORDER | WS_VSCROLL),
    AutoRadioButton(u"Mode A", IDC_MODE_A, 7, 45, 40, 12, WS_GROUP),
    AutoRadioButton(u"Mode B", IDC_MODE_B, 50, 45, 40, 12),
    AutoCheckBox(u"Loud", IDC_LOUD, 7, 60, 40, 12, WS_GROUP),
    PushButton(u"Add", IDC_ADD, 7, 75, 50, 14, WS_GROUP),
    Control(nullptr, IDC_ROWS, WC_LISTVIEWW, WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 95, 70, 80, 40),
    Control(nullptr, IDC_PROGRESS, PROGRESS_CLASSW, WS_VISIBLE, 7, 115, 168, 8),
    PushButton(u"Worker", IDC_WORKER, 7, 92, 50, 14),
    LText(u"ready", IDC_STATUS, 7, 128, 168, 10),
    PushButton(u"Quit", IDC_QUIT, 125, 140, 50, 14),
    PushButton(u"Busy", IDC_BUSY, 65, 140, 50, 14),
};
// The width of 182 leaves a margin of 7 after the rightmost controls, which end at 175 (95 + 80
// and 7 + 168).
const Dialog kDialogs[] = {
    { IDD_SAMPLE, u"Sample", 0, 0, 182, 160, WS_POPUP | WS_CAPTION | DS_SETFONT, WS_EX_CAPTIONOKBTN, u"MS Shell Dlg", 8,
      kSampleItems, std::size(kSampleItems) },
};
const WORD kIcons[] = { IDI_SAMPLE };
const Module kModule { kDialogs, std::size(kDialogs), kIcons, std::size(kIcons), true };
// Constructed during static initialization, and after kModule because it stands below it in the
// same file.
const Registration g_resources(kModule);
} // namespace
