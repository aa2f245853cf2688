// Display-resolution awareness helpers.
#include <afxwin.h>

#include <atomic>

namespace {
std::atomic<bool> g_draEnabled { true };
}

// AfxIsDRAEnabled: TRUE until the program turns awareness off with AfxEnableDRA(FALSE).
BOOL AfxIsDRAEnabled()
{
    return g_draEnabled.load() ? TRUE : FALSE;
}

// AfxEnableDRA: turns display-resolution awareness on or off for the whole program.
void AfxEnableDRA(BOOL bEnable)
{
    g_draEnabled = bEnable != FALSE;
}

namespace DRA {

// GetDisplayMode: from the screen's metrics: taller than wide is Portrait, wider than
// tall Landscape, else Square.
DisplayMode GetDisplayMode()
{
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    if (height > width)
        return Portrait;
    return width > height ? Landscape : Square;
}

// RelayoutDialog: moves and sizes each control the template names by id (IDC_STATIC
// ones are skipped) to the template's place in this dialog's units, and gives static
// controls and buttons the template's text; controls keep their state. FALSE when the
// template or the dialog is missing.
BOOL RelayoutDialog(HINSTANCE hInst, HWND hDlg, LPCWSTR iddTemplate)
{
    const wince::res::Dialog* tmpl = wince::res::findDialog(hInst, iddTemplate);
    if (!tmpl || !IsWindow(hDlg))
        return FALSE;
    for (size_t i = 0; i < tmpl->itemCount; ++i) {
        const wince::res::DialogItem& item = tmpl->items[i];
        if (item.id == IDC_STATIC || item.id == 0xFFFF)
            continue; // several controls may share it: none is named
        HWND control = ::GetDlgItem(hDlg, item.id);
        if (!control)
            continue;
        RECT rect { item.x, item.y, item.x + item.cx, item.y + item.cy };
        MapDialogRect(hDlg, &rect);
        ::SetWindowPos(control, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        WCHAR cls[16] = {};
        GetClassNameW(control, cls, 16);
        std::u16string_view name = cls;
        if (item.text && !IS_INTRESOURCE(item.text) && (name == u"STATIC" || name == u"BUTTON"))
            ::SetWindowTextW(control, item.text);
    }
    return TRUE;
}

} // namespace DRA
