// Conformance of the lines that list boxes and combo boxes keep alike: inserts, deletes,
// resets and the top line, failed and successful, with what each answers, the lines,
// selection and top line afterwards, and whether the display heard of a change.
#include "test_support.h"

#include "case_name.h"
#include "headless_backend.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>

namespace line_conformance {

// The messages of one kind of control.
struct ListKind {
    const char* name;
    const WCHAR* className;
    DWORD style;
    UINT addString, insertString, deleteString, resetContent, getCount, getText, getCurSel, setCurSel, getTopIndex,
        setTopIndex;
    LRESULT err;
    bool showsSelection; // as its text
};

const ListKind kListBox { "list box",     WC_LISTBOXW,    LBS_HASSTRINGS,
                          LB_ADDSTRING,   LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT,
                          LB_GETTEXT,     LB_GETCURSEL,    LB_SETCURSEL,    LB_GETTOPINDEX,  LB_SETTOPINDEX,
                          LB_ERR,         false };
const ListKind kComboBox { "combo box",    WC_COMBOBOXW,    CBS_DROPDOWNLIST,
                           CB_ADDSTRING,   CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETCOUNT,
                           CB_GETLBTEXT,   CB_GETCURSEL,    CB_SETCURSEL,    CB_GETTOPINDEX,  CB_SETTOPINDEX,
                           CB_ERR,         true };

void PrintTo(const ListKind& kind, std::ostream* out)
{
    *out << kind.name;
}

enum class Operation { Insert, Delete, Reset, SetTop };

constexpr int kFailed = -100; // stands for the control's own LB_ERR or CB_ERR
constexpr int kNone = -1;     // no selection

// Each case starts from the lines a, b, c, d with c selected and the top line given.
struct LineCase {
    const char* what;
    int topBefore;
    Operation operation;
    int index;
    int result; // kFailed: the control's error value
    int count;
    bool changeReported;
    int selected;
    int top;
    const WCHAR* lineAtSelection; // nullptr with no selection
};

void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.what;
}

// what, top before, operation, index | answer, count, change reported, selection, top, selected line
const LineCase kCases[] = {
    { "insert past the end", 0, Operation::Insert, 5, kFailed, 4, false, 2, 0, u"c" },
    { "insert below minus one", 0, Operation::Insert, -2, kFailed, 4, false, 2, 0, u"c" },
    { "insert at minus one appends", 0, Operation::Insert, -1, 4, 5, true, 2, 0, u"c" },
    { "insert at the end", 1, Operation::Insert, 4, 4, 5, true, 2, 1, u"c" },
    { "insert before the selection", 1, Operation::Insert, 0, 0, 5, true, 3, 1, u"c" },
    { "insert at the selection", 1, Operation::Insert, 2, 2, 5, true, 3, 1, u"c" },
    { "insert after the selection", 1, Operation::Insert, 3, 3, 5, true, 2, 1, u"c" },
    { "delete past the end", 0, Operation::Delete, 4, kFailed, 4, false, 2, 0, u"c" },
    { "delete at minus one", 0, Operation::Delete, -1, kFailed, 4, false, 2, 0, u"c" },
    { "delete before the selection", 1, Operation::Delete, 0, 3, 3, true, 1, 1, u"c" },
    { "delete the selection", 1, Operation::Delete, 2, 3, 3, true, kNone, 1, nullptr },
    { "delete after the selection", 1, Operation::Delete, 3, 3, 3, true, 2, 1, u"c" },
    { "delete the last line at the top", 3, Operation::Delete, 3, 3, 3, true, 2, 2, u"c" },
    { "delete the selection under the top", 3, Operation::Delete, 2, 3, 3, true, kNone, 2, nullptr },
    { "delete above the top", 3, Operation::Delete, 0, 3, 3, true, 1, 2, u"c" },
    { "reset", 3, Operation::Reset, 0, 0, 0, true, kNone, 0, nullptr },
    { "set the top past the end", 1, Operation::SetTop, 4, kFailed, 4, false, 2, 1, u"c" },
    { "set the top below zero", 1, Operation::SetTop, -1, kFailed, 4, false, 2, 1, u"c" },
    { "set the top to the last line", 1, Operation::SetTop, 3, 0, 4, true, 2, 3, u"c" },
    { "set the top where it is", 1, Operation::SetTop, 1, 0, 4, false, 2, 1, u"c" },
};

class Lines : public ::testing::TestWithParam<std::tuple<ListKind, LineCase>> {
protected:
    void SetUp() override
    {
        m_parent = test::makeWindow(nullptr, u"parent", WS_POPUP | WS_VISIBLE);
        const ListKind& kind = std::get<0>(GetParam());
        m_control = CreateWindowExW(0, kind.className, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | kind.style, 0, 0,
                                    100, 100, m_parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(100)), nullptr,
                                    nullptr);
        ASSERT_NE(m_control, nullptr);
        for (const WCHAR* text : { u"a", u"b", u"c", u"d" })
            ASSERT_NE(send(kind.addString, 0, reinterpret_cast<LPARAM>(text)), kind.err);
        ASSERT_EQ(send(kind.setCurSel, 2), 2);
        const int top = std::get<1>(GetParam()).topBefore;
        if (top != 0) {
            ASSERT_EQ(send(kind.setTopIndex, static_cast<WPARAM>(top)), 0);
        }
        ASSERT_EQ(send(kind.getTopIndex), top);
    }
    void TearDown() override { DestroyWindow(m_parent); }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessageW(m_control, message, wParam, lParam);
    }

    // The text of line `index`, read as the control's own kind reads it.
    std::u16string lineText(int index)
    {
        WCHAR buffer[16] = {};
        LRESULT length = send(std::get<0>(GetParam()).getText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
        return length < 0 ? u"(none)" : std::u16string(buffer, static_cast<size_t>(length));
    }

    HWND m_parent = nullptr;
    HWND m_control = nullptr;
};

TEST_P(Lines, AnswerLinesSelectionTopAndChangeReported)
{
    const auto& [kind, c] = GetParam();
    auto* display = dynamic_cast<wince::display::HeadlessBackend*>(&wince::display::backend());
    ASSERT_NE(display, nullptr);
    const auto index = static_cast<WPARAM>(c.index);
    const char16_t added[] = u"new";
    SetLastError(0);
    const unsigned long before = display->changes();
    LRESULT result = 0;
    switch (c.operation) {
    case Operation::Insert:
        result = send(kind.insertString, index, reinterpret_cast<LPARAM>(added));
        break;
    case Operation::Delete:
        result = send(kind.deleteString, index);
        break;
    case Operation::Reset:
        result = send(kind.resetContent);
        break;
    case Operation::SetTop:
        result = send(kind.setTopIndex, index);
        break;
    }
    const unsigned long reported = display->changes() - before;

    EXPECT_EQ(result, c.result == kFailed ? kind.err : c.result);
    EXPECT_EQ(GetLastError(), c.result == kFailed ? static_cast<DWORD>(ERROR_INVALID_INDEX) : 0u);
    EXPECT_EQ(send(kind.getCount), c.count);
    EXPECT_EQ(reported, c.changeReported ? 1u : 0u);
    EXPECT_EQ(send(kind.getCurSel), c.selected == kNone ? kind.err : c.selected);
    EXPECT_EQ(send(kind.getTopIndex), c.top);
    if (c.lineAtSelection) {
        EXPECT_EQ(lineText(c.selected), c.lineAtSelection);
    }
    if (c.operation == Operation::Insert && c.result != kFailed) {
        EXPECT_EQ(lineText(c.result), u"new");
    }
    if (kind.showsSelection) {
        EXPECT_EQ(test::windowText(m_control), c.lineAtSelection ? c.lineAtSelection : u"");
    }
}

INSTANTIATE_TEST_SUITE_P(EachControl, Lines, ::testing::Combine(::testing::Values(kListBox, kComboBox), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             return caseName(std::string(std::get<0>(info.param).name) + " " + std::get<1>(info.param).what);
                         });

} // namespace line_conformance
