// Combo boxes: the list rules of list boxes; a drop-down list shows its selected line
// as its text. Deviation: typing into the edit part of a drop-down combo box is not
// supported (WM_CHAR is ignored with a debug line).
#include "control_common.h"
#include "list_lines.h"


namespace wince::user {
namespace {

template <typename F> LRESULT withCombo(HWND hwnd, F&& f)
{
    LRESULT result = CB_ERR;
    withState<ComboBoxState>(hwnd, [&](Window& w, ComboBoxState& s) { result = f(w, s); });
    return result;
}

bool inRange(const ComboBoxState& s, WPARAM index)
{
    auto i = static_cast<int>(index);
    return i >= 0 && i < static_cast<int>(s.lines.size());
}

// The shown text follows the selection.
void showSelection(Window& w, ComboBoxState& s)
{
    w.text = s.current >= 0 ? s.lines[static_cast<size_t>(s.current)].text : std::u16string();
}

void changed(HWND hwnd)
{
    reportChange(hwnd, Change::Content);
}

} // namespace

LRESULT comboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        installState(hwnd, std::make_unique<ComboBoxState>());
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case CB_ADDSTRING: {
        LRESULT index = withCombo(hwnd, [&](Window& w, ComboBoxState& s) -> LRESULT {
            std::u16string text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            size_t at = (w.style & CBS_SORT) ? sortedPosition(s.lines, text) : s.lines.size();
            s.lines.insert(s.lines.begin() + static_cast<ptrdiff_t>(at), ListLine { std::move(text), 0 });
            if (s.current >= static_cast<int>(at))
                ++s.current;
            return static_cast<LRESULT>(at);
        });
        changed(hwnd);
        return index;
    }
    case CB_INSERTSTRING: {
        LRESULT index = withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            auto at = static_cast<int>(wParam);
            if (at == -1)
                at = static_cast<int>(s.lines.size());
            if (at < 0 || at > static_cast<int>(s.lines.size())) {
                SetLastError(ERROR_INVALID_INDEX);
                return CB_ERR;
            }
            s.lines.insert(s.lines.begin() + at, ListLine { lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", 0 });
            if (s.current >= at)
                ++s.current;
            return at;
        });
        changed(hwnd);
        return index;
    }
    case CB_DELETESTRING: {
        LRESULT count = withCombo(hwnd, [&](Window& w, ComboBoxState& s) -> LRESULT {
            if (!inRange(s, wParam)) {
                SetLastError(ERROR_INVALID_INDEX);
                return CB_ERR;
            }
            auto at = static_cast<int>(wParam);
            s.lines.erase(s.lines.begin() + at);
            if (s.current == at) {
                s.current = -1;
                showSelection(w, s);
            } else if (s.current > at) {
                --s.current;
            }
            return static_cast<LRESULT>(s.lines.size());
        });
        changed(hwnd);
        return count;
    }
    case CB_RESETCONTENT:
        withCombo(hwnd, [](Window& w, ComboBoxState& s) -> LRESULT {
            s.lines.clear();
            s.current = -1;
            showSelection(w, s);
            return 0;
        });
        changed(hwnd);
        return CB_OKAY;
    case CB_GETCOUNT:
        return withCombo(hwnd, [](Window&, ComboBoxState& s) -> LRESULT { return static_cast<LRESULT>(s.lines.size()); });
    case CB_GETLBTEXT:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            return inRange(s, wParam) ? copyOut(s.lines[wParam].text, lParam) : CB_ERR;
        });
    case CB_GETLBTEXTLEN:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            return inRange(s, wParam) ? static_cast<LRESULT>(s.lines[wParam].text.size()) : CB_ERR;
        });
    case CB_GETITEMDATA:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            return inRange(s, wParam) ? s.lines[wParam].data : CB_ERR;
        });
    case CB_SETITEMDATA:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            if (!inRange(s, wParam))
                return CB_ERR;
            s.lines[wParam].data = lParam;
            return TRUE;
        });
    case CB_GETCURSEL:
        return withCombo(hwnd, [](Window&, ComboBoxState& s) -> LRESULT { return s.current; });
    case CB_SETCURSEL: {
        LRESULT result = withCombo(hwnd, [&](Window& w, ComboBoxState& s) -> LRESULT {
            auto at = static_cast<int>(wParam);
            if (at != -1 && !inRange(s, wParam))
                return CB_ERR;
            s.current = at;
            showSelection(w, s);
            return at == -1 ? CB_ERR : at;
        });
        changed(hwnd);
        return result;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            std::u16string_view text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            return findLine(s.lines, static_cast<int>(wParam), text, message == CB_FINDSTRINGEXACT);
        });
    case CB_SELECTSTRING: {
        LRESULT result = withCombo(hwnd, [&](Window& w, ComboBoxState& s) -> LRESULT {
            std::u16string_view text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            int found = findLine(s.lines, static_cast<int>(wParam), text, false);
            if (found >= 0) {
                s.current = found;
                showSelection(w, s);
            }
            return found;
        });
        changed(hwnd);
        return result;
    }
    case CB_SHOWDROPDOWN:
        withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            s.dropped = wParam != 0;
            return TRUE;
        });
        changed(hwnd);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return withCombo(hwnd, [](Window&, ComboBoxState& s) -> LRESULT { return s.dropped; });
    case CB_LIMITTEXT:
        withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            s.limit = wParam ? wParam : 0x7FFFFFFE;
            return TRUE;
        });
        return TRUE;
    case WM_CHAR:
        wince::debug::append(u"combo box: typing into the edit part is not supported\r\n");
        return 0;
    case WM_WINCE_TAPITEM: {
        if (!IsWindowEnabled(hwnd))
            return CB_ERR;
        bool moved = false;
        LRESULT result = withCombo(hwnd, [&](Window& w, ComboBoxState& s) -> LRESULT {
            if (!inRange(s, wParam))
                return CB_ERR;
            moved = s.current != static_cast<int>(wParam);
            s.current = static_cast<int>(wParam);
            showSelection(w, s);
            return s.current;
        });
        if (result != CB_ERR) {
            changed(hwnd);
            if (moved)
                notifyParent(hwnd, CBN_SELCHANGE);
            notifyParent(hwnd, CBN_SELENDOK);
        }
        return result;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
    case WM_GETFONT:
        return fontMessage(hwnd, message, wParam);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace wince::user
