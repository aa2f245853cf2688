// System metrics and parameters of the simulated display and platform (device.ini).
#include "window_geometry.h"

#include <algorithm>
#include <cstring>

#include <wince/device_root.h>

namespace {
int screenWidth()
{
    return static_cast<int>(wince::root::settingNumber("display", "width", 240));
}
int screenHeight()
{
    return static_cast<int>(wince::root::settingNumber("display", "height", 320));
}

// Copies an ASCII/UTF-8 setting into a UTF-16 buffer of `bytes` bytes.
BOOL copySetting(const std::string& value, UINT bytes, PVOID out)
{
    std::u16string text;
    for (unsigned char c : value)
        text += static_cast<char16_t>(c);
    if (!out || bytes < (text.size() + 1) * sizeof(char16_t)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return TRUE;
}
} // namespace

// GetSystemMetrics: the screen from device.ini [display] width and height (240 x 320 when
// unset); the other sizes are those of a 96-dpi Windows CE display. There is no mouse.
// Unknown indexes answer 0 and leave a debug line.
int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return screenWidth();
    case SM_CYSCREEN:
        return screenHeight();
    case SM_CYFULLSCREEN:
        return std::max(screenHeight() - wince::user::kCaptionHeight, 0);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 13;
    case SM_CYCAPTION:
        return wince::user::kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 26;
    case SM_MOUSEPRESENT:
    case SM_DEBUG:
        return 0;
    }
    wince::debug::append(u"GetSystemMetrics: index not supported\r\n");
    return 0;
}

// SystemParametersInfoW: SPI_GETPLATFORMTYPE and SPI_GETOEMINFO (device.ini [platform]
// type, "PocketPC" when unset, and oem; uiParam is the buffer size in bytes, too small
// fails with ERROR_INSUFFICIENT_BUFFER) and SPI_GETWORKAREA (the whole screen: there is
// no task bar). Other actions fail with ERROR_INVALID_PARAMETER and a debug line; fWinIni
// is not used.
BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT)
{
    switch (uiAction) {
    case SPI_GETPLATFORMTYPE:
        return copySetting(wince::root::setting("platform", "type", "PocketPC"), uiParam, pvParam);
    case SPI_GETOEMINFO:
        return copySetting(wince::root::setting("platform", "oem", ""), uiParam, pvParam);
    case SPI_GETWORKAREA:
        if (!pvParam) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *static_cast<RECT*>(pvParam) = RECT { 0, 0, screenWidth(), screenHeight() };
        return TRUE;
    }
    wince::debug::append(u"SystemParametersInfoW: action not supported\r\n");
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
