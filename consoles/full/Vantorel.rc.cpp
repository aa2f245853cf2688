// The resources of Vantorel: dialog templates and the main icon, as the resource script
// lists them. Sizes and positions are in dialog units.
#include <windows.h>

#include <iterator>

#include "resource.h"

namespace {

namespace res = wince::res;

constexpr DWORD kMainStyle = DS_SETFONT | WS_POPUP | WS_CAPTION;
constexpr DWORD kMainExStyle = WS_EX_CAPTIONOKBTN | WS_EX_APPWINDOW;
constexpr DWORD kDeviceListStyle = LBS_SORT | LBS_HASSTRINGS | LBS_NOTIFY | WS_BORDER | WS_VSCROLL;

const res::DialogItem kMainDialogItems[] = {
    res::PushButton(u"START", IDC_START, 14, 12, 59, 18),
    res::PushButton(u"SearchDevice", IDC_SEARCHDEVICE, 14, 33, 59, 18),
    res::PushButton(u"Dail", IDC_DAIL, 14, 62, 59, 18),
    res::PushButton(u"SPP", IDC_SPP, 14, 84, 59, 18),
    res::PushButton(u"Test", IDC_TEST, 14, 107, 59, 18),
    res::PushButton(u"QUIT", IDC_QUIT, 13, 135, 81, 25),
    res::PushButton(u"Record", IDC_RECORD, 82, 12, 59, 18),
    res::PushButton(u"Setting", IDC_SETTING, 82, 33, 59, 18),
    res::PushButton(u"PhoneBook", IDC_PHONEBOOK, 82, 63, 59, 18),
    res::PushButton(u"DUN", IDC_DUN, 82, 85, 59, 18),
    res::AutoRadioButton(u"140", IDC_RADIO_140, 82, 109, 27, 14),
    res::AutoRadioButton(u"173", IDC_RADIO_173, 119, 109, 27, 14),
    res::AutoRadioButton(u"Default", IDC_RADIO_DEFAULT, 156, 107, 38, 18),
    res::PushButton(u"Connect", IDC_CONNECT, 146, 12, 59, 18),
    res::PushButton(u"DisConnect", IDC_DISCONNECT, 146, 33, 59, 18),
    res::PushButton(u" A2DP", IDC_A2DP, 146, 63, 59, 18),
    res::PushButton(u"Siri", IDC_SIRI, 146, 85, 28, 18),
    res::PushButton(u"EndSiri", IDC_ENDSIRI, 177, 85, 28, 18),
    res::PushButton(u"Clear", IDC_CLEAR, 125, 135, 81, 25),
    res::ListBox(IDC_LIST, 218, 10, 132, 140, kDeviceListStyle),
    res::LText(u"Copyright (C) 2009 Pellin", IDC_STATIC_LEGAL, 256, 157, 85, 11),
};

const res::DialogItem kMainDialogWideItems[] = {
    res::LText(u"TODO: Place dialog controls here.", IDC_STATIC_LEGAL, 57, 49, 112, 23),
};

const res::Dialog kDialogs[] = {
    { IDD_VANTOREL_DIALOG, u"Sorvane", 0, 0, 365, 176, kMainStyle, kMainExStyle, u"MS Shell Dlg", 8,
      kMainDialogItems, std::size(kMainDialogItems) },
    { IDD_VANTOREL_DIALOG_WIDE, u"Sorvane", 0, 0, 210, 129, kMainStyle, kMainExStyle, u"MS Shell Dlg", 8,
      kMainDialogWideItems, std::size(kMainDialogWideItems) },
};

const WORD kIcons[] = { IDR_MAINFRAME };

// HI_RES_AWARE: the program lays its dialogs out for high resolutions itself.
const res::Module kResources { kDialogs, std::size(kDialogs), kIcons, std::size(kIcons), true };
const res::Registration g_resources(kResources);

} // namespace
