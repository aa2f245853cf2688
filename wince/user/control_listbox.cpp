// List boxes: sorted and unsorted lines with pointer-sized item data, single selection.
#include "control_common.h"
#include "control_states.h"

#include <algorithm>

namespace wince::user {
namespace {

constexpr int kErr = LB_ERR;

bool sorted(const Window& w)
{
    return (w.style & LBS_SORT) != 0;
}

// Runs `f` on the lines under the lock; what it changed is reported once the lock is
// released.
template <typename F> LRESULT withList(HWND hwnd, F&& f)
{
    LRESULT result = kErr;
    bool changed = false;
    withState<ListBoxState>(hwnd, [&](Window& w, ListBoxState& s) {
        result = f(w, s.lines);
        changed = s.lines.takeChange();
    });
    if (changed)
        reportChange(hwnd, Change::Content);
    return result;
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
// with ERROR_INVALID_INDEX and change nothing. Item data is pointer-sized. Deviation:
// multiple selection is not supported (one line is selected, and the style leaves a
// debug line).
LRESULT listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto index = static_cast<int>(wParam);
    switch (message) {
    case WM_NCCREATE: {
        installState(hwnd, std::make_unique<ListBoxState>());
        if (styleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
            wince::debug::append(u"list box: multiple selection is not supported; it selects one line\r\n");
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case LB_ADDSTRING:
        return withList(hwnd, [&](Window& w, LineList& lines) -> LRESULT { return lines.add(textOf(lParam), sorted(w)); });
    case LB_INSERTSTRING:
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            std::optional<int> at = lines.insert(index, textOf(lParam));
            return at ? *at : rangeError();
        });
    case LB_DELETESTRING:
        // Answers the count left.
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            std::optional<int> left = lines.remove(index);
            return left ? *left : rangeError();
        });
    case LB_RESETCONTENT:
        withList(hwnd, [](Window&, LineList& lines) -> LRESULT {
            lines.reset();
            return 0;
        });
        return 0;
    case LB_GETCOUNT:
        return withList(hwnd, [](Window&, LineList& lines) -> LRESULT { return lines.count(); });
    case LB_GETTEXT:
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            return lines.has(index) ? copyOut(lines.line(index).text, lParam) : rangeError();
        });
    case LB_GETTEXTLEN:
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            return lines.has(index) ? static_cast<LRESULT>(lines.line(index).text.size()) : rangeError();
        });
    case LB_GETITEMDATA:
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            return lines.has(index) ? lines.line(index).data : rangeError();
        });
    case LB_SETITEMDATA:
        // Returns TRUE on success, as Windows does (not LB_OKAY).
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            return lines.setData(index, lParam) ? TRUE : rangeError();
        });
    case LB_GETCURSEL:
        return withList(hwnd, [](Window&, LineList& lines) -> LRESULT { return lines.current(); });
    case LB_SETCURSEL:
        // -1 removes the selection and still answers LB_ERR; out of range changes nothing.
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            return lines.select(index) && index != -1 ? index : kErr;
        });
    case LB_GETSEL:
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            return lines.has(index) ? (lines.current() == index ? 1 : 0) : rangeError();
        });
    case LB_SETSEL:
    case LB_GETSELCOUNT:
    case LB_GETSELITEMS:
        return kErr; // single-selection list boxes answer LB_ERR
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            return lines.find(index, textOf(lParam), message == LB_FINDSTRINGEXACT);
        });
    case LB_SELECTSTRING:
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            int found = lines.find(index, textOf(lParam), false);
            if (found >= 0)
                lines.select(found);
            return found;
        });
    case LB_GETTOPINDEX:
        return withList(hwnd, [](Window&, LineList& lines) -> LRESULT { return lines.top(); });
    case LB_SETTOPINDEX:
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT { return lines.setTop(index) ? 0 : rangeError(); });
    case WM_WINCE_SCROLLTO:
        withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            lines.scrollTo(index);
            return 0;
        });
        return 0;
    case LB_GETCARETINDEX:
        return withList(hwnd, [](Window&, LineList& lines) -> LRESULT { return std::max(lines.current(), 0); });
    case LB_SETCARETINDEX:
        return withList(hwnd, [&](Window&, LineList& lines) -> LRESULT { return lines.has(index) ? 0 : kErr; });
    case WM_WINCE_TAPITEM: {
        if (!IsWindowEnabled(hwnd))
            return kErr;
        bool moved = false;
        LRESULT result = withList(hwnd, [&](Window&, LineList& lines) -> LRESULT {
            if (!lines.has(index))
                return rangeError();
            moved = lines.current() != index;
            lines.select(index);
            return index;
        });
        SetFocus(hwnd);
        if (moved && (styleOf(hwnd) & LBS_NOTIFY))
            notifyParent(hwnd, LBN_SELCHANGE);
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
