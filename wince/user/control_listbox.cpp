// List boxes: sorted and unsorted lines with pointer-sized item data, single selection.
#include "control_common.h"
#include "list_lines.h"

#include <algorithm>


namespace wince::user {
namespace {

constexpr int kErr = LB_ERR;

bool sorted(const Window& w)
{
    return (w.style & LBS_SORT) != 0;
}

void contentChanged(HWND hwnd)
{
    reportChange(hwnd, Change::Content);
}

template <typename F> LRESULT withList(HWND hwnd, F&& f)
{
    LRESULT result = kErr;
    withState<ListBoxState>(hwnd, [&](Window& w, ListBoxState& s) { result = f(w, s); });
    return result;
}

bool inRange(const ListBoxState& s, WPARAM index)
{
    auto i = static_cast<int>(index);
    return i >= 0 && i < static_cast<int>(s.lines.size());
}

LRESULT rangeError()
{
    SetLastError(ERROR_INVALID_INDEX);
    return kErr;
}

} // namespace

// The list box. A sorted list (LBS_SORT) collates on simple Unicode upper-casing first
// and on the plain UTF-16 units for texts that are equal that way; LB_ADDSTRING puts a
// line after the lines equal to it, LB_INSERTSTRING puts it where it is told (even in a
// sorted list; -1 appends) and fails past the end. Out-of-range indexes answer LB_ERR
// with ERROR_INVALID_INDEX. Item data is pointer-sized. Deviation: multiple selection is
// not supported (one line is selected, and the style leaves a debug line).
LRESULT listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        installState(hwnd, std::make_unique<ListBoxState>());
        if (styleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
            wince::debug::append(u"list box: multiple selection is not supported; it selects one line\r\n");
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case LB_ADDSTRING: {
        // A sorted list puts the line in its sorted place, an unsorted one at the end.
        LRESULT index = withList(hwnd, [&](Window& w, ListBoxState& s) -> LRESULT {
            std::u16string text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            size_t at = sorted(w) ? sortedPosition(s.lines, text) : s.lines.size();
            s.lines.insert(s.lines.begin() + static_cast<ptrdiff_t>(at), ListLine { std::move(text), 0 });
            if (s.current >= static_cast<int>(at))
                ++s.current;
            return static_cast<LRESULT>(at);
        });
        contentChanged(hwnd);
        return index;
    }
    case LB_INSERTSTRING: {
        // The line stays where it is put, sorted list or not; -1 appends; past the end fails.
        LRESULT index = withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            auto at = static_cast<int>(wParam);
            if (at == -1)
                at = static_cast<int>(s.lines.size());
            if (at < 0 || at > static_cast<int>(s.lines.size()))
                return rangeError();
            std::u16string text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            s.lines.insert(s.lines.begin() + at, ListLine { std::move(text), 0 });
            if (s.current >= at)
                ++s.current;
            return at;
        });
        if (index != kErr)
            contentChanged(hwnd);
        return index;
    }
    case LB_DELETESTRING: {
        LRESULT count = withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            if (!inRange(s, wParam))
                return rangeError();
            auto at = static_cast<int>(wParam);
            s.lines.erase(s.lines.begin() + at);
            if (s.current == at)
                s.current = -1;
            else if (s.current > at)
                --s.current;
            if (s.top >= static_cast<int>(s.lines.size()))
                s.top = std::max(static_cast<int>(s.lines.size()) - 1, 0);
            return static_cast<LRESULT>(s.lines.size());
        });
        if (count != kErr)
            contentChanged(hwnd);
        return count;
    }
    case LB_RESETCONTENT:
        withList(hwnd, [](Window&, ListBoxState& s) -> LRESULT {
            s.lines.clear();
            s.current = -1;
            s.top = 0;
            return 0;
        });
        contentChanged(hwnd);
        return 0;
    case LB_GETCOUNT:
        return withList(hwnd, [](Window&, ListBoxState& s) -> LRESULT { return static_cast<LRESULT>(s.lines.size()); });
    case LB_GETTEXT:
        return withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            return inRange(s, wParam) ? copyOut(s.lines[wParam].text, lParam) : rangeError();
        });
    case LB_GETTEXTLEN:
        return withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            return inRange(s, wParam) ? static_cast<LRESULT>(s.lines[wParam].text.size()) : rangeError();
        });
    case LB_GETITEMDATA:
        return withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            return inRange(s, wParam) ? s.lines[wParam].data : rangeError();
        });
    case LB_SETITEMDATA:
        // Returns TRUE on success, as Windows does (not LB_OKAY).
        return withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            if (!inRange(s, wParam))
                return rangeError();
            s.lines[wParam].data = lParam;
            return TRUE;
        });
    case LB_GETCURSEL:
        return withList(hwnd, [](Window&, ListBoxState& s) -> LRESULT { return s.current; });
    case LB_SETCURSEL: {
        // -1 removes the selection and still answers LB_ERR; out of range changes nothing.
        LRESULT result = withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            auto at = static_cast<int>(wParam);
            if (at == -1) {
                s.current = -1;
                return kErr;
            }
            if (!inRange(s, wParam))
                return kErr;
            s.current = at;
            return at;
        });
        contentChanged(hwnd);
        return result;
    }
    case LB_GETSEL:
        return withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            return inRange(s, wParam) ? (s.current == static_cast<int>(wParam) ? 1 : 0) : rangeError();
        });
    case LB_SETSEL:
    case LB_GETSELCOUNT:
    case LB_GETSELITEMS:
        return kErr; // single-selection list boxes answer LB_ERR
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            std::u16string_view text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            return findLine(s.lines, static_cast<int>(wParam), text, message == LB_FINDSTRINGEXACT);
        });
    case LB_SELECTSTRING: {
        LRESULT result = withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            std::u16string_view text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            int found = findLine(s.lines, static_cast<int>(wParam), text, false);
            if (found >= 0)
                s.current = found;
            return found;
        });
        contentChanged(hwnd);
        return result;
    }
    case LB_GETTOPINDEX:
        return withList(hwnd, [](Window&, ListBoxState& s) -> LRESULT { return s.top; });
    case LB_SETTOPINDEX: {
        LRESULT result = withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            if (!inRange(s, wParam) && !(wParam == 0 && s.lines.empty()))
                return rangeError();
            s.top = static_cast<int>(wParam);
            return 0;
        });
        if (result != kErr)
            contentChanged(hwnd);
        return result;
    }
    case WM_WINCE_SCROLLTO: {
        // Kept within the lines, as a scroll bar cannot go past them.
        withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            s.top = std::clamp(static_cast<int>(wParam), 0, std::max(static_cast<int>(s.lines.size()) - 1, 0));
            return 0;
        });
        contentChanged(hwnd);
        return 0;
    }
    case LB_GETCARETINDEX:
        return withList(hwnd, [](Window&, ListBoxState& s) -> LRESULT { return std::max(s.current, 0); });
    case LB_SETCARETINDEX:
        return withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT { return inRange(s, wParam) ? 0 : kErr; });
    case WM_WINCE_TAPITEM: {
        if (!IsWindowEnabled(hwnd))
            return kErr;
        bool changed = false;
        LRESULT result = withList(hwnd, [&](Window&, ListBoxState& s) -> LRESULT {
            if (!inRange(s, wParam))
                return rangeError();
            changed = s.current != static_cast<int>(wParam);
            s.current = static_cast<int>(wParam);
            return s.current;
        });
        SetFocus(hwnd);
        if (changed) {
            contentChanged(hwnd);
            if (styleOf(hwnd) & LBS_NOTIFY)
                notifyParent(hwnd, LBN_SELCHANGE);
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
