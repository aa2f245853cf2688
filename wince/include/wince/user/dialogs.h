// Dialogs from templates, message boxes and the program's resources.
//
// Dialog templates are data: each program (and each library that brings its own
// dialogs) has one resource file that lists its templates with wince::res::Module and
// registers them once, normally through a static wince::res::Registration. Sizes and
// positions are in dialog units, converted with the template font's base units.
#pragma once

#include <wince/types.h>
#include <wince/user/messages.h>
#include <wince/user/window.h>
#include <wince/user/controls.h>

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define MAKEINTRESOURCEW(i) ((LPWSTR)(ULONG_PTR)(WORD)(i))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

#define DS_ABSALIGN 0x01
#define DS_SYSMODAL 0x02
#define DS_3DLOOK 0x04
#define DS_FIXEDSYS 0x08
#define DS_NOFAILCREATE 0x10
#define DS_LOCALEDIT 0x20
#define DS_SETFONT 0x40
#define DS_MODALFRAME 0x80
#define DS_NOIDLEMSG 0x100
#define DS_SETFOREGROUND 0x200
#define DS_CONTROL 0x0400
#define DS_CENTER 0x0800
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDC_STATIC (-1)

#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC ((int)sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + (int)sizeof(DLGPROC))
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Language ids of resources.
#define MAKELANGID(primary, sub) ((WORD)((((WORD)(sub)) << 10) | (WORD)(primary)))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define LANG_NEUTRAL 0x00
#define LANG_CHINESE 0x04
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_CHINESE_SIMPLIFIED 0x02
#define SUBLANG_ENGLISH_US 0x01

#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_SETFOREGROUND 0x00010000
#define MB_TOPMOST 0x00040000
#define MB_TYPEMASK 0x0000000F
#define MB_ICONMASK 0x000000F0
#define MB_DEFMASK 0x00000F00

namespace wince::res {

// One control of a dialog template, as a resource compiler writes it.
struct DialogItem {
    int id;
    LPCWSTR className; // u"BUTTON", u"STATIC", u"EDIT", u"LISTBOX", u"COMBOBOX", WC_LISTVIEWW, ...
    LPCWSTR text;      // null: no text
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle = 0;
};

struct Dialog {
    WORD id;
    LPCWSTR caption;
    short x, y, cx, cy; // the client area, in dialog units
    DWORD style;
    DWORD exStyle;
    LPCWSTR font; // null: the system font
    WORD pointSize;
    const DialogItem* items;
    size_t itemCount;
};

// One value of a version block's string table ("FileVersion", "1.0.0.1").
struct VersionString {
    LPCWSTR key;
    LPCWSTR value;
};

// One string table of a version block, named by its language and code page in hex
// ("040904e4": U.S. English, code page 1252).
struct VersionStringTable {
    LPCWSTR block;
    const VersionString* strings;
    size_t stringCount;
};

// The version resource (VS_VERSION_INFO): the fixed part's file and product versions
// (major.minor in the high word, build.revision in the low word, as FILEVERSION 1,0,0,1
// writes them) and the string tables.
struct VersionInfo {
    DWORD fileVersionMS, fileVersionLS;
    DWORD productVersionMS, productVersionLS;
    const VersionStringTable* tables;
    size_t tableCount;
};

// One module's resources: its dialogs and the ids of its icon groups.
struct Module {
    const Dialog* dialogs = nullptr;
    size_t dialogCount = 0;
    const WORD* icons = nullptr;
    size_t iconCount = 0;
    // The "HI_RES_AWARE" (type "CEUX") resource: the module lays itself out for high
    // resolutions instead of being scaled by the shell.
    bool hiResAware = false;
    // The language the resource script gives its dialogs and icons (a LANGID, 0: neutral).
    LANGID language = 0;
    // The version resource, or null when the module has none.
    const VersionInfo* version = nullptr;
};

// Registers `module` under `instance` (null: the program itself). A lookup with an
// instance that registered nothing uses the program's resources.
void registerModule(HINSTANCE instance, const Module& module);
const Dialog* findDialog(HINSTANCE instance, LPCWSTR name);
const Module* findModule(HINSTANCE instance);

struct Registration {
    explicit Registration(const Module& module, HINSTANCE instance = nullptr) { registerModule(instance, module); }
};

// The statements of a resource script, as constructors of DialogItem.
constexpr DWORD kChildVisible = WS_CHILD | WS_VISIBLE;
constexpr DialogItem Control(LPCWSTR text, int id, LPCWSTR className, DWORD style, short x, short y, short cx,
                             short cy, DWORD exStyle = 0)
{
    return DialogItem { id, className, text, x, y, cx, cy, style | WS_CHILD, exStyle };
}
constexpr DialogItem PushButton(LPCWSTR text, int id, short x, short y, short cx, short cy, DWORD style = 0)
{
    return DialogItem { id, u"BUTTON", text, x, y, cx, cy, kChildVisible | WS_TABSTOP | BS_PUSHBUTTON | style };
}
constexpr DialogItem DefPushButton(LPCWSTR text, int id, short x, short y, short cx, short cy, DWORD style = 0)
{
    return DialogItem { id, u"BUTTON", text, x, y, cx, cy, kChildVisible | WS_TABSTOP | BS_DEFPUSHBUTTON | style };
}
constexpr DialogItem AutoRadioButton(LPCWSTR text, int id, short x, short y, short cx, short cy, DWORD style = 0)
{
    return DialogItem { id, u"BUTTON", text, x, y, cx, cy, kChildVisible | BS_AUTORADIOBUTTON | style };
}
constexpr DialogItem AutoCheckBox(LPCWSTR text, int id, short x, short y, short cx, short cy, DWORD style = 0)
{
    return DialogItem { id, u"BUTTON", text, x, y, cx, cy, kChildVisible | WS_TABSTOP | BS_AUTOCHECKBOX | style };
}
constexpr DialogItem GroupBox(LPCWSTR text, int id, short x, short y, short cx, short cy, DWORD style = 0)
{
    return DialogItem { id, u"BUTTON", text, x, y, cx, cy, kChildVisible | BS_GROUPBOX | style };
}
constexpr DialogItem LText(LPCWSTR text, int id, short x, short y, short cx, short cy, DWORD style = 0)
{
    return DialogItem { id, u"STATIC", text, x, y, cx, cy, kChildVisible | WS_GROUP | SS_LEFT | style };
}
constexpr DialogItem CText(LPCWSTR text, int id, short x, short y, short cx, short cy, DWORD style = 0)
{
    return DialogItem { id, u"STATIC", text, x, y, cx, cy, kChildVisible | WS_GROUP | SS_CENTER | style };
}
constexpr DialogItem EditText(int id, short x, short y, short cx, short cy, DWORD style = ES_AUTOHSCROLL)
{
    return DialogItem { id, u"EDIT", nullptr, x, y, cx, cy, kChildVisible | WS_BORDER | WS_TABSTOP | style };
}
constexpr DialogItem ListBox(int id, short x, short y, short cx, short cy, DWORD style)
{
    return DialogItem { id, u"LISTBOX", nullptr, x, y, cx, cy, kChildVisible | style };
}
constexpr DialogItem ComboBox(int id, short x, short y, short cx, short cy, DWORD style)
{
    return DialogItem { id, u"COMBOBOX", nullptr, x, y, cx, cy, kChildVisible | style };
}

} // namespace wince::res

// Dialogs from templates, found by integer id (MAKEINTRESOURCE).
INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, const wince::res::Dialog* lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
#define DialogBoxW(inst, name, parent, proc) DialogBoxParamW(inst, name, parent, proc, 0)
HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
HWND CreateDialogIndirectParamW(HINSTANCE hInstance, const wince::res::Dialog* lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
LONG GetDialogBaseUnits(void);

HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
BOOL MessageBeep(UINT uType);

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
BOOL DestroyIcon(HICON hIcon);

#define ICON_SMALL 0
#define ICON_BIG 1

#define DialogBoxParam DialogBoxParamW
#define DialogBoxIndirectParam DialogBoxIndirectParamW
#define DialogBox DialogBoxW
#define CreateDialogParam CreateDialogParamW
#define CreateDialogIndirectParam CreateDialogIndirectParamW
#define DefDlgProc DefDlgProcW
#define IsDialogMessage IsDialogMessageW
#define SendDlgItemMessage SendDlgItemMessageW
#define SetDlgItemText SetDlgItemTextW
#define GetDlgItemText GetDlgItemTextW
#define MessageBox MessageBoxW
#define LoadIcon LoadIconW
