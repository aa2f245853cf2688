// Fonts and stock objects. Nothing is drawn: a font is a recorded LOGFONTW that windows
// keep through WM_SETFONT so that its face and height can be read back.
#pragma once

#include <wince/types.h>

typedef void* HGDIOBJ;
struct HFONT__;
typedef HFONT__* HFONT;

#define LF_FACESIZE 32

typedef struct tagLOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
typedef LOGFONTW LOGFONT;
typedef LPLOGFONTW LPLOGFONT;

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134

#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

HFONT CreateFontIndirectW(const LOGFONTW* lplf);
BOOL DeleteObject(HGDIOBJ hObject);
int GetObjectW(HGDIOBJ h, int cbBuffer, LPVOID lpvObject);
HGDIOBJ GetStockObject(int fnObject);

#define CreateFontIndirect CreateFontIndirectW
#define GetObject GetObjectW
