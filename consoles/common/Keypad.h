// The twelve-key telephone keypad of the consoles' phone dialogs and DTMF keypads: a
// table of each key's button and character, and the message-map entries that hand the
// dialog the character of the key clicked. The class library calls a command handler
// with nothing, so each key has an entry of its own that carries its character.
#pragma once

#include <afxwin.h>

#include <array>
#include <cstddef>

// One key: its button's control id and the character it stands for.
struct KEYPAD_KEY {
    UINT nID;
    WCHAR chKey;
};

// A dialog's twelve keys, in the order its message map lists them.
using KeypadKeys = std::array<KEYPAD_KEY, 12>;

// "1" to "9", "0", "*" and "#" once each, on twelve buttons of their own.
constexpr bool IsTelephoneKeypad(const KeypadKeys& keys)
{
    constexpr WCHAR kCharacters[] = u"1234567890*#";
    for (WCHAR ch : kCharacters) {
        if (ch == 0)
            break;
        int found = 0;
        for (const KEYPAD_KEY& key : keys)
            found += key.chKey == ch ? 1 : 0;
        if (found != 1)
            return false;
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            if (keys[i].nID == keys[j].nID)
                return false;
    return true;
}

template <typename TDialog, void (TDialog::*Fn)(WCHAR), WCHAR chKey>
LRESULT KeypadKeyThunk(CCmdTarget* target, WPARAM, LPARAM)
{
    (static_cast<TDialog*>(target)->*Fn)(chKey);
    return 0;
}

// The click of key n of `keys` (a constexpr KeypadKeys) calls memberFxn(WCHAR) with its
// character.
#define ON_KEYPAD_KEY(keys, n, memberFxn) \
    { WM_COMMAND, static_cast<UINT>(BN_CLICKED), (keys)[n].nID, (keys)[n].nID, nullptr, \
      &::KeypadKeyThunk<ThisClass, &ThisClass::memberFxn, (keys)[n].chKey> },

// The clicks of all twelve keys, in the table's order.
#define ON_KEYPAD(keys, memberFxn) \
    ON_KEYPAD_KEY(keys, 0, memberFxn) ON_KEYPAD_KEY(keys, 1, memberFxn) ON_KEYPAD_KEY(keys, 2, memberFxn) \
    ON_KEYPAD_KEY(keys, 3, memberFxn) ON_KEYPAD_KEY(keys, 4, memberFxn) ON_KEYPAD_KEY(keys, 5, memberFxn) \
    ON_KEYPAD_KEY(keys, 6, memberFxn) ON_KEYPAD_KEY(keys, 7, memberFxn) ON_KEYPAD_KEY(keys, 8, memberFxn) \
    ON_KEYPAD_KEY(keys, 9, memberFxn) ON_KEYPAD_KEY(keys, 10, memberFxn) ON_KEYPAD_KEY(keys, 11, memberFxn)
