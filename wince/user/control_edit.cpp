// Edit controls: text typed at the caret, selection, limit, read-only and number styles.
#include "control_common.h"
#include "control_states.h"

#include <algorithm>


namespace wince::user {
namespace {

void changed(HWND hwnd)
{
    reportChange(hwnd, Change::Text);
    notifyParent(hwnd, EN_UPDATE);
    notifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection with `text` as typing or EM_REPLACESEL does; false when the
// limit leaves no room.
bool replaceSelection(HWND hwnd, std::u16string text, bool byUser)
{
    bool done = false, full = false;
    withState<EditState>(hwnd, [&](Window& w, EditState& s) {
        if (byUser && (w.style & ES_UPPERCASE))
            for (auto& c : text)
                c = upperCase(c);
        size_t start = std::min({ s.selStart, s.selEnd, w.text.size() });
        size_t end = std::min(std::max(s.selStart, s.selEnd), w.text.size());
        size_t room = s.limit > w.text.size() - (end - start) ? s.limit - (w.text.size() - (end - start)) : 0;
        if (text.size() > room) {
            full = true;
            text.resize(room);
        }
        if (text.empty() && start == end)
            return;
        w.text.replace(start, end - start, text);
        s.selStart = s.selEnd = start + text.size();
        s.modified = true;
        done = true;
    });
    if (done)
        changed(hwnd);
    if (full && byUser)
        notifyParent(hwnd, EN_MAXTEXT);
    return done;
}

void typeChar(HWND hwnd, char16_t ch)
{
    DWORD style = styleOf(hwnd);
    if (style & ES_READONLY)
        return;
    if (ch == VK_BACK) {
        bool done = false;
        withState<EditState>(hwnd, [&](Window& w, EditState& s) {
            size_t start = std::min({ s.selStart, s.selEnd, w.text.size() });
            size_t end = std::min(std::max(s.selStart, s.selEnd), w.text.size());
            if (start == end) {
                if (start == 0)
                    return;
                --start;
            }
            w.text.erase(start, end - start);
            s.selStart = s.selEnd = start;
            s.modified = true;
            done = true;
        });
        if (done)
            changed(hwnd);
        return;
    }
    if (ch == u'\r') {
        if ((style & ES_MULTILINE) && (style & ES_WANTRETURN))
            replaceSelection(hwnd, u"\r\n", true);
        return;
    }
    if (ch < 0x20)
        return;
    if ((style & ES_NUMBER) && (ch < u'0' || ch > u'9'))
        return;
    if (style & ES_LOWERCASE && ch >= u'A' && ch <= u'Z')
        ch = static_cast<char16_t>(ch + 32);
    replaceSelection(hwnd, std::u16string(1, ch), true);
}

} // namespace

LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        installState(hwnd, std::make_unique<EditState>());
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
        LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        withState<EditState>(hwnd, [](Window&, EditState& s) {
            s.selStart = s.selEnd = 0;
            s.modified = false;
        });
        if (!(styleOf(hwnd) & ES_MULTILINE)) {
            notifyParent(hwnd, EN_UPDATE);
            notifyParent(hwnd, EN_CHANGE);
        }
        return result;
    }
    case WM_CHAR:
        if (IsWindowEnabled(hwnd))
            typeChar(hwnd, static_cast<char16_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        // A tap puts the caret after the last character: there is no text layout to hit.
        if (IsWindowEnabled(hwnd)) {
            withState<EditState>(hwnd, [](Window& w, EditState& s) { s.selStart = s.selEnd = w.text.size(); });
            SetFocus(hwnd);
            reportChange(hwnd, Change::Content);
        }
        return 0;
    case EM_GETSEL: {
        DWORD start = 0, end = 0;
        withState<EditState>(hwnd, [&](Window&, EditState& s) {
            start = static_cast<DWORD>(std::min(s.selStart, s.selEnd));
            end = static_cast<DWORD>(std::max(s.selStart, s.selEnd));
        });
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = end;
        return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL:
        // Start -1 removes the selection; end -1 (or past the text) means the end.
        withState<EditState>(hwnd, [&](Window& w, EditState& s) {
            auto start = static_cast<int>(wParam), end = static_cast<int>(lParam);
            size_t length = w.text.size();
            if (start == -1) {
                s.selStart = s.selEnd = std::min(s.selEnd, length);
                return;
            }
            s.selStart = std::min(static_cast<size_t>(std::max(start, 0)), length);
            s.selEnd = end < 0 ? length : std::min(static_cast<size_t>(end), length);
        });
        reportChange(hwnd, Change::Content);
        return 0;
    case EM_REPLACESEL:
        replaceSelection(hwnd, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", false);
        return 0;
    case EM_LIMITTEXT:
        withState<EditState>(hwnd, [&](Window&, EditState& s) { s.limit = wParam ? wParam : 0x7FFFFFFE; });
        return 0;
    case EM_GETLIMITTEXT: {
        size_t limit = 0;
        withState<EditState>(hwnd, [&](Window&, EditState& s) { limit = s.limit; });
        return static_cast<LRESULT>(limit);
    }
    case EM_SETREADONLY:
        withState<EditState>(hwnd, [&](Window& w, EditState&) {
            if (wParam)
                w.style |= ES_READONLY;
            else
                w.style &= ~static_cast<DWORD>(ES_READONLY);
        });
        return TRUE;
    case EM_GETMODIFY: {
        bool modified = false;
        withState<EditState>(hwnd, [&](Window&, EditState& s) { modified = s.modified; });
        return modified;
    }
    case EM_SETMODIFY:
        withState<EditState>(hwnd, [&](Window&, EditState& s) { s.modified = wParam != 0; });
        return 0;
    case EM_GETLINECOUNT: {
        LRESULT lines = 1;
        withState<EditState>(hwnd, [&](Window& w, EditState&) {
            if (w.style & ES_MULTILINE)
                lines += std::count(w.text.begin(), w.text.end(), u'\n');
        });
        return lines;
    }
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        DWORD style = styleOf(hwnd);
        if ((style & ES_MULTILINE) && (style & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFONT:
    case WM_GETFONT:
        return fontMessage(hwnd, message, wParam);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace wince::user
