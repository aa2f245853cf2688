// The font the console's dialogs show their lists and edits in.
#pragma once

#include <afxwin.h>

// Creates `font` from a description that is all zero but the height and the face
// "宋体" (the device's Chinese system font).
BOOL CreateDialogFont(CFont& font, LONG height);
