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

// The sub-dialogs: pop-ups with a caption bar and a system menu.
constexpr DWORD kSubDialogStyle = DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;

const res::DialogItem kSettingItems[] = {
    res::LText(u"PinCode", IDC_STATIC, 8, 12, 43, 15),
    res::EditText(IDC_SET_PINCODE, 63, 10, 73, 14),
    res::LText(u"DeviceName", IDC_STATIC, 8, 29, 50, 15),
    res::EditText(IDC_SET_DEVICENAME, 63, 26, 73, 14),
    res::PushButton(u"Save", IDC_SET_SAVE, 144, 10, 50, 26),
    res::LText(u"ModuleType", IDC_STATIC, 8, 44, 44, 15),
    res::EditText(IDC_SET_MODULETYPE, 63, 42, 73, 14),
    res::LText(u"BTAddr", IDC_STATIC, 9, 62, 32, 11),
    res::EditText(IDC_SET_BTADDR, 63, 61, 73, 14),
};

const res::DialogItem kA2DPItems[] = {
    res::PushButton(u"Play", IDC_AV_PLAY, 7, 8, 40, 21),
    res::PushButton(u"Pause", IDC_AV_PAUSE, 56, 8, 40, 21),
    res::PushButton(u"Stop", IDC_AV_STOP, 106, 8, 40, 21),
    res::PushButton(u"Next", IDC_AV_NEXT, 7, 33, 59, 21),
    res::PushButton(u"Previous", IDC_AV_PREVIOUS, 89, 33, 58, 21),
    res::PushButton(u"Volume-", IDC_AV_VOLUME_DOWN, 89, 58, 58, 21),
    res::PushButton(u"Volume+", IDC_AV_VOLUME_UP, 7, 57, 59, 21),
    res::PushButton(u"Quit", IDC_AV_QUIT, 7, 82, 140, 21),
};

constexpr DWORD kDunListStyle = LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL;

const res::DialogItem kDunItems[] = {
    res::PushButton(u"GetCountry", IDC_DUN_GETCOUNTRY, 17, 16, 50, 14),
    res::PushButton(u"GetProvider", IDC_DUN_GETPROVIDER, 18, 37, 50, 14),
    res::ListBox(IDC_DUN_LIST, 83, 7, 101, 103, kDunListStyle),
    res::PushButton(u"Dail", IDC_DUN_DAIL, 18, 58, 50, 14),
    res::PushButton(u"HangUp", IDC_DUN_HANGUP, 18, 79, 50, 14),
};

constexpr DWORD kTestListStyle = LBS_HASSTRINGS | LBS_NOTIFY | WS_BORDER | WS_VSCROLL;

const res::DialogItem kAutoTestItems[] = {
    res::ListBox(IDC_TEST_LIST, 45, 7, 164, 77, kTestListStyle),
    res::PushButton(u"OnOff", IDC_TEST_ONOFF, 18, 88, 58, 21),
};

constexpr DWORD kStatusListStyle = LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kRowListStyle = WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER;

const res::DialogItem kHandFreeItems[] = {
    res::EditText(IDC_HF_NUMBER, 7, 7, 103, 20),
    res::ListBox(IDC_HF_STATUS, 113, 7, 186, 19, kStatusListStyle),
    res::PushButton(u"1", IDC_KEY_1, 7, 32, 41, 24),
    res::PushButton(u"2", IDC_KEY_2, 60, 32, 41, 24),
    res::PushButton(u"3", IDC_KEY_3, 114, 32, 41, 24),
    res::PushButton(u"4", IDC_KEY_4, 7, 62, 41, 24),
    res::PushButton(u"5", IDC_KEY_5, 60, 63, 41, 24),
    res::PushButton(u"6", IDC_KEY_6, 114, 63, 41, 24),
    res::PushButton(u"7", IDC_KEY_7, 7, 94, 41, 24),
    res::PushButton(u"8", IDC_KEY_8, 60, 94, 41, 24),
    res::PushButton(u"9", IDC_KEY_9, 114, 95, 41, 24),
    res::PushButton(u"0", IDC_KEY_0, 60, 126, 41, 24),
    res::PushButton(u"*", IDC_KEY_STAR, 8, 126, 41, 24),
    res::PushButton(u"#", IDC_KEY_POUND, 114, 126, 41, 24),
    res::PushButton(u"Dail", IDC_HF_DAIL, 160, 50, 81, 15),
    res::PushButton(u"Clear", IDC_HF_CLEAR, 160, 34, 81, 16),
    res::PushButton(u"HangUp", IDC_HF_HANGUP, 205, 65, 35, 15),
    res::PushButton(u"Answer", IDC_HF_ANSWER, 160, 81, 33, 15),
    res::PushButton(u"DTMF", IDC_HF_DTMF, 205, 81, 35, 15),
    res::PushButton(u"Transfer", IDC_HF_TRANSFER, 160, 113, 34, 16),
    res::PushButton(u"Quit", IDC_HF_QUIT, 160, 132, 83, 16),
    res::PushButton(u"Calllog", IDC_HF_CALLLOG, 205, 113, 36, 16),
    res::PushButton(u"Mute", IDC_HF_MUTE, 160, 97, 34, 15),
    res::PushButton(u"UnMute", IDC_HF_UNMUTE, 205, 97, 35, 15),
    res::PushButton(u"ReDial", IDC_HF_REDIAL, 160, 65, 33, 15),
    res::PushButton(u"HoldToAnsw", IDC_HF_HOLDTOANSW, 244, 34, 66, 17),
    res::PushButton(u"RelToAnswer", IDC_HF_RELTOANSWER, 244, 53, 66, 17),
    res::PushButton(u"HoldInCom", IDC_HF_HOLDINCOM, 244, 72, 66, 17),
    res::PushButton(u"RejectInCom", IDC_HF_REJECTINCOM, 244, 91, 66, 17),
    res::PushButton(u"AcceptHoldInCom", IDC_HF_ACCEPTHOLDINCOM, 244, 110, 66, 17),
    res::PushButton(u"RejectHoldInCom", IDC_HF_REJECTHOLDINCOM, 245, 130, 66, 17),
    res::PushButton(u"GetCurCall", IDC_HF_GETCURCALL, 311, 34, 41, 17),
};

const res::DialogItem kDTMFItems[] = {
    res::EditText(IDC_DTMF_DISPLAY, 14, 15, 175, 23),
    res::PushButton(u"1", IDC_KEY_1, 16, 47, 50, 21),
    res::PushButton(u"2", IDC_KEY_2, 78, 47, 50, 21),
    res::PushButton(u"3", IDC_KEY_3, 141, 47, 50, 21),
    res::PushButton(u"4", IDC_KEY_4, 16, 77, 50, 21),
    res::PushButton(u"5", IDC_KEY_5, 78, 77, 50, 21),
    res::PushButton(u"6", IDC_KEY_6, 141, 77, 50, 21),
    res::PushButton(u"7", IDC_KEY_7, 17, 106, 50, 21),
    res::PushButton(u"8", IDC_KEY_8, 78, 105, 50, 21),
    res::PushButton(u"9", IDC_KEY_9, 141, 105, 50, 21),
    res::PushButton(u"0", IDC_KEY_0, 78, 132, 50, 21),
    res::PushButton(u"*", IDC_KEY_STAR, 17, 132, 50, 21),
    res::PushButton(u"#", IDC_KEY_POUND, 141, 132, 50, 21),
};

const res::DialogItem kPhoneBookItems[] = {
    res::Control(nullptr, IDC_PB_PHONELIST, WC_LISTVIEWW, LVS_SMALLICON | LVS_SINGLESEL | WS_BORDER, 250, 103, 25, 27),
    res::Control(nullptr, IDC_PB_CONTACTS, WC_LISTVIEWW, kRowListStyle, 77, 7, 134, 111),
    res::PushButton(u"Sync", IDC_PB_SYNC, 49, 121, 64, 21),
    res::PushButton(u"Stop", IDC_PB_STOP, 170, 121, 64, 21),
};

const res::DialogItem kCalllogItems[] = {
    res::Control(nullptr, IDC_CL_LIST, WC_LISTVIEWW, kRowListStyle, 7, 7, 185, 93),
    res::PushButton(u"InComing", IDC_CL_INCOMING, 7, 101, 55, 33),
    res::PushButton(u"MissCall", IDC_CL_MISSCALL, 126, 101, 55, 33),
    res::PushButton(u"OutGoing", IDC_CL_OUTGOING, 65, 101, 55, 33),
};

// The caption "Sorvane" is the maker edition's name: deliberate, as the device shows it.
const res::Dialog kDialogs[] = {
    { IDD_VANTOREL_DIALOG, u"Sorvane", 0, 0, 365, 176, kMainStyle, kMainExStyle, u"MS Shell Dlg", 8,
      kMainDialogItems, std::size(kMainDialogItems) },
    { IDD_VANTOREL_DIALOG_WIDE, u"Sorvane", 0, 0, 210, 129, kMainStyle, kMainExStyle, u"MS Shell Dlg", 8,
      kMainDialogWideItems, std::size(kMainDialogWideItems) },
    { IDD_SETTING, u"Setting", 0, 0, 210, 111, kSubDialogStyle, 0, u"MS Shell Dlg", 8, kSettingItems,
      std::size(kSettingItems) },
    { IDD_A2DP, u"ACRCP_TG", 0, 0, 162, 119, kSubDialogStyle, 0, u"MS Shell Dlg", 8, kA2DPItems, std::size(kA2DPItems) },
    { IDD_DUN, u"DUN", 0, 0, 201, 117, kSubDialogStyle, 0, u"MS Shell Dlg", 8, kDunItems, std::size(kDunItems) },
    { IDD_AUTOTEST, u"TestDialog", 0, 0, 271, 130, kSubDialogStyle, 0, u"MS Shell Dlg", 8, kAutoTestItems,
      std::size(kAutoTestItems) },
    { IDD_HANDFREE, u"HandFree", 0, 0, 370, 157, kSubDialogStyle, 0, u"MS Shell Dlg", 8, kHandFreeItems,
      std::size(kHandFreeItems) },
    { IDD_DTMF, u"DTMF", 0, 0, 221, 164, kSubDialogStyle, 0, u"MS Shell Dlg", 8, kDTMFItems, std::size(kDTMFItems) },
    { IDD_PHONEBOOK, u"PhoneBook", 0, 0, 289, 149, kSubDialogStyle, 0, u"MS Shell Dlg", 8, kPhoneBookItems,
      std::size(kPhoneBookItems) },
    { IDD_CALLLOG, u"Calllog", 0, 0, 199, 150, kSubDialogStyle, 0, u"MS Shell Dlg", 8, kCalllogItems,
      std::size(kCalllogItems) },
};

const WORD kIcons[] = { IDR_MAINFRAME };

// VS_VERSION_INFO: FILEVERSION and PRODUCTVERSION 1,0,0,1; U.S. English strings in code
// page 1252, naming the maker edition's "Sorvane.exe" on purpose, as the device shows it.
const res::VersionString kVersionStrings[] = {
    { u"CompanyName", u"Pellin" },
    { u"FileDescription", u"Sorvane Application" },
    { u"FileVersion", u"1.0.0.1" },
    { u"InternalName", u"Sorvane.exe" },
    { u"LegalCopyright", u"Copyright (C) 2009 Pellin" },
    { u"OriginalFilename", u"Sorvane.exe" },
    { u"ProductName", u"Sorvane Application" },
    { u"ProductVersion", u"1.0.0.1" },
};
const res::VersionStringTable kVersionTables[] = {
    { u"040904e4", kVersionStrings, std::size(kVersionStrings) },
};
const res::VersionInfo kVersion { 0x00010000, 0x00000001, 0x00010000, 0x00000001, kVersionTables,
                                  std::size(kVersionTables) };

// HI_RES_AWARE: the program lays its dialogs out for high resolutions itself. The
// script's resources are in Chinese (PRC).
const res::Module kResources { kDialogs, std::size(kDialogs), kIcons, std::size(kIcons), true,
                               MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), &kVersion };
const res::Registration g_resources(kResources);

} // namespace
