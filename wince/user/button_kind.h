// What a button is, by the type in its style: decided here once for the button's own
// behaviour, the automation channel's reading of it and the display's drawing of it.
#pragma once

#include <windows.h>

namespace wince::user {

enum class ButtonKind {
    PushButton,
    DefaultPushButton,
    CheckBox, // BS_CHECKBOX, BS_AUTOCHECKBOX
    ThreeStateBox, // BS_3STATE, BS_AUTO3STATE: may also be indeterminate
    RadioButton, // BS_RADIOBUTTON, BS_AUTORADIOBUTTON
    GroupBox,
    Other, // user and owner-drawn buttons: drawn as push buttons, never checked
};

inline ButtonKind buttonKindOf(DWORD style)
{
    switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
        return ButtonKind::PushButton;
    case BS_DEFPUSHBUTTON:
        return ButtonKind::DefaultPushButton;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        return ButtonKind::CheckBox;
    case BS_3STATE:
    case BS_AUTO3STATE:
        return ButtonKind::ThreeStateBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return ButtonKind::RadioButton;
    case BS_GROUPBOX:
        return ButtonKind::GroupBox;
    default:
        return ButtonKind::Other;
    }
}

// Check boxes and radio buttons keep a check state; the others answer BST_UNCHECKED.
inline bool keepsCheck(ButtonKind kind)
{
    return kind == ButtonKind::CheckBox || kind == ButtonKind::ThreeStateBox || kind == ButtonKind::RadioButton;
}

} // namespace wince::user
