// Combo boxes: the line list of list boxes; a drop-down list shows its selected line
// as its text. Deviation: typing into the edit part of a drop-down combo box is not
// supported (WM_CHAR is ignored with a debug line).
#include "control_common.h"
#include "control_states.h"

namespace wince::user {
namespace {

// Runs `f` on the combo box under the lock; a change of its lines or of its shown text
// is reported once the lock is released.
template <typename F> LRESULT withCombo(HWND hwnd, F&& f)
{
    LRESULT result = CB_ERR;
    bool changed = false;
    withState<ComboBoxState>(hwnd, [&](Window& w, ComboBoxState& s) {
        const std::u16string shown = w.text;
        result = f(w, s);
        changed = s.lines.takeChange();
        changed = changed || w.text != shown;
    });
    if (changed)
        reportChange(hwnd, Change::Content);
    return result;
}

LRESULT rangeError()
{
    SetLastError(ERROR_INVALID_INDEX);
    return CB_ERR;
}

// The shown text follows the selection.
void showSelection(Window& w, const LineList& lines)
{
    w.text = lines.current() >= 0 ? lines.line(lines.current()).text : std::u16string();
}

} // namespace

// The combo box: the list box's rules for its lines, answered with CB_ERR. Its top line
// (CB_SETTOPINDEX) is a line of its list, or 0 in an empty list.
LRESULT comboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto index = static_cast<int>(wParam);
    switch (message) {
    case WM_NCCREATE:
        installState(hwnd, std::make_unique<ComboBoxState>());
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case CB_ADDSTRING:
        return withCombo(hwnd, [&](Window& w, ComboBoxState& s) -> LRESULT {
            return s.lines.add(textOf(lParam), (w.style & CBS_SORT) != 0);
        });
    case CB_INSERTSTRING:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            std::optional<int> at = s.lines.insert(index, textOf(lParam));
            return at ? *at : rangeError();
        });
    case CB_DELETESTRING:
        // Answers the count left; a deleted selected line empties the shown text.
        return withCombo(hwnd, [&](Window& w, ComboBoxState& s) -> LRESULT {
            const bool selected = s.lines.current() == index;
            std::optional<int> left = s.lines.remove(index);
            if (!left)
                return rangeError();
            if (selected)
                showSelection(w, s.lines);
            return *left;
        });
    case CB_RESETCONTENT:
        withCombo(hwnd, [](Window& w, ComboBoxState& s) -> LRESULT {
            s.lines.reset();
            showSelection(w, s.lines);
            return CB_OKAY;
        });
        return CB_OKAY;
    case CB_GETCOUNT:
        return withCombo(hwnd, [](Window&, ComboBoxState& s) -> LRESULT { return s.lines.count(); });
    case CB_GETLBTEXT:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            return s.lines.has(index) ? copyOut(s.lines.line(index).text, lParam) : CB_ERR;
        });
    case CB_GETLBTEXTLEN:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            return s.lines.has(index) ? static_cast<LRESULT>(s.lines.line(index).text.size()) : CB_ERR;
        });
    case CB_GETITEMDATA:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            return s.lines.has(index) ? s.lines.line(index).data : CB_ERR;
        });
    case CB_SETITEMDATA:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            return s.lines.setData(index, lParam) ? TRUE : CB_ERR;
        });
    case CB_GETCURSEL:
        return withCombo(hwnd, [](Window&, ComboBoxState& s) -> LRESULT { return s.lines.current(); });
    case CB_SETCURSEL:
        // -1 removes the selection and still answers CB_ERR; out of range changes nothing.
        return withCombo(hwnd, [&](Window& w, ComboBoxState& s) -> LRESULT {
            if (!s.lines.select(index))
                return CB_ERR;
            showSelection(w, s.lines);
            return index == -1 ? CB_ERR : index;
        });
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            return s.lines.find(index, textOf(lParam), message == CB_FINDSTRINGEXACT);
        });
    case CB_SELECTSTRING:
        return withCombo(hwnd, [&](Window& w, ComboBoxState& s) -> LRESULT {
            int found = s.lines.find(index, textOf(lParam), false);
            if (found >= 0) {
                s.lines.select(found);
                showSelection(w, s.lines);
            }
            return found;
        });
    case CB_GETTOPINDEX:
        return withCombo(hwnd, [](Window&, ComboBoxState& s) -> LRESULT { return s.lines.top(); });
    case CB_SETTOPINDEX:
        return withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT { return s.lines.setTop(index) ? 0 : rangeError(); });
    case WM_WINCE_SCROLLTO:
        withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            s.lines.scrollTo(index);
            return 0;
        });
        return 0;
    case CB_SHOWDROPDOWN:
        withCombo(hwnd, [&](Window&, ComboBoxState& s) -> LRESULT {
            s.dropped = wParam != 0;
            return TRUE;
        });
        reportChange(hwnd, Change::Content);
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
            if (!s.lines.has(index))
                return CB_ERR;
            moved = s.lines.current() != index;
            s.lines.select(index);
            showSelection(w, s.lines);
            return index;
        });
        if (result != CB_ERR) {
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
