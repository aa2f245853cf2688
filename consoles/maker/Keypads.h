// The keys of the phone page and of the DTMF keypad. The two templates swap "*" and "0":
// the phone page has "0" on 1030 and "*" on 1031, the keypad the other way round. Each
// table is in the order of its dialog's message map.
#pragma once

#include "Keypad.h"
#include "resource.h"

inline constexpr KeypadKeys kPhonePageKeys = { {
    { IDC_KEY_1, u'1' }, { IDC_KEY_2, u'2' }, { IDC_KEY_3, u'3' },
    { IDC_KEY_4, u'4' }, { IDC_KEY_5, u'5' }, { IDC_KEY_6, u'6' },
    { IDC_KEY_7, u'7' }, { IDC_KEY_8, u'8' }, { IDC_KEY_9, u'9' },
    { IDC_HF_KEY_STAR, u'*' }, { IDC_HF_KEY_0, u'0' }, { IDC_KEY_POUND, u'#' },
} };
static_assert(IsTelephoneKeypad(kPhonePageKeys));

inline constexpr KeypadKeys kDtmfKeys = { {
    { IDC_KEY_1, u'1' }, { IDC_KEY_2, u'2' }, { IDC_KEY_3, u'3' },
    { IDC_KEY_4, u'4' }, { IDC_KEY_5, u'5' }, { IDC_KEY_6, u'6' },
    { IDC_KEY_7, u'7' }, { IDC_KEY_8, u'8' }, { IDC_KEY_9, u'9' },
    { IDC_DTMF_KEY_STAR, u'*' }, { IDC_DTMF_KEY_0, u'0' }, { IDC_KEY_POUND, u'#' },
} };
static_assert(IsTelephoneKeypad(kDtmfKeys));
