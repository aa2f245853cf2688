// Conformance of the built-in controls: list box sort and insert rules and LB_ERR
// results, list view insert/find/sort/selection, radio groups, check boxes, edit
// typing, progress bars and combo boxes.
#include "test_support.h"

#include <wince/display.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

namespace res = wince::res;

// A parent that records WM_COMMAND and WM_NOTIFY from its controls.
struct Parent {
    std::vector<std::pair<int, int>> commands; // (id, code)
    // Copies, because the structure behind a notification's LPARAM belongs to the sender and is
    // good only during the message.
    std::vector<NMLISTVIEW> changes;
    // Only listens: every message is passed on for default handling. The lambda holds this, so a
    // Parent must stay where it was built.
    test::Handler handler = [this](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_COMMAND)
            commands.emplace_back(LOWORD(wp), HIWORD(wp));
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == LVN_ITEMCHANGED)
            changes.push_back(*reinterpret_cast<NMLISTVIEW*>(lp));
        return test::kDefault;
    };
    // Has to be declared after handler and the two logs: members are initialised in order, and
    // creating the window takes the handler's address and may already deliver messages.
    HWND hwnd = test::makeWindow(&handler, u"parent", WS_POPUP | WS_VISIBLE);
    // Destroys the child controls as well, while the handler and the logs still exist.
    ~Parent() { DestroyWindow(hwnd); }
    // For a child window the menu argument of CreateWindowExW carries the control's id, the one
    // that later shows up in commands and in a notification's header.
    HWND make(const WCHAR* cls, DWORD style, int id = 100, const WCHAR* text = nullptr)
    {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 100, hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
};

// Reads the list back in its present order. LB_GETTEXT answers the length without the terminator,
// and only indexes below the count are asked for, so that length is not LB_ERR. Lines must be
// shorter than 256 units.
std::vector<std::u16string> lines(HWND list)
{
    std::vector<std::u16string> out;
    auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR buffer[256];
        auto n = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        out.emplace_back(buffer, static_cast<size_t>(n));
    }
    return out;
}

// Answers the index at which the line ended up, which in a sorted list depends on its text.
LRESULT add(HWND list, const WCHAR* text)
{
    return SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// A negative position is sign-extended by the cast and so arrives as the same negative number; -1
// asks for the end of the list.
LRESULT insert(HWND list, int at, const WCHAR* text)
{
    return SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
}

TEST(ListBox, SortedAddStringTakesItsCollatedPlace)
{
    Parent parent;
    HWND list = parent.make(WC_LISTBOXW, LBS_SORT | LBS_HASSTRINGS | LBS_NOTIFY);
    // Upper-cased texts decide first; equal ones fall back to the plain units.
    for (const WCHAR* text : { u"b", u"B", u"a", u"A", u"ab", u"Ab", u"\u00e9", u"\u00c9", u"z", u"" })
        add(list, text);
    // "A" and "a" are equal once upper-cased, so the units decide and 0x41 goes before 0x61. The
    // accented letters upper-case to 0xC9, which lies beyond "Z", so they follow "z".
    EXPECT_EQ(lines(list), (std::vector<std::u16string> { u"", u"A", u"a", u"Ab", u"ab", u"B", u"b", u"z", u"\u00c9",
                                                          u"\u00e9" }));
    // An equal line goes after the ones already there.
    EXPECT_EQ(add(list, u"A"), 2);
    // The second "A" made eleven lines, with "z" at index 8, so "zz" goes in right behind it at 9.
    EXPECT_EQ(add(list, u"zz"), 9);
}

TEST(ListBox, UnsortedAddAppendsAndInsertStaysWherePut)
{
    Parent parent;
    HWND unsorted = parent.make(WC_LISTBOXW, LBS_HASSTRINGS);
    EXPECT_EQ(add(unsorted, u"b"), 0);
    EXPECT_EQ(add(unsorted, u"a"), 1);
    HWND sorted = parent.make(WC_LISTBOXW, LBS_SORT | LBS_HASSTRINGS, 101);
    add(sorted, u"a");
    add(sorted, u"c");
    // LB_INSERTSTRING takes the position literally even with LBS_SORT; sorted by text, this line
    // would have gone between "c" and "zeta", not to the top.
    EXPECT_EQ(insert(sorted, 0, u"Wait a moment ,Search...."), 0);
    EXPECT_EQ(insert(sorted, 0, u"zeta"), 0); // found devices go ahead of the wait line
    EXPECT_EQ(lines(sorted), (std::vector<std::u16string> { u"zeta", u"Wait a moment ,Search....", u"a", u"c" }));
    struct Case {
        int at;
        LRESULT expected;
    };
    // The cases build on each other. The list starts with 4 lines: -1 appends at 4, then 5 equals
    // the new count and appends too. With 6 lines, 7 lies past the end and -2 is no position, so
    // both are refused and the count stays at 6.
    for (Case c : { Case { -1, 4 }, Case { 5, 5 }, Case { 7, LB_ERR }, Case { -2, LB_ERR } }) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(insert(sorted, c.at, u"x"), c.expected);
    }
    EXPECT_EQ(SendMessageW(sorted, LB_GETCOUNT, 0, 0), 6);
}

struct ErrCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    // Whether the LPARAM points at the test's buffer or is zero.
    bool withBuffer;
};

class ListBoxErrors : public ::testing::TestWithParam<ErrCase> {};

TEST_P(ListBoxErrors, OutOfRangeAnswersLbErr)
{
    Parent parent;
    HWND list = parent.make(WC_LISTBOXW, LBS_HASSTRINGS);
    add(list, u"one");
    add(list, u"two");
    // Serves twice: a failed LB_GETTEXT must leave it as it is, and LB_FINDSTRING uses it as a
    // search text that neither "one" nor "two" begins with.
    WCHAR buffer[32] = u"unchanged";
    const ErrCase& c = GetParam();
    EXPECT_EQ(SendMessageW(list, c.message, c.wParam, c.withBuffer ? reinterpret_cast<LPARAM>(buffer) : 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(std::u16string(buffer), u"unchanged");
}

// The list holds two lines, so index 2 is the first one out of range. SetSelOnSingleSelection is
// different: its WPARAM of 1 means select and its LPARAM of 0 is a valid line, so the error comes
// from the kind of list and not from the index.
INSTANTIATE_TEST_SUITE_P(Rules, ListBoxErrors,
                         ::testing::Values(ErrCase { "GetText", LB_GETTEXT, 2, true },
                                           ErrCase { "GetTextNegative", LB_GETTEXT, static_cast<WPARAM>(-1), true },
                                           ErrCase { "GetTextLen", LB_GETTEXTLEN, 5, false },
                                           ErrCase { "GetItemData", LB_GETITEMDATA, 2, false },
                                           ErrCase { "SetItemData", LB_SETITEMDATA, 2, false },
                                           ErrCase { "DeleteString", LB_DELETESTRING, 2, false },
                                           ErrCase { "SetCurSelPastEnd", LB_SETCURSEL, 2, false },
                                           ErrCase { "GetSel", LB_GETSEL, 3, false },
                                           ErrCase { "SetSelOnSingleSelection", LB_SETSEL, 1, false },
                                           ErrCase { "FindStringMissing", LB_FINDSTRING, static_cast<WPARAM>(-1), true }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListBox, SelectionItemDataAndDeletion)
{
    Parent parent;
    HWND list = parent.make(WC_LISTBOXW, LBS_HASSTRINGS);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    for (const WCHAR* text : { u"a", u"b", u"c", u"d" })
        add(list, text);
    const LPARAM pointer = static_cast<LPARAM>(0x00007F1234567890LL); // more than 32 bits
    EXPECT_EQ(SendMessageW(list, LB_SETITEMDATA, 3, pointer), TRUE);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 3, 0), pointer);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 3, 0), 3);
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 3, 0), 1);
    // Removing "a" shifts the rest down: "d" goes from 3 to 2, and both the selection and its item
    // data must go with it. The insert at 0 below pushes it back up to 3.
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 3); // the remaining count
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);   // the selection moves with its line
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), pointer);
    EXPECT_EQ(insert(list, 0, u"new"), 0);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 3, 0), 3);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR); // its line is gone
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), 1);
    // -1 clears the selection and still answers LB_ERR.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    // Empties the list in one go, selection and item data included.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
    // Nothing here asks for notifications: the parent heard nothing.
    EXPECT_TRUE(parent.commands.empty());
}

TEST(ListBox, FindStringIsCaseInsensitiveFromAfterTheStartAndWraps)
{
    Parent parent;
    HWND list = parent.make(WC_LISTBOXW, LBS_HASSTRINGS);
    for (const WCHAR* text : { u"Phone A", u"phone b", u"Headset", u"PHONE" })
        add(list, text);
    struct Case {
        UINT message;
        int start;
        const WCHAR* text;
        LRESULT expected;
    };
    const Case cases[] = {
        { LB_FINDSTRING, -1, u"phone", 0 },    { LB_FINDSTRING, 0, u"phone", 1 },
        { LB_FINDSTRING, 1, u"PHONE", 3 },     { LB_FINDSTRING, 3, u"phone", 0 },
        { LB_FINDSTRING, -1, u"head", 2 },     { LB_FINDSTRING, -1, u"set", LB_ERR },
        { LB_FINDSTRINGEXACT, -1, u"phone", 3 }, { LB_FINDSTRINGEXACT, -1, u"phone B", 1 },
        { LB_FINDSTRINGEXACT, -1, u"phon", LB_ERR },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.expected));
        EXPECT_EQ(SendMessageW(list, c.message, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)),
                  c.expected);
    }
    // Uses the same search by beginning, but also selects the line it finds.
    EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"head")), 2);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
}

// Answers the new row's index, or -1 when it is refused. The mask has to name LVIF_PARAM for the
// item data to be taken, and the cast is needed only because pszText is not const; an insertion
// just reads the text.
LRESULT insertItem(HWND view, int at, const WCHAR* text, LPARAM param = 0)
{
    LVITEMW item {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(text);
    item.lParam = param;
    return SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// The row goes in the WPARAM; the column, the buffer and its size go in the structure. The answer
// is the length without the terminator, so at most 63 units come back.
std::u16string itemText(HWND view, int item, int subItem = 0)
{
    WCHAR buffer[64];
    LVITEMW lv {};
    lv.iSubItem = subItem;
    lv.pszText = buffer;
    lv.cchTextMax = 64;
    auto n = SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
    return std::u16string(buffer, static_cast<size_t>(n));
}

std::vector<std::u16string> items(HWND view)
{
    std::vector<std::u16string> out;
    auto count = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        out.push_back(itemText(view, i));
    return out;
}

TEST(ListView, InsertAtAPositionAppendsPastTheEnd)
{
    Parent parent;
    HWND view = parent.make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL);
    // A position past the end is cut back to the end: 5 in an empty view gives 0, and 99 with two
    // rows gives 2.
    EXPECT_EQ(insertItem(view, 5, u"first"), 0);
    EXPECT_EQ(insertItem(view, 0, u"top"), 0);
    EXPECT_EQ(insertItem(view, 99, u"last"), 2);
    EXPECT_EQ(insertItem(view, 1, u"middle"), 1);
    // Unlike the list box, where -1 appends, the list view refuses a negative position.
    EXPECT_EQ(insertItem(view, -1, u"negative"), -1);
    LVITEMW sub {};
    sub.mask = LVIF_TEXT;
    // An insertion creates whole rows, so an item naming a column other than 0 is refused. Further
    // columns are filled with LVM_SETITEMTEXTW, as the next test does.
    sub.iSubItem = 1;
    EXPECT_EQ(SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&sub)), -1);
    EXPECT_EQ(items(view), (std::vector<std::u16string> { u"top", u"middle", u"first", u"last" }));
}

TEST(ListView, ColumnsSubitemsAndItemData)
{
    Parent parent;
    HWND view = parent.make(WC_LISTVIEWW, LVS_SMALLICON);
    EXPECT_EQ(SendMessageW(view, LVM_SETVIEW, LV_VIEW_DETAILS, 0), 1);
    // The change of view must show in the window's style too: LVS_TYPEMASK picks out the view
    // bits, which were LVS_SMALLICON when the control was created.
    EXPECT_EQ(GetWindowLongW(view, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
    LVCOLUMNW column {};
    column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPWSTR>(u"NAME");
    column.cx = 80;
    EXPECT_EQ(SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)), 0);
    column.pszText = const_cast<LPWSTR>(u"Number");
    // A column position past the end appends as well: with one column present, 7 becomes 1.
    EXPECT_EQ(SendMessageW(view, LVM_INSERTCOLUMNW, 7, reinterpret_cast<LPARAM>(&column)), 1);
    EXPECT_EQ(SendMessageW(view, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(118, 0)), TRUE);
    EXPECT_EQ(SendMessageW(view, LVM_GETCOLUMNWIDTH, 1, 0), 118);
    // Needs more than 32 bits, so item data cut to an int anywhere on the way would show when it
    // is read back.
    const LPARAM data = static_cast<LPARAM>(0x00007FAB00001234LL);
    ASSERT_EQ(insertItem(view, 0, u"Ann(Cell)", data), 0);
    LVITEMW sub {};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(u"555-0100");
    EXPECT_EQ(SendMessageW(view, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&sub)), TRUE);
    EXPECT_EQ(SendMessageW(view, LVM_SETITEMTEXTW, 3, reinterpret_cast<LPARAM>(&sub)), FALSE);
    EXPECT_EQ(itemText(view, 0, 1), u"555-0100");
    EXPECT_EQ(itemText(view, 0, 0), u"Ann(Cell)");
    // Room for three characters and the terminator: "555-0100" comes back as "555", and the answer
    // counts the 3 units copied, not the full length.
    WCHAR small[4];
    LVITEMW cut {};
    cut.iSubItem = 1;
    cut.pszText = small;
    cut.cchTextMax = 4;
    EXPECT_EQ(SendMessageW(view, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&cut)), 3);
    EXPECT_EQ(std::u16string(small), u"555");
    LVITEMW get {};
    get.mask = LVIF_PARAM;
    EXPECT_EQ(SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)), TRUE);
    EXPECT_EQ(get.lParam, data);
    // Only row 0 exists, so deleting row 1 has to fail.
    EXPECT_EQ(SendMessageW(view, LVM_DELETEITEM, 1, 0), FALSE);
    EXPECT_EQ(SendMessageW(view, LVM_DELETEALLITEMS, 0, 0), TRUE);
    EXPECT_EQ(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST(ListView, FindItemMatchesCaseInsensitivePrefixesAndData)
{
    Parent parent;
    HWND view = parent.make(WC_LISTVIEWW, LVS_SMALLICON | LVS_SINGLESEL);
    insertItem(view, 0, u"Bob", 10);
    insertItem(view, 1, u"bobby", 20);
    insertItem(view, 2, u"Symbian", 30);
    struct Case {
        UINT flags;
        int start;
        const WCHAR* text;
        LPARAM param;
        LRESULT expected;
    };
    // LVFI_STRING alone needs the whole text, so "bo" finds nothing, while LVFI_PARTIAL accepts a
    // beginning, with or without LVFI_STRING. The search starts after the given row: from 1 only
    // "Symbian" is left, and "bob" is missed unless LVFI_WRAP leads back to row 0. LVFI_PARAM
    // compares the item data and leaves the null text alone; an empty beginning matches the first
    // row.
    const Case cases[] = {
        { LVFI_STRING | LVFI_PARTIAL, -1, u"BOB", 0, 0 },
        { LVFI_PARTIAL, 0, u"bob", 0, 1 },
        { LVFI_STRING, -1, u"BOBBY", 0, 1 },
        { LVFI_STRING, -1, u"bo", 0, -1 },
        { LVFI_STRING | LVFI_PARTIAL, 1, u"bob", 0, -1 },
        { LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP, 1, u"bob", 0, 0 },
        { LVFI_PARAM, -1, nullptr, 30, 2 },
        { LVFI_PARAM, -1, nullptr, 99, -1 },
        { LVFI_STRING | LVFI_PARTIAL, -1, u"", 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + "/" + std::to_string(c.start));
        LVFINDINFOW info {};
        info.flags = c.flags;
        info.psz = c.text;
        info.lParam = c.param;
        EXPECT_EQ(SendMessageW(view, LVM_FINDITEMW, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(&info)),
                  c.expected);
    }
}

// The console's comparator: upper-cased texts, 1 when a sorts after b, else -1 (never 0).
int CALLBACK neverEqual(LPARAM a, LPARAM b, LPARAM)
{
    // The sort hands over each item's lParam, not its index, so this works only for rows inserted
    // with a pointer to their text as item data.
    std::u16string x(reinterpret_cast<const WCHAR*>(a)), y(reinterpret_cast<const WCHAR*>(b));
    for (auto& c : x)
        c = static_cast<char16_t>(std::toupper(c));
    for (auto& c : y)
        c = static_cast<char16_t>(std::toupper(c));
    // Equal texts give -1 whichever way round they are passed, so each would claim to come before
    // the other.
    return x > y ? 1 : -1;
}

TEST(ListView, SortItemsIsWellDefinedForAComparatorThatNeverAnswersZero)
{
    Parent parent;
    HWND view = parent.make(WC_LISTVIEWW, LVS_SMALLICON);
    // Every pointer here doubles as its row's item data. Upper-cased, "b" at 0 ties with "B" at 3,
    // and "A" at 1 with "a" at 2; each pair must come out in the order it went in.
    static const WCHAR* names[] = { u"b", u"A", u"a", u"B", u"c" };
    for (int i = 0; i < 5; ++i)
        insertItem(view, i, names[i], reinterpret_cast<LPARAM>(names[i]));
    EXPECT_EQ(SendMessageW(view, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(neverEqual)), TRUE);
    // Items that compare equal keep their order: the comparator's -1 keeps the left one first.
    EXPECT_EQ(items(view), (std::vector<std::u16string> { u"A", u"a", u"b", u"B", u"c" }));
    // Without a comparator there is nothing to sort by, and the message answers FALSE.
    EXPECT_EQ(SendMessageW(view, LVM_SORTITEMS, 0, 0), FALSE);
}

TEST(ListView, SortItemsWithAnInconsistentComparatorKeepsEveryItem)
{
    Parent parent;
    HWND view = parent.make(WC_LISTVIEWW, LVS_SMALLICON);
    std::vector<std::u16string> names;
    // The letter and the number of x's together make each text unique: 27 gives "itemBxx". A row
    // lost or doubled by the sort would therefore show.
    for (int i = 0; i < 200; ++i)
        names.push_back(u"item" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + std::u16string(i / 26 + 1, u'x'));
    for (size_t i = 0; i < names.size(); ++i)
        insertItem(view, static_cast<int>(i), names[i].c_str(), static_cast<LPARAM>(i));
    // The fixed seed makes each run repeat the same answers, and being static lets the lambda use
    // it without a capture.
    static std::mt19937 random(42);
    // Answers -1, 0 or 1 at random, which breaks the ordering that std::sort demands of its
    // comparison; handing this straight to std::sort would be undefined behaviour. The unary plus
    // below turns the lambda into a plain function pointer.
    auto chaos = [](LPARAM, LPARAM, LPARAM) -> int { return static_cast<int>(random() % 3) - 1; };
    EXPECT_EQ(SendMessageW(view, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(+chaos)), TRUE);
    auto after = items(view);
    // No particular order can be expected after such a sort, so both sides are put in order and
    // only their contents are compared.
    std::sort(after.begin(), after.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(after, names);
}

TEST(ListView, SingleSelectionAndItemChangedNotifications)
{
    Parent parent;
    HWND view = parent.make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL, 1031);
    for (int i = 0; i < 3; ++i)
        insertItem(view, i, u"row", 100 + i);
    // stateMask says which bits to change and state gives their new values, so clearing state
    // further down turns the same structure into a deselection.
    LVITEMW select {};
    select.stateMask = LVIS_SELECTED;
    select.state = LVIS_SELECTED;
    EXPECT_EQ(SendMessageW(view, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select)), TRUE);
    EXPECT_EQ(SendMessageW(view, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&select)), TRUE);
    EXPECT_EQ(SendMessageW(view, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    // The search starts after the given row, so -1 includes row 0 and starting from 2 finds
    // nothing more.
    EXPECT_EQ(SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    EXPECT_EQ(SendMessageW(view, LVM_GETNEXTITEM, 2, LVNI_SELECTED), -1);
    EXPECT_EQ(SendMessageW(view, LVM_GETNEXTITEM, 0, LVNI_ALL), 1);
    EXPECT_EQ(SendMessageW(view, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
    // select 0, then 2: 0 selected, 0 deselected, 2 selected.
    ASSERT_EQ(parent.changes.size(), 3u);
    EXPECT_EQ(parent.changes[0].iItem, 0);
    EXPECT_EQ(parent.changes[1].iItem, 0);
    EXPECT_EQ(parent.changes[1].uNewState & LVIS_SELECTED, 0u);
    EXPECT_EQ(parent.changes[2].iItem, 2);
    // The notification carries the row's item data: 100 + 2 for row 2.
    EXPECT_EQ(parent.changes[2].lParam, 102);
    EXPECT_EQ(parent.changes[2].hdr.idFrom, 1031u);
    select.state = 0;
    // Row -1 applies the state to every row.
    EXPECT_EQ(SendMessageW(view, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&select)), TRUE);
    EXPECT_EQ(SendMessageW(view, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

// Dialog with two radio groups and a check box.
const res::DialogItem kRadioItems[] = {
    res::AutoRadioButton(u"140", 1046, 82, 109, 27, 14, WS_GROUP),
    res::AutoRadioButton(u"173", 1047, 119, 109, 27, 14),
    res::AutoRadioButton(u"Default", 1048, 156, 107, 38, 18),
    res::PushButton(u"Go", 1, 10, 10, 40, 14, WS_GROUP),
    res::AutoRadioButton(u"Left", 1050, 10, 40, 40, 14, WS_GROUP),
    res::AutoRadioButton(u"Right", 1051, 60, 40, 40, 14),
    res::AutoCheckBox(u"Loud", 1060, 10, 60, 40, 14, WS_GROUP),
};
// An item with WS_GROUP opens a group that runs up to the next item with that style: 1046 to 1048
// form one radio group, 1050 and 1051 the other, with the push button between them in a group of
// its own.
const res::Dialog kRadioDialog { 200, u"Radios", 0, 0, 200, 140, WS_POPUP | WS_CAPTION, 0, nullptr, 0,
                                 kRadioItems, std::size(kRadioItems) };

INT_PTR CALLBACK recordingDlgProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG)
        SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    if (msg == WM_COMMAND) {
        // Null until WM_INITDIALOG has stored the log, so a command that comes earlier is not
        // recorded.
        auto* log = reinterpret_cast<std::vector<int>*>(GetWindowLongPtrW(hwnd, DWLP_USER));
        if (log && HIWORD(wp) == BN_CLICKED)
            log->push_back(LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

TEST(Buttons, AutoRadioButtonsClearTheirGroupOnly)
{
    std::vector<int> clicks;
    HWND dlg = CreateDialogIndirectParamW(nullptr, &kRadioDialog, nullptr, recordingDlgProc,
                                          reinterpret_cast<LPARAM>(&clicks));
    ASSERT_NE(dlg, nullptr);
    // The starting state is 1048 and 1050, so the first click has something to clear in its own
    // group and something to leave alone in the other.
    EXPECT_TRUE(CheckRadioButton(dlg, 1046, 1048, 1048));
    EXPECT_TRUE(CheckDlgButton(dlg, 1050, BST_CHECKED));
    struct Step {
        int click;
        std::vector<int> checked; // among 1046, 1047, 1048, 1050, 1051
    };
    // Clicking 1051 clears 1050 but not 1047. The last step clicks a button that is already
    // checked, which must stay checked.
    const Step steps[] = {
        { 1046, { 1046, 1050 } },
        { 1047, { 1047, 1050 } },
        { 1051, { 1047, 1051 } },
        { 1047, { 1047, 1051 } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.click);
        HWND button = GetDlgItem(dlg, step.click);
        PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        PostMessageW(button, WM_LBUTTONUP, 0, 0);
        // The condition never holds, so this call ends at its limit. The loop below dispatches
        // whatever is still queued, so that both mouse messages are handled before the checks are
        // read.
        test::pumpUntil([] { return false; }, 5);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::vector<int> checked;
        for (int id : { 1046, 1047, 1048, 1050, 1051 })
            if (IsDlgButtonChecked(dlg, id) == BST_CHECKED)
                checked.push_back(id);
        EXPECT_EQ(checked, step.checked);
    }
    // One entry for each click, the one on an already checked button included. Setting checks with
    // CheckRadioButton and CheckDlgButton must not appear as clicks.
    EXPECT_EQ(clicks, (std::vector<int> { 1046, 1047, 1051, 1047 }));
    // A check box toggles; a push button has no check state.
    SendMessageW(GetDlgItem(dlg, 1060), BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1060), static_cast<UINT>(BST_CHECKED));
    SendMessageW(GetDlgItem(dlg, 1060), BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1060), static_cast<UINT>(BST_UNCHECKED));
    CheckDlgButton(dlg, 1, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1), 0u);
    // A disabled button is not clicked.
    clicks.clear();
    EnableWindow(GetDlgItem(dlg, 1), FALSE);
    SendMessageW(GetDlgItem(dlg, 1), BM_CLICK, 0, 0);
    EXPECT_TRUE(std::find(clicks.begin(), clicks.end(), 1) == clicks.end());
    DestroyWindow(dlg);
}

// Sends the characters straight to the control, past any keyboard translation; "\b" is a
// backspace.
void type(HWND edit, const std::u16string& text)
{
    for (char16_t c : text)
        SendMessageW(edit, WM_CHAR, c, 0);
}

TEST(Edit, TypingAtTheCaretWithItsStyles)
{
    Parent parent;
    HWND edit = parent.make(WC_EDITW, ES_AUTOHSCROLL, 1008);
    SetWindowTextW(edit, u"555");
    EXPECT_EQ(parent.commands.back(), std::make_pair(1008, EN_CHANGE));
    SendMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, 0); // the tap puts the caret at the end
    // "555" becomes "55512", the backspace takes the 2 away, and the 3 makes it "55513".
    type(edit, u"12\b3");
    EXPECT_EQ(test::windowText(edit), u"55513");
    // From 0 to -1 selects the whole text, so the next character replaces all of it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    type(edit, u"9");
    EXPECT_EQ(test::windowText(edit), u"9");
    // Of "876" only 8 and 7 fit behind the 9. The 6 is refused with EN_MAXTEXT, which is the last
    // notification because a refused character changes nothing. The log is cleared first so that
    // it holds only what this typing caused.
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    parent.commands.clear();
    type(edit, u"876");
    EXPECT_EQ(test::windowText(edit), u"987");
    EXPECT_EQ(parent.commands.back(), std::make_pair(1008, EN_MAXTEXT));
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), TRUE);

    HWND number = parent.make(WC_EDITW, ES_NUMBER, 1009);
    // ES_NUMBER drops the letter and keeps the digits around it.
    type(number, u"1a2");
    EXPECT_EQ(test::windowText(number), u"12");
    HWND readOnly = parent.make(WC_EDITW, ES_READONLY, 1010, u"fixed");
    type(readOnly, u"x\b");
    EXPECT_EQ(test::windowText(readOnly), u"fixed");
    EXPECT_EQ(SendMessageW(readOnly, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"!")), 0);
    EXPECT_EQ(test::windowText(readOnly), u"!fixed"); // EM_REPLACESEL is the program's own
}

TEST(Progress, DefaultRangeAndClampedPosition)
{
    Parent parent;
    HWND bar = parent.make(PROGRESS_CLASSW, 0, 1059);
    PBRANGE range {};
    // With TRUE the message answers the low limit, and it fills in the structure as well.
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
    EXPECT_EQ(range.iHigh, 100);
    // PBM_SETPOS answers the previous position, so the 50 is seen only on the next call, while 150
    // is held at the upper limit of 100.
    EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 50, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 150, 0), 50);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
    // Answers the old range, 0 to 100, and pulls the position of 100 down to the new limit of 20.
    EXPECT_EQ(SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(10, 20)), MAKELRESULT(0, 100));
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 20);
    // Answers the position before the move; 20 - 15 would be 5, which is held at the lower limit
    // of 10.
    EXPECT_EQ(SendMessageW(bar, PBM_DELTAPOS, static_cast<WPARAM>(-15), 0), 20);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 10);
    // Stepping wraps where PBM_DELTAPOS stops at the limit: 10, 16, then 22, which is 2 past the
    // end and so becomes 10 + 2.
    SendMessageW(bar, PBM_SETSTEP, 6, 0);
    SendMessageW(bar, PBM_STEPIT, 0, 0);
    SendMessageW(bar, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 12); // 22 wraps to the start of the range
}

TEST(ComboBox, SortedLinesAndSelectionText)
{
    Parent parent;
    HWND combo = parent.make(WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_SORT, 1070);
    for (const WCHAR* text : { u"UK", u"China", u"france" })
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Sorting ignores case, so the lines are China, france, UK; by plain units "france" would have
    // come last.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(test::windowText(combo), u"france");
    // A refused index leaves the earlier selection in place.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"uk")), 2);
    EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 2, 44), TRUE);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 44);
    // Answers the number of lines left. The deleted line was the selected one, so the selection
    // and the text shown both go.
    EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 1, 0), 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(test::windowText(combo), u"");
}

TEST(Metrics, DisplayAndPlatformComeFromTheDevice)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 272);
    // An unknown metric answers 0 rather than failing.
    EXPECT_EQ(GetSystemMetrics(9999), 0);
    WCHAR platform[32];
    // The size is given in bytes, not characters.
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(platform), platform, 0));
    EXPECT_EQ(std::u16string(platform), u"PocketPC");
    // Four units cannot hold "PocketPC" and its terminator. The last error is reset first, so the
    // code read afterwards can only come from this call.
    WCHAR tiny[4];
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(tiny), tiny, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETOEMINFO, sizeof(platform), platform, 0));
    EXPECT_EQ(std::u16string(platform), u"Test Navigator");
    EXPECT_FALSE(SystemParametersInfoW(12345, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Display, TheDefaultBackendIsHeadless)
{
    EXPECT_STREQ(wince::display::backend().name(), "headless");
}

TEST(Fonts, DescriptionsAreRecordedAndKeptByControls)
{
    Parent parent;
    LOGFONTW description {};
    description.lfHeight = 16;
    // Two characters, copied without a terminator: the zeroed description already supplies the one
    // that ends the name.
    std::u16string face = u"\u5b8b\u4f53";
    std::copy(face.begin(), face.end(), description.lfFaceName);
    HFONT font = CreateFontIndirectW(&description);
    ASSERT_NE(font, nullptr);
    HWND list = parent.make(WC_LISTBOXW, 0);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The control must give back the very handle it was sent. The font still belongs to the test,
    // which deletes it at the end.
    auto kept = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
    EXPECT_EQ(kept, font);
    LOGFONTW back {};
    // Answers the number of bytes written, here the whole structure.
    EXPECT_EQ(GetObjectW(kept, sizeof(back), &back), static_cast<int>(sizeof(back)));
    EXPECT_EQ(back.lfHeight, 16);
    EXPECT_EQ(std::u16string(back.lfFaceName), face);
    // The second deletion must fail, since the first one ended the handle.
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
}

} // namespace
