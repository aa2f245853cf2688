// The keys of the hands-free dialog and of the DTMF keypad: both templates number them
// alike, in the order "1" to "9", "0", "*", "#".
#pragma once

#include "Keypad.h"
#include "resource.h"

inline constexpr KeypadKeys kKeypadKeys = { {
    { IDC_KEY_1, u'1' }, { IDC_KEY_2, u'2' }, { IDC_KEY_3, u'3' },
    { IDC_KEY_4, u'4' }, { IDC_KEY_5, u'5' }, { IDC_KEY_6, u'6' },
    { IDC_KEY_7, u'7' }, { IDC_KEY_8, u'8' }, { IDC_KEY_9, u'9' },
    { IDC_KEY_0, u'0' }, { IDC_KEY_STAR, u'*' }, { IDC_KEY_POUND, u'#' },
} };
static_assert(IsTelephoneKeypad(kKeypadKeys));
