// Message boxes: a dialog built from the box's style, with its own modal loop on the
// calling thread.
#include "dialog_internal.h"
#include "window_hierarchy.h"

#include <algorithm>
#include <vector>

namespace wince::user {
namespace {

struct ButtonSpec {
    int id;
    const char16_t* text;
};

std::vector<ButtonSpec> buttonsFor(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return { { IDOK, u"OK" } };
    case MB_OKCANCEL:
        return { { IDOK, u"OK" }, { IDCANCEL, u"Cancel" } };
    case MB_ABORTRETRYIGNORE:
        return { { IDABORT, u"Abort" }, { IDRETRY, u"Retry" }, { IDIGNORE, u"Ignore" } };
    case MB_YESNOCANCEL:
        return { { IDYES, u"Yes" }, { IDNO, u"No" }, { IDCANCEL, u"Cancel" } };
    case MB_YESNO:
        return { { IDYES, u"Yes" }, { IDNO, u"No" } };
    case MB_RETRYCANCEL:
        return { { IDRETRY, u"Retry" }, { IDCANCEL, u"Cancel" } };
    }
    return {};
}

INT_PTR boxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        if (Window* w = system.find(hwnd); w && w->messageBox())
            w->messageBox()->built = true;
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wParam);
    if (GetDlgItem(hwnd, id)) {
        EndDialog(hwnd, id);
        return TRUE;
    }
    // Closing (or Escape) without a Cancel button: an OK-only box ends with IDOK,
    // other boxes stay open.
    if (id == IDCANCEL) {
        auto& system = WindowSystem::get();
        UINT style = 0;
        {
            std::lock_guard guard(system.lock);
            if (Window* w = system.find(hwnd); w && w->messageBox())
                style = w->messageBox()->style;
        }
        if ((style & MB_TYPEMASK) == MB_OK)
            EndDialog(hwnd, IDOK);
    }
    return TRUE;
}

} // namespace
} // namespace wince::user

using namespace wince::user;

// MessageBoxW: a box owned by hWnd's top-level window, raised on the calling thread,
// whatever thread that is, with its own modal loop there; the owner is disabled while it
// shows. A null caption gives "Error". MB_DEFBUTTON1 to 3 choose the default button and
// MB_TOPMOST keeps the box on top; icons are not shown. Returns the id of the button
// pressed; closing a box returns IDCANCEL when it has a Cancel button, IDOK when OK is
// its only button, and is ignored otherwise. 0 for a button set other than the six of
// MB_TYPEMASK 0 to 5 (ERROR_INVALID_PARAMETER and a debug line) or an owner that does not
// exist (ERROR_INVALID_WINDOW_HANDLE).
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType)
{
    std::vector<ButtonSpec> buttons = buttonsFor(uType);
    if (buttons.empty()) {
        wince::debug::append(u"MessageBoxW: button set not supported\r\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    HWND owner = nullptr;
    if (hWnd) {
        auto& system = WindowSystem::get();
        std::lock_guard guard(system.lock);
        Window* top = topLevelOf(system, hWnd);
        if (!top) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        owner = top->hwnd;
    }
    std::u16string text = lpText ? lpText : u"";
    std::u16string caption = lpCaption ? lpCaption : u"Error";

    // Layout in dialog units: the text above a row of 40 x 14 buttons.
    const short buttonWidth = 40, buttonHeight = 14, gap = 6;
    short rowWidth = static_cast<short>(buttons.size() * buttonWidth + (buttons.size() - 1) * gap);
    short textWidth = static_cast<short>(std::clamp<size_t>(text.size() * 4, 80, 200));
    short width = static_cast<short>(std::max(rowWidth, textWidth) + 2 * gap);
    short textHeight = static_cast<short>(8 * (1 + text.size() * 4 / 200));
    size_t defaultIndex = std::min<size_t>((uType & MB_DEFMASK) >> 8, buttons.size() - 1);

    std::vector<wince::res::DialogItem> items;
    items.push_back(wince::res::LText(text.c_str(), 0xFFFF, gap, gap, textWidth, textHeight, SS_NOPREFIX));
    short x = static_cast<short>((width - rowWidth) / 2);
    short y = static_cast<short>(gap * 2 + textHeight);
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (i == defaultIndex)
            items.push_back(wince::res::DefPushButton(buttons[i].text, buttons[i].id, x, y, buttonWidth, buttonHeight));
        else
            items.push_back(wince::res::PushButton(buttons[i].text, buttons[i].id, x, y, buttonWidth, buttonHeight));
        x = static_cast<short>(x + buttonWidth + gap);
    }
    wince::res::Dialog tmpl {};
    tmpl.caption = caption.c_str();
    tmpl.cx = width;
    tmpl.cy = static_cast<short>(y + buttonHeight + gap);
    tmpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    tmpl.exStyle = (uType & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    tmpl.font = u"Tahoma";
    tmpl.pointSize = 8;
    tmpl.items = items.data();
    tmpl.itemCount = items.size();

    auto box = std::make_unique<MessageBoxState>();
    box->style = uType;
    box->text = text;
    INT_PTR pressed = runModal(nullptr, tmpl, owner, boxProc, 0, std::move(box), [&](Window& w) {
        w.text = caption; // set before any listing can see the box
        w.dialog->templateId = -1;
    });
    return pressed < 0 ? 0 : static_cast<int>(pressed);
}

// MessageBeep: there is no sound device; the call succeeds.
BOOL MessageBeep(UINT)
{
    return TRUE;
}
