// The resources of Sorvane: dialog templates and the main icon, as the resource script
// lists them. Sizes and positions are in dialog units.
#include <windows.h>

#include <iterator>

#include "resource.h"

namespace {

namespace res = wince::res;

constexpr DWORD kPageStyle = DS_SETFONT | WS_POPUP | WS_CAPTION;
constexpr DWORD kMainExStyle = WS_EX_CAPTIONOKBTN | WS_EX_APPWINDOW;
constexpr DWORD kPageExStyle = WS_EX_CAPTIONOKBTN;
constexpr DWORD kDeviceListStyle = LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT;

const res::DialogItem kMainDialogItems[] = {
    res::PushButton(u"BlueInit", IDC_BLUEINIT, 7, 10, 52, 14),
    res::PushButton(u"SearchDevice", IDC_SEARCHDEVICE, 7, 25, 52, 14),
    res::PushButton(u"Setting", IDC_SETTING, 7, 40, 52, 14),
    res::PushButton(u"Record", IDC_RECORD, 7, 54, 52, 14),
    res::PushButton(u"PairDevice", IDC_PAIRDEVICE, 7, 68, 52, 14),
    res::PushButton(u"UnPairDevice", IDC_UNPAIRDEVICE, 7, 82, 52, 14),
    res::PushButton(u"GetServices", IDC_GETSERVICES, 7, 97, 52, 14),
    res::PushButton(u"Connect", IDC_CONNECT, 60, 10, 52, 14),
    res::PushButton(u"DisConnect", IDC_DISCONNECT, 60, 25, 52, 14),
    res::PushButton(u"HandFree", IDC_HANDFREE, 60, 40, 52, 14),
    res::PushButton(u"A2DP", IDC_A2DP, 60, 54, 52, 14),
    res::PushButton(u"DUN", IDC_DUN, 60, 69, 52, 14),
    res::PushButton(u"SPP", IDC_SPP, 60, 84, 52, 14),
    res::PushButton(u"FTP", IDC_FTP, 60, 98, 52, 14),
    res::PushButton(u"RFTest", IDC_RFTEST, 8, 115, 104, 25),
    res::ListBox(IDC_LIST, 122, 7, 138, 133, kDeviceListStyle),
};

const res::DialogItem kMainDialogWideItems[] = {
    res::LText(u"TODO: Place dialog controls here.", IDC_STATIC_PLACEHOLDER, 57, 49, 112, 23),
};

const res::DialogItem kSettingItems[] = {
    res::LText(u"PIN CODE:", IDC_STATIC, 7, 10, 50, 10),
    res::EditText(IDC_PIN_CODE, 60, 8, 70, 14),
    res::PushButton(u"Save", IDC_SAVE_PIN, 136, 8, 40, 14),
    res::LText(u"Device Name:", IDC_STATIC, 7, 34, 50, 10),
    res::EditText(IDC_DEVICE_NAME, 60, 32, 70, 14),
    res::PushButton(u"Save", IDC_SAVE_NAME, 136, 32, 40, 14),
    res::DefPushButton(u"OK", IDOK, 67, 72, 50, 16),
};

const res::DialogItem kA2dpItems[] = {
    res::PushButton(u"play", IDC_AV_PLAY, 10, 10, 56, 18),
    res::PushButton(u"Pause", IDC_AV_PAUSE, 77, 10, 56, 18),
    res::PushButton(u"Stop", IDC_AV_STOP, 144, 10, 56, 18),
    res::PushButton(u"Previous", IDC_AV_PREVIOUS, 10, 40, 56, 18),
    res::PushButton(u"Next", IDC_AV_NEXT, 144, 40, 56, 18),
    res::PushButton(u"Volume Down", IDC_AV_VOLUME_DOWN, 10, 76, 88, 18),
    res::PushButton(u"Volume Up", IDC_AV_VOLUME_UP, 112, 76, 88, 18),
};

const res::Dialog kDialogs[] = {
    { IDD_SORVANE_DIALOG, u"Sorvane", 0, 0, 267, 147, kPageStyle, kMainExStyle, u"MS Shell Dlg", 8,
      kMainDialogItems, std::size(kMainDialogItems) },
    { IDD_SORVANE_DIALOG_WIDE, u"Sorvane", 0, 0, 210, 129, kPageStyle, kMainExStyle, u"MS Shell Dlg", 8,
      kMainDialogWideItems, std::size(kMainDialogWideItems) },
    { IDD_SETTING, u"Setting", 0, 0, 184, 100, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kSettingItems,
      std::size(kSettingItems) },
    { IDD_A2DP, u"A2DP", 0, 0, 210, 111, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kA2dpItems,
      std::size(kA2dpItems) },
};

const WORD kIcons[] = { IDR_MAINFRAME };

// HI_RES_AWARE: the program lays its dialogs out for high resolutions itself.
const res::Module kResources { kDialogs, std::size(kDialogs), kIcons, std::size(kIcons), true };
const res::Registration g_resources(kResources);

} // namespace
