// List views: items with subitem texts, item data and states, columns, views, find,
// sort and selection, with LVN_ITEMCHANGED sent to the parent as WM_NOTIFY.
#include "control_common.h"
#include "control_states.h"
#include "list_lines.h"

#include <algorithm>


namespace wince::user {
namespace {

struct StateChange {
    int item;
    UINT oldState;
    UINT newState;
    LPARAM param;
};

constexpr UINT kStateBits = LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED;

bool inRange(const ListViewState& s, int index)
{
    return index >= 0 && index < static_cast<int>(s.items.size());
}

const std::u16string& textOf(const ListViewItem& item, size_t subItem)
{
    static const std::u16string empty;
    return subItem < item.texts.size() ? item.texts[subItem] : empty;
}

void setText(ListViewItem& item, size_t subItem, LPCWSTR text)
{
    if (item.texts.size() <= subItem)
        item.texts.resize(subItem + 1);
    item.texts[subItem] = text ? text : u"";
}

// Applies a state change to one item; selecting in a single-selection view (and any
// focus) takes the flag from the other items.
void setStateLocked(const Window& w, ListViewState& s, int index, UINT state, UINT mask,
                    std::vector<StateChange>& changes)
{
    mask &= kStateBits;
    ListViewItem& item = s.items[static_cast<size_t>(index)];
    UINT old = item.state;
    UINT now = (old & ~mask) | (state & mask);
    UINT exclusive = (now & ~old) & ((w.style & LVS_SINGLESEL) ? (LVIS_SELECTED | LVIS_FOCUSED) : LVIS_FOCUSED);
    if (exclusive) {
        for (size_t i = 0; i < s.items.size(); ++i) {
            ListViewItem& other = s.items[i];
            if (static_cast<int>(i) == index || !(other.state & exclusive))
                continue;
            UINT before = other.state;
            other.state &= ~exclusive;
            changes.push_back({ static_cast<int>(i), before, other.state, other.param });
        }
    }
    if (now != old) {
        item.state = now;
        changes.push_back({ index, old, now, item.param });
        if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED))
            s.selectionMark = index;
    }
}

void notifyChanges(HWND hwnd, const std::vector<StateChange>& changes)
{
    if (changes.empty())
        return;
    HWND parent = GetParent(hwnd);
    UINT_PTR id = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    for (const auto& change : changes) {
        NMLISTVIEW nm {};
        nm.hdr.hwndFrom = hwnd;
        nm.hdr.idFrom = id;
        nm.hdr.code = LVN_ITEMCHANGED;
        nm.iItem = change.item;
        nm.uNewState = change.newState;
        nm.uOldState = change.oldState;
        nm.uChanged = LVIF_STATE;
        nm.lParam = change.param;
        if (parent)
            SendMessageW(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&nm));
    }
    reportChange(hwnd, Change::Content);
}

template <typename F> LRESULT withView(HWND hwnd, LRESULT failure, F&& f)
{
    LRESULT result = failure;
    withState<ListViewState>(hwnd, [&](Window& w, ListViewState& s) { result = f(w, s); });
    return result;
}

void contentChanged(HWND hwnd)
{
    reportChange(hwnd, Change::Content);
}

LRESULT insertItem(HWND hwnd, const LVITEMW* lv)
{
    std::vector<StateChange> changes;
    LRESULT index = withView(hwnd, -1, [&](Window& w, ListViewState& s) -> LRESULT {
        if (!lv || lv->iSubItem != 0 || lv->iItem < 0)
            return -1;
        ListViewItem item;
        item.texts.emplace_back((lv->mask & LVIF_TEXT) && lv->pszText ? lv->pszText : u"");
        if (lv->mask & LVIF_PARAM)
            item.param = lv->lParam;
        if (lv->mask & LVIF_IMAGE)
            item.image = lv->iImage;
        if (lv->mask & LVIF_INDENT)
            item.indent = lv->iIndent;
        size_t at = std::min(static_cast<size_t>(lv->iItem), s.items.size());
        if (w.style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
            bool descending = (w.style & LVS_SORTDESCENDING) != 0;
            at = 0;
            while (at < s.items.size()) {
                int order = collate(s.items[at].texts[0], item.texts[0]);
                if (descending ? order < 0 : order > 0)
                    break;
                ++at;
            }
        }
        s.items.insert(s.items.begin() + static_cast<ptrdiff_t>(at), std::move(item));
        if (s.selectionMark >= static_cast<int>(at))
            ++s.selectionMark;
        if ((lv->mask & LVIF_STATE) && (lv->stateMask & lv->state & kStateBits))
            setStateLocked(w, s, static_cast<int>(at), lv->state, lv->stateMask, changes);
        return static_cast<LRESULT>(at);
    });
    if (index >= 0)
        contentChanged(hwnd);
    notifyChanges(hwnd, changes);
    return index;
}

LRESULT setItem(HWND hwnd, const LVITEMW* lv)
{
    std::vector<StateChange> changes;
    LRESULT ok = withView(hwnd, FALSE, [&](Window& w, ListViewState& s) -> LRESULT {
        if (!lv || !inRange(s, lv->iItem) || lv->iSubItem < 0)
            return FALSE;
        ListViewItem& item = s.items[static_cast<size_t>(lv->iItem)];
        if (lv->mask & LVIF_TEXT)
            setText(item, static_cast<size_t>(lv->iSubItem), lv->pszText);
        if (lv->iSubItem == 0) {
            if (lv->mask & LVIF_PARAM)
                item.param = lv->lParam;
            if (lv->mask & LVIF_IMAGE)
                item.image = lv->iImage;
            if (lv->mask & LVIF_INDENT)
                item.indent = lv->iIndent;
            if (lv->mask & LVIF_STATE)
                setStateLocked(w, s, lv->iItem, lv->state, lv->stateMask, changes);
        }
        return TRUE;
    });
    if (ok)
        contentChanged(hwnd);
    notifyChanges(hwnd, changes);
    return ok;
}

LRESULT getItem(HWND hwnd, LVITEMW* lv)
{
    return withView(hwnd, FALSE, [&](Window&, ListViewState& s) -> LRESULT {
        if (!lv || !inRange(s, lv->iItem) || lv->iSubItem < 0)
            return FALSE;
        const ListViewItem& item = s.items[static_cast<size_t>(lv->iItem)];
        if ((lv->mask & LVIF_TEXT) && lv->pszText && lv->cchTextMax > 0) {
            const std::u16string& text = textOf(item, static_cast<size_t>(lv->iSubItem));
            size_t count = std::min(text.size(), static_cast<size_t>(lv->cchTextMax - 1));
            std::copy_n(text.begin(), count, lv->pszText);
            lv->pszText[count] = 0;
        }
        if (lv->mask & LVIF_PARAM)
            lv->lParam = item.param;
        if (lv->mask & LVIF_STATE)
            lv->state = item.state & lv->stateMask;
        if (lv->mask & LVIF_IMAGE)
            lv->iImage = item.image;
        if (lv->mask & LVIF_INDENT)
            lv->iIndent = item.indent;
        return TRUE;
    });
}

LRESULT findItem(HWND hwnd, int start, const LVFINDINFOW* info)
{
    return withView(hwnd, -1, [&](Window&, ListViewState& s) -> LRESULT {
        if (!info)
            return -1;
        const int count = static_cast<int>(s.items.size());
        const bool partial = (info->flags & LVFI_PARTIAL) != 0;
        const bool byText = partial || (info->flags & LVFI_STRING);
        std::u16string_view text = info->psz ? info->psz : u"";
        auto matches = [&](const ListViewItem& item) {
            if ((info->flags & LVFI_PARAM) && item.param != info->lParam)
                return false;
            if (byText)
                return partial ? startsWithNoCase(item.texts[0], text) : equalsNoCase(item.texts[0], text);
            return (info->flags & LVFI_PARAM) != 0;
        };
        int first = start < 0 ? 0 : start + 1;
        for (int i = first; i < count; ++i)
            if (matches(s.items[static_cast<size_t>(i)]))
                return i;
        if (info->flags & LVFI_WRAP)
            for (int i = 0; i < std::min(first, count); ++i)
                if (matches(s.items[static_cast<size_t>(i)]))
                    return i;
        return -1;
    });
}

// Merge sort on the comparator's answers: item b goes before item a only when the
// comparator says a > 0 b. Any comparator, even one that never answers 0 or answers
// inconsistently, gives a permutation after O(n log n) calls.
void mergeSort(std::vector<ListViewItem>& items, PFNLVCOMPARE compare, LPARAM sortValue)
{
    std::vector<ListViewItem> buffer(items.size());
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t left = 0; left < items.size(); left += 2 * width) {
            size_t mid = std::min(left + width, items.size());
            size_t right = std::min(left + 2 * width, items.size());
            size_t i = left, j = mid, out = left;
            while (i < mid && j < right) {
                if (compare(items[i].param, items[j].param, sortValue) > 0)
                    buffer[out++] = std::move(items[j++]);
                else
                    buffer[out++] = std::move(items[i++]);
            }
            while (i < mid)
                buffer[out++] = std::move(items[i++]);
            while (j < right)
                buffer[out++] = std::move(items[j++]);
        }
        items.swap(buffer);
    }
}

LRESULT sortItems(HWND hwnd, LPARAM sortValue, PFNLVCOMPARE compare)
{
    if (!compare)
        return FALSE;
    std::vector<ListViewItem> items;
    if (!withView(hwnd, FALSE, [&](Window&, ListViewState& s) -> LRESULT {
            items = s.items;
            return TRUE;
        }))
        return FALSE;
    // The comparator runs without the lock: it may call back into the list.
    mergeSort(items, compare, sortValue);
    withView(hwnd, FALSE, [&](Window&, ListViewState& s) -> LRESULT {
        s.items = std::move(items);
        s.selectionMark = -1;
        return TRUE;
    });
    contentChanged(hwnd);
    return TRUE;
}

LRESULT setItemState(HWND hwnd, int index, const LVITEMW* lv)
{
    std::vector<StateChange> changes;
    LRESULT ok = withView(hwnd, FALSE, [&](Window& w, ListViewState& s) -> LRESULT {
        if (!lv || (index != -1 && !inRange(s, index)))
            return FALSE;
        if (index == -1) {
            for (size_t i = 0; i < s.items.size(); ++i)
                setStateLocked(w, s, static_cast<int>(i), lv->state, lv->stateMask, changes);
        } else {
            setStateLocked(w, s, index, lv->state, lv->stateMask, changes);
        }
        return TRUE;
    });
    notifyChanges(hwnd, changes);
    return ok;
}

LRESULT nextItem(HWND hwnd, int start, UINT flags)
{
    if (flags & 0x0F00) {
        wince::debug::append(u"list view: LVM_GETNEXTITEM directions are not supported\r\n");
        return -1;
    }
    return withView(hwnd, -1, [&](Window&, ListViewState& s) -> LRESULT {
        UINT wanted = flags & kStateBits;
        for (int i = start < 0 ? 0 : start + 1; i < static_cast<int>(s.items.size()); ++i)
            if ((s.items[static_cast<size_t>(i)].state & wanted) == wanted)
                return i;
        return -1;
    });
}

LRESULT insertColumn(HWND hwnd, int index, const LVCOLUMNW* column)
{
    return withView(hwnd, -1, [&](Window&, ListViewState& s) -> LRESULT {
        if (!column || index < 0)
            return -1;
        size_t at = std::min(static_cast<size_t>(index), s.columns.size());
        ListViewColumn c;
        if (column->mask & LVCF_FMT)
            c.fmt = column->fmt;
        if (column->mask & LVCF_WIDTH)
            c.width = column->cx;
        if ((column->mask & LVCF_TEXT) && column->pszText)
            c.text = column->pszText;
        c.subItem = (column->mask & LVCF_SUBITEM) ? column->iSubItem : static_cast<int>(at);
        s.columns.insert(s.columns.begin() + static_cast<ptrdiff_t>(at), std::move(c));
        return static_cast<LRESULT>(at);
    });
}

LRESULT columnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto index = static_cast<int>(wParam);
    return withView(hwnd, FALSE, [&](Window&, ListViewState& s) -> LRESULT {
        bool valid = index >= 0 && index < static_cast<int>(s.columns.size());
        switch (message) {
        case LVM_DELETECOLUMN:
            if (!valid)
                return FALSE;
            s.columns.erase(s.columns.begin() + index);
            return TRUE;
        case LVM_GETCOLUMNWIDTH:
            return valid ? s.columns[static_cast<size_t>(index)].width : 0;
        case LVM_SETCOLUMNWIDTH: {
            if (!valid)
                return FALSE;
            ListViewColumn& column = s.columns[static_cast<size_t>(index)];
            auto width = static_cast<int>(static_cast<short>(LOWORD(lParam)));
            if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
                // Fixed metrics instead of measuring: 6 pixels a character, 12 of margin.
                size_t longest = width == LVSCW_AUTOSIZE_USEHEADER ? column.text.size() : 0;
                for (const auto& item : s.items)
                    longest = std::max(longest, textOf(item, static_cast<size_t>(column.subItem)).size());
                width = static_cast<int>(longest) * 6 + 12;
            }
            column.width = width;
            return TRUE;
        }
        case LVM_GETCOLUMNW: {
            auto* out = reinterpret_cast<LVCOLUMNW*>(lParam);
            if (!valid || !out)
                return FALSE;
            const ListViewColumn& column = s.columns[static_cast<size_t>(index)];
            if (out->mask & LVCF_FMT)
                out->fmt = column.fmt;
            if (out->mask & LVCF_WIDTH)
                out->cx = column.width;
            if (out->mask & LVCF_SUBITEM)
                out->iSubItem = column.subItem;
            if ((out->mask & LVCF_TEXT) && out->pszText && out->cchTextMax > 0) {
                size_t count = std::min(column.text.size(), static_cast<size_t>(out->cchTextMax - 1));
                std::copy_n(column.text.begin(), count, out->pszText);
                out->pszText[count] = 0;
            }
            return TRUE;
        }
        case LVM_SETCOLUMNW: {
            auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
            if (!valid || !in)
                return FALSE;
            ListViewColumn& column = s.columns[static_cast<size_t>(index)];
            if (in->mask & LVCF_FMT)
                column.fmt = in->fmt;
            if (in->mask & LVCF_WIDTH)
                column.width = in->cx;
            if (in->mask & LVCF_SUBITEM)
                column.subItem = in->iSubItem;
            if (in->mask & LVCF_TEXT)
                column.text = in->pszText ? in->pszText : u"";
            return TRUE;
        }
        }
        return FALSE;
    });
}

LRESULT tap(HWND hwnd, int index)
{
    if (!IsWindowEnabled(hwnd))
        return -1;
    std::vector<StateChange> changes;
    LRESULT result = withView(hwnd, -1, [&](Window& w, ListViewState& s) -> LRESULT {
        if (!inRange(s, index))
            return -1;
        // A tap selects that item alone.
        for (size_t i = 0; i < s.items.size(); ++i)
            if (static_cast<int>(i) != index && (s.items[i].state & LVIS_SELECTED))
                setStateLocked(w, s, static_cast<int>(i), 0, LVIS_SELECTED, changes);
        setStateLocked(w, s, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, changes);
        return index;
    });
    if (result < 0)
        return result;
    SetFocus(hwnd);
    notifyChanges(hwnd, changes);
    NMHDR click { hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), NM_CLICK };
    if (HWND parent = GetParent(hwnd))
        SendMessageW(parent, WM_NOTIFY, click.idFrom, reinterpret_cast<LPARAM>(&click));
    return result;
}

} // namespace

LRESULT listViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        installState(hwnd, std::make_unique<ListViewState>());
        if (styleOf(hwnd) & LVS_OWNERDATA)
            wince::debug::append(u"list view: LVS_OWNERDATA is not supported\r\n");
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case LVM_GETITEMCOUNT:
        return withView(hwnd, 0, [](Window&, ListViewState& s) -> LRESULT { return static_cast<LRESULT>(s.items.size()); });
    case LVM_INSERTITEMW:
        return insertItem(hwnd, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_SETITEMW:
        return setItem(hwnd, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMW:
        return getItem(hwnd, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW: {
        auto* lv = reinterpret_cast<const LVITEMW*>(lParam);
        if (!lv)
            return FALSE;
        LVITEMW copy = *lv;
        copy.iItem = static_cast<int>(wParam);
        copy.mask = LVIF_TEXT;
        return setItem(hwnd, &copy);
    }
    case LVM_GETITEMTEXTW: {
        auto* lv = reinterpret_cast<LVITEMW*>(lParam);
        if (!lv || !lv->pszText || lv->cchTextMax <= 0)
            return 0;
        lv->pszText[0] = 0;
        LVITEMW copy = *lv;
        copy.iItem = static_cast<int>(wParam);
        copy.mask = LVIF_TEXT;
        if (!getItem(hwnd, &copy))
            return 0;
        return static_cast<LRESULT>(std::char_traits<char16_t>::length(lv->pszText));
    }
    case LVM_DELETEITEM: {
        LRESULT ok = withView(hwnd, FALSE, [&](Window&, ListViewState& s) -> LRESULT {
            auto index = static_cast<int>(wParam);
            if (!inRange(s, index))
                return FALSE;
            s.items.erase(s.items.begin() + index);
            s.top = std::min(s.top, std::max(static_cast<int>(s.items.size()) - 1, 0));
            if (s.selectionMark == index)
                s.selectionMark = -1;
            else if (s.selectionMark > index)
                --s.selectionMark;
            return TRUE;
        });
        if (ok)
            contentChanged(hwnd);
        return ok;
    }
    case LVM_DELETEALLITEMS:
        withView(hwnd, FALSE, [](Window&, ListViewState& s) -> LRESULT {
            s.items.clear();
            s.selectionMark = -1;
            s.top = 0;
            return TRUE;
        });
        contentChanged(hwnd);
        return TRUE;
    case LVM_FINDITEMW:
        return findItem(hwnd, static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOW*>(lParam));
    case LVM_SORTITEMS:
        return sortItems(hwnd, static_cast<LPARAM>(wParam), reinterpret_cast<PFNLVCOMPARE>(lParam));
    case LVM_SETITEMSTATE:
        return setItemState(hwnd, static_cast<int>(wParam), reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMSTATE:
        return withView(hwnd, 0, [&](Window&, ListViewState& s) -> LRESULT {
            auto index = static_cast<int>(wParam);
            return inRange(s, index) ? (s.items[static_cast<size_t>(index)].state & static_cast<UINT>(lParam)) : 0;
        });
    case LVM_GETNEXTITEM:
        return nextItem(hwnd, static_cast<int>(wParam), LOWORD(lParam));
    case LVM_GETSELECTEDCOUNT:
        return withView(hwnd, 0, [](Window&, ListViewState& s) -> LRESULT {
            return std::count_if(s.items.begin(), s.items.end(),
                                 [](const ListViewItem& item) { return (item.state & LVIS_SELECTED) != 0; });
        });
    case LVM_GETSELECTIONMARK:
        return withView(hwnd, -1, [](Window&, ListViewState& s) -> LRESULT { return s.selectionMark; });
    case LVM_SETSELECTIONMARK:
        return withView(hwnd, -1, [&](Window&, ListViewState& s) -> LRESULT {
            return std::exchange(s.selectionMark, static_cast<int>(lParam));
        });
    case LVM_INSERTCOLUMNW:
        return insertColumn(hwnd, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_DELETECOLUMN:
    case LVM_GETCOLUMNWIDTH:
    case LVM_SETCOLUMNWIDTH:
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW:
        return columnMessage(hwnd, message, wParam, lParam);
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        return withView(hwnd, 0, [&](Window&, ListViewState& s) -> LRESULT {
            DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
            DWORD previous = s.extendedStyle;
            s.extendedStyle = (previous & ~mask) | (static_cast<DWORD>(lParam) & mask);
            return previous;
        });
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return withView(hwnd, 0, [](Window&, ListViewState& s) -> LRESULT { return s.extendedStyle; });
    case LVM_SETVIEW: {
        if (wParam > LV_VIEW_LIST)
            return -1;
        withView(hwnd, -1, [&](Window& w, ListViewState&) -> LRESULT {
            w.style = (w.style & ~static_cast<DWORD>(LVS_TYPEMASK)) | static_cast<DWORD>(wParam);
            return 1;
        });
        reportChange(hwnd, Change::State);
        return 1;
    }
    case LVM_GETVIEW:
        return styleOf(hwnd) & LVS_TYPEMASK;
    case LVM_SETIMAGELIST:
        return withView(hwnd, 0, [&](Window&, ListViewState& s) -> LRESULT {
            if (wParam > 2)
                return 0;
            return std::exchange(s.imageLists[wParam], lParam);
        });
    case LVM_ENSUREVISIBLE:
        return withView(hwnd, FALSE, [&](Window&, ListViewState& s) -> LRESULT {
            return inRange(s, static_cast<int>(wParam)) ? TRUE : FALSE;
        });
    case WM_WINCE_TAPITEM:
        return tap(hwnd, static_cast<int>(wParam));
    case WM_WINCE_SCROLLTO:
        withView(hwnd, 0, [&](Window&, ListViewState& s) -> LRESULT {
            s.top = std::clamp(static_cast<int>(wParam), 0, std::max(static_cast<int>(s.items.size()) - 1, 0));
            return 0;
        });
        contentChanged(hwnd);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
    case WM_GETFONT:
        return fontMessage(hwnd, message, wParam);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace wince::user
