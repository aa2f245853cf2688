// The resources of Sorvane: dialog templates and the main icon, as the resource script
// lists them. Sizes and positions are in dialog units.
#include <windows.h>

#include <iterator>

#include "resource.h"

namespace {

namespace res = wince::res;

// DS_SETFONT says that the template names a font and size, MS Shell Dlg at 8 in each kDialogs row.
// Dialog units are scaled from that font, so another font or size changes the pixel size of the
// page and all its controls.
constexpr DWORD kPageStyle = DS_SETFONT | WS_POPUP | WS_CAPTION;
// WS_EX_CAPTIONOKBTN puts an OK button in the caption, which sends IDOK; neither main template has
// an OK or Cancel button among its items. WS_EX_APPWINDOW gives the window its taskbar entry.
constexpr DWORD kMainExStyle = WS_EX_CAPTIONOKBTN | WS_EX_APPWINDOW;
// For pages that close through the caption's OK: it sends IDOK, which CDialog answers by ending
// the dialog unless the page handles IDOK itself, as Setting does.
constexpr DWORD kPageExStyle = WS_EX_CAPTIONOKBTN;
// The settings page's OK does nothing: its caption carries the close box (Cancel) instead.
constexpr DWORD kSettingStyle = kPageStyle | WS_SYSMENU;
// LBS_NOINTEGRALHEIGHT keeps the box at the height its item gives instead of shrinking it to whole
// rows. LBS_SORT is not asked for, unlike in the dial-up and file-transfer lists.
constexpr DWORD kDeviceListStyle = LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT;

// Two button columns start at 7 and 60; at 52 wide the first ends at 59, one unit before the
// second. RFTest spans both, from 8 to 112. The list ends at 122 + 138 = 260 and 7 + 133 = 140,
// which leaves a margin of 7 in the 267 by 147 template.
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

// Setting::DoDataExchange binds both edit fields by id, so they must stay in this list. Each Save
// button stores only its own row. OK is the default button, so Enter in a field ends in
// Setting::OnOk, which leaves the page open and saves nothing.
const res::DialogItem kSettingItems[] = {
    res::LText(u"PIN CODE:", IDC_STATIC, 7, 10, 50, 10),
    res::EditText(IDC_PIN_CODE, 60, 8, 70, 14),
    res::PushButton(u"Save", IDC_SAVE_PIN, 136, 8, 40, 14),
    res::LText(u"Device Name:", IDC_STATIC, 7, 34, 50, 10),
    res::EditText(IDC_DEVICE_NAME, 60, 32, 70, 14),
    res::PushButton(u"Save", IDC_SAVE_NAME, 136, 32, 40, 14),
    res::DefPushButton(u"OK", IDOK, 67, 72, 50, 16),
};

// Control ids need to be unique only within one dialog: play is 1040 here, the number that opens
// DUN on the main page. A handler for these ids therefore belongs in this page's message map
// alone.
const res::DialogItem kA2dpItems[] = {
    res::PushButton(u"play", IDC_AV_PLAY, 10, 10, 56, 18),
    res::PushButton(u"Pause", IDC_AV_PAUSE, 77, 10, 56, 18),
    res::PushButton(u"Stop", IDC_AV_STOP, 144, 10, 56, 18),
    res::PushButton(u"Previous", IDC_AV_PREVIOUS, 10, 40, 56, 18),
    res::PushButton(u"Next", IDC_AV_NEXT, 144, 40, 56, 18),
    res::PushButton(u"Volume Down", IDC_AV_VOLUME_DOWN, 10, 76, 88, 18),
    res::PushButton(u"Volume Up", IDC_AV_VOLUME_UP, 112, 76, 88, 18),
};

const res::DialogItem kHandfreeItems[] = {
    res::EditText(IDC_HF_NUMBER, 7, 7, 120, 14),
    res::ListBox(IDC_HF_STATUS, 7, 23, 120, 14, LBS_NOINTEGRALHEIGHT | WS_BORDER),
    res::PushButton(u"1", IDC_KEY_1, 7, 40, 38, 15),
    res::PushButton(u"2", IDC_KEY_2, 48, 40, 38, 15),
    res::PushButton(u"3", IDC_KEY_3, 89, 40, 38, 15),
    res::PushButton(u"4", IDC_KEY_4, 7, 57, 38, 15),
    res::PushButton(u"5", IDC_KEY_5, 48, 57, 38, 15),
    res::PushButton(u"6", IDC_KEY_6, 89, 57, 38, 15),
    res::PushButton(u"7", IDC_KEY_7, 7, 74, 38, 15),
    res::PushButton(u"8", IDC_KEY_8, 48, 74, 38, 15),
    res::PushButton(u"9", IDC_KEY_9, 89, 74, 38, 15),
    res::PushButton(u"*", IDC_HF_KEY_STAR, 7, 91, 38, 15),
    res::PushButton(u"0", IDC_HF_KEY_0, 48, 91, 38, 15),
    res::PushButton(u"#", IDC_KEY_POUND, 89, 91, 38, 15),
    res::PushButton(u"Clear", IDC_HF_CLEAR, 7, 110, 120, 14),
    res::DefPushButton(u"Dail", IDC_HF_DAIL, 134, 7, 63, 14),
    res::PushButton(u"Transfer", IDC_HF_TRANSFER, 134, 24, 63, 14),
    res::PushButton(u"Hang Up", IDC_HF_HANGUP, 134, 41, 63, 14),
    res::PushButton(u"Answer", IDC_HF_ANSWER, 134, 58, 63, 14),
    res::PushButton(u"DTMF", IDC_HF_DTMF, 134, 75, 63, 14),
    res::PushButton(u"PhoneBook", IDC_HF_PHONEBOOK, 134, 92, 63, 14),
    res::PushButton(u"Callog", IDC_HF_CALLOG, 134, 109, 63, 14),
};

// The keypad's template has * on 1030 and 0 on 1031, the other way round from the phone page.
const res::DialogItem kDtmfItems[] = {
    res::EditText(IDC_DTMF_NUMBER, 7, 7, 88, 14),
    res::PushButton(u"1", IDC_KEY_1, 7, 26, 26, 18),
    res::PushButton(u"2", IDC_KEY_2, 38, 26, 26, 18),
    res::PushButton(u"3", IDC_KEY_3, 69, 26, 26, 18),
    res::PushButton(u"4", IDC_KEY_4, 7, 47, 26, 18),
    res::PushButton(u"5", IDC_KEY_5, 38, 47, 26, 18),
    res::PushButton(u"6", IDC_KEY_6, 69, 47, 26, 18),
    res::PushButton(u"7", IDC_KEY_7, 7, 68, 26, 18),
    res::PushButton(u"8", IDC_KEY_8, 38, 68, 26, 18),
    res::PushButton(u"9", IDC_KEY_9, 69, 68, 26, 18),
    res::PushButton(u"*", IDC_DTMF_KEY_STAR, 7, 89, 26, 18),
    res::PushButton(u"0", IDC_DTMF_KEY_0, 38, 89, 26, 18),
    res::PushButton(u"#", IDC_KEY_POUND, 69, 89, 26, 18),
};

// List views are common controls: their window class must be registered before the dialog is
// created, or the creation fails. The phone list allows one selected item, while the contacts list
// has no LVS_SINGLESEL and allows several. Report columns cannot be given in a template; code has
// to insert them before rows can show.
const res::DialogItem kPhoneBookItems[] = {
    res::Control(nullptr, IDC_PB_PHONELIST, WC_LISTVIEWW, WS_VISIBLE | LVS_SMALLICON | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP,
        7, 7, 80, 110),
    res::Control(nullptr, IDC_PB_CONTACTS, WC_LISTVIEWW, WS_VISIBLE | LVS_REPORT | WS_BORDER | WS_TABSTOP, 94, 7, 156, 110),
    res::PushButton(u"Sync", IDC_PB_SYNC, 7, 121, 60, 14),
    res::PushButton(u"View", IDC_PB_VIEW, 94, 121, 60, 14),
};

// LBS_SORT orders the rows by their text, so a row's index does not tell when it was added. Code
// that links a row to a record must use the index AddString returns or the row's item data, not a
// count of its own.
const res::DialogItem kDunItems[] = {
    res::PushButton(u"GetCountry", IDC_DUN_GETCOUNTRY, 7, 7, 70, 14),
    res::PushButton(u"GetProvider", IDC_DUN_GETPROVIDER, 7, 24, 70, 14),
    res::PushButton(u"Dial", IDC_DUN_DIAL, 7, 41, 70, 14),
    res::PushButton(u"HangUp", IDC_DUN_HANGUP, 7, 58, 70, 14),
    res::PushButton(u"OneKeyToDial(1)", IDC_DUN_ONEKEY, 7, 75, 70, 14),
    res::PushButton(u"CustomDun", IDC_DUN_CUSTOM, 7, 92, 70, 14),
    res::ListBox(IDC_DUN_LIST, 84, 7, 141, 115, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
};

// As in the contacts list, the report view's columns have to come from code. Quit ends at 123 + 60
// = 183, in line with the list's right edge at 7 + 176.
const res::DialogItem kCallogItems[] = {
    res::Control(nullptr, IDC_CL_LIST, WC_LISTVIEWW, WS_VISIBLE | LVS_REPORT | WS_BORDER | WS_TABSTOP, 7, 7, 176, 95),
    res::PushButton(u"Sync", IDC_CL_SYNC, 7, 108, 60, 14),
    res::PushButton(u"Quit", IDC_CL_QUIT, 123, 108, 60, 14),
};

// The list does not ask for LBS_SORT: SPP::OnReceived appends lines as they arrive, and sorting
// would scramble the received text. SPP::OnInit disables the Init button by its id once the reader
// runs, and SPP::OnInitDialog limits the text field to what the send buffer holds.
const res::DialogItem kSppItems[] = {
    res::PushButton(u"Init", IDC_SPP_INIT, 7, 7, 50, 14),
    res::PushButton(u"Sent", IDC_SPP_SENT, 62, 7, 50, 14),
    res::PushButton(u"Clear", IDC_SPP_CLEAR, 117, 7, 50, 14),
    res::EditText(IDC_SPP_TEXT, 7, 25, 160, 14),
    res::ListBox(IDC_SPP_LIST, 7, 43, 160, 38, LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL),
};

// The entries stay in name order whatever the order they arrive in.
const res::DialogItem kFtpItems[] = {
    res::PushButton(u"SetLocalPath", IDC_FTP_SETLOCALPATH, 7, 7, 56, 14),
    res::PushButton(u"NewFolder", IDC_FTP_NEWFOLDER, 7, 23, 56, 14),
    res::PushButton(u"GetRemote", IDC_FTP_GETREMOTE, 7, 39, 56, 14),
    res::PushButton(u"GetLocal", IDC_FTP_GETLOCAL, 7, 55, 56, 14),
    res::PushButton(u"UPDIR", IDC_FTP_UPDIR, 7, 71, 56, 14),
    res::PushButton(u"NextDir", IDC_FTP_NEXTDIR, 7, 87, 56, 14),
    res::PushButton(u"UpLoad", IDC_FTP_UPLOAD, 67, 7, 56, 14),
    res::PushButton(u"DownLoad", IDC_FTP_DOWNLOAD, 67, 23, 56, 14),
    res::PushButton(u"Delete", IDC_FTP_DELETE, 67, 39, 56, 14),
    res::PushButton(u"CancelTransfer", IDC_FTP_CANCEL, 67, 55, 56, 14),
    res::Control(nullptr, IDC_FTP_PROGRESS, PROGRESS_CLASS, WS_VISIBLE | WS_BORDER, 7, 108, 116, 12),
    res::ListBox(IDC_FTP_LIST, 128, 7, 124, 113, LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER),
};

// The label has an id of its own instead of IDC_STATIC, so code can reach it. The button is
// centred: (186 - 50) / 2 = 68.
const res::DialogItem kPathSetItems[] = {
    res::LText(u"Set Local Path:", IDC_PATH_LABEL, 7, 10, 100, 10),
    res::EditText(IDC_PATH_EDIT, 7, 24, 172, 14),
    res::PushButton(u"SavePath", IDC_PATH_SAVE, 68, 56, 50, 16),
};

// The range in the first button's caption is only text; nothing in this template holds the field
// beside it to those values.
const res::DialogItem kRfTestItems[] = {
    res::EditText(IDC_RF_FREQ, 7, 10, 60, 14),
    res::PushButton(u"Set TX Freq(2402-2495)", IDC_RF_SET_FREQ, 75, 10, 110, 14),
    res::EditText(IDC_RF_FTRIM, 7, 35, 60, 14),
    res::PushButton(u"Set XTAL Ftrim ", IDC_RF_SET_FTRIM, 75, 35, 110, 14),
    res::PushButton(u"Enter Test Mode", IDC_RF_TEST_MODE, 75, 65, 110, 20),
};

// Each row gives id, caption, position, size, style, extended style, font, point size, items and
// their count. The items and the std::size beside them must name the same array, or controls are
// lost or memory past the array is read. The id must equal the IDD of the page class that uses the
// template.
const res::Dialog kDialogs[] = {
    { IDD_SORVANE_DIALOG, u"Sorvane", 0, 0, 267, 147, kPageStyle, kMainExStyle, u"MS Shell Dlg", 8,
      kMainDialogItems, std::size(kMainDialogItems) },
    { IDD_SORVANE_DIALOG_WIDE, u"Sorvane", 0, 0, 210, 129, kPageStyle, kMainExStyle, u"MS Shell Dlg", 8,
      kMainDialogWideItems, std::size(kMainDialogWideItems) },
    { IDD_SETTING, u"Setting", 0, 0, 184, 100, kSettingStyle, 0, u"MS Shell Dlg", 8, kSettingItems,
      std::size(kSettingItems) },
    { IDD_A2DP, u"A2DP", 0, 0, 210, 111, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kA2dpItems,
      std::size(kA2dpItems) },
    { IDD_HANDFREE, u"Phone", 0, 0, 204, 131, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kHandfreeItems,
      std::size(kHandfreeItems) },
    { IDD_DTMF, u"DTMF", 0, 0, 102, 109, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kDtmfItems,
      std::size(kDtmfItems) },
    { IDD_PHONEBOOK, u"PhoneBook", 0, 0, 257, 142, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kPhoneBookItems,
      std::size(kPhoneBookItems) },
    { IDD_DUN, u"DUN", 0, 0, 232, 129, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kDunItems, std::size(kDunItems) },
    { IDD_CALLOG, u"Calllog", 0, 0, 190, 129, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kCallogItems,
      std::size(kCallogItems) },
    { IDD_SPP, u"SPP", 0, 0, 176, 87, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kSppItems, std::size(kSppItems) },
    { IDD_FTP, u"FTP", 0, 0, 259, 129, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kFtpItems, std::size(kFtpItems) },
    { IDD_PATHSET, u"PathSet", 0, 0, 186, 90, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kPathSetItems,
      std::size(kPathSetItems) },
    { IDD_RFTEST, u"RFTest", 0, 0, 240, 128, kPageStyle, kPageExStyle, u"MS Shell Dlg", 8, kRfTestItems,
      std::size(kRfTestItems) },
};

// The count in kResources comes from std::size, so another icon needs only its id here.
const WORD kIcons[] = { IDR_MAINFRAME };

// HI_RES_AWARE: the program lays its dialogs out for high resolutions itself.
const res::Module kResources { kDialogs, std::size(kDialogs), kIcons, std::size(kIcons), true };
// Nothing here uses this object by name; its constructor does the work, before WinMain and so
// before CDemoApp::InitInstance builds the main page. It must stay below kResources, because
// objects of one file are initialised in the order they are defined.
const res::Registration g_resources(kResources);

} // namespace
