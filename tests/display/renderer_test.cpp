// The renderer, in the test's own process: a dialog with every kind of control, painted
// headless, checked by what the pixels must show rather than by a reference picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <wince/display.h>

#include <filesystem>

#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "layout.h"
#include "pixels.h"
#include "scene.h"
#include "screen_taps.h"
#include "user_input.h"

namespace {

using wince::display::Reach;
using wince::display::Screenshot;
using wince::display::paintScreen;

enum Ids {
    kGo = 10,
    kOff,
    kLoud,
    kOne,
    kTwo,
    kGroup,
    kLabel,
    kName,
    kList,
    kCombo,
    kRows,
    kBar,
    kChinese,
};

using namespace wince::res;
const DialogItem kItems[] = {
    PushButton(u"Go", kGo, 7, 7, 50, 14),
    PushButton(u"Off", kOff, 62, 7, 50, 14, WS_DISABLED),
    AutoCheckBox(u"Loud", kLoud, 7, 25, 50, 12),
    AutoRadioButton(u"One", kOne, 62, 25, 40, 12, WS_GROUP),
    AutoRadioButton(u"Two", kTwo, 62, 38, 40, 12),
    GroupBox(u"Group", kGroup, 200, 5, 100, 40),
    LText(u"Name", kLabel, 7, 42, 40, 10),
    EditText(kName, 7, 54, 80, 14),
    ListBox(kList, 120, 50, 80, 48, LBS_NOTIFY | WS_BORDER | WS_VSCROLL),
    ComboBox(kCombo, 7, 74, 80, 60, CBS_DROPDOWNLIST | WS_VSCROLL),
    Control(nullptr, kRows, WC_LISTVIEWW, WS_VISIBLE | WS_BORDER | LVS_REPORT, 210, 50, 90, 50),
    Control(nullptr, kBar, PROGRESS_CLASSW, WS_VISIBLE, 7, 110, 110, 8),
    LText(u"\u4e2d\u6587\u5b57", kChinese, 7, 124, 60, 10),
};
const Dialog kTemplate { 300, u"Every control", 0, 0, 310, 140, WS_POPUP | WS_CAPTION | DS_SETFONT,
                         WS_EX_CAPTIONOKBTN, u"MS Shell Dlg", 8, kItems, std::size(kItems) };

INT_PTR CALLBACK quietProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

RECT rectOf(HWND hwnd)
{
    RECT rect {};
    GetWindowRect(hwnd, &rect);
    return rect;
}

class Renderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dialog = CreateDialogIndirectParamW(nullptr, &kTemplate, nullptr, quietProc, 0);
        ASSERT_NE(m_dialog, nullptr);
        ShowWindow(m_dialog, SW_SHOW);
        for (const char16_t* line : { u"Alpha", u"Bravo", u"Charlie" })
            SendMessageW(item(kList), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        for (const char16_t* line : { u"Red", u"Green", u"Blue" })
            SendMessageW(item(kCombo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        SendMessageW(item(kCombo), CB_SETCURSEL, 0, 0);
        LVCOLUMNW column {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 70;
        column.pszText = const_cast<LPWSTR>(u"Name");
        SendMessageW(item(kRows), LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        column.pszText = const_cast<LPWSTR>(u"No");
        SendMessageW(item(kRows), LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
        for (const char16_t* name : { u"Ann", u"Bram" }) {
            LVITEMW row {};
            row.mask = LVIF_TEXT;
            row.iItem = 99;
            row.pszText = const_cast<LPWSTR>(name);
            SendMessageW(item(kRows), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
        }
        SendMessageW(item(kBar), PBM_SETPOS, 40, 0);
        SetWindowTextW(item(kName), u"Kim");
        pump();
    }
    void TearDown() override
    {
        if (m_dialog)
            DestroyWindow(m_dialog);
    }
    HWND item(int id) const { return GetDlgItem(m_dialog, id); }
    RECT face() const
    {
        RECT client { 0, 0, 0, 0 };
        GetClientRect(m_dialog, &client);
        MapWindowPoints(m_dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
        return client;
    }

    HWND m_dialog = nullptr;
};

TEST_F(Renderer, PaintsTheScreenOfTheDevice)
{
    Screenshot shot = paintScreen();
    EXPECT_EQ(shot.width, 480);
    EXPECT_EQ(shot.height, 272);
    EXPECT_EQ(shot.pixels.size(), size_t(480 * 272));
}

TEST_F(Renderer, EveryControlStandsOutFromTheDialogsFace)
{
    Screenshot shot = paintScreen();
    uint32_t background = pixels::mostCommon(shot, face());
    for (const auto& control : kItems) {
        RECT rect = rectOf(item(control.id));
        // A third of a text's box can be ink; a field's border alone is a few dozen pixels.
        EXPECT_GT(pixels::countOtherThan(shot, rect, background), 20)
            << "control " << control.id << " at " << pixels::describe(rect);
    }
}

struct Change {
    const char* what;
    int id; // the control whose pixels may change; 0: the caption bar
    std::function<void(HWND dialog)> act;
};

void PrintTo(const Change& change, std::ostream* os)
{
    *os << change.what;
}

class RendererChanges : public Renderer, public ::testing::WithParamInterface<Change> {};

TEST_P(RendererChanges, ChangeThePixelsOfTheirOwnControlOnly)
{
    const Change& change = GetParam();
    Screenshot before = paintScreen();
    change.act(m_dialog);
    pump();
    Screenshot after = paintScreen();
    RECT area = pixels::changedArea(before, after);
    RECT allowed = change.id ? rectOf(item(change.id)) : RECT { 0, 0, 480, 26 };
    EXPECT_FALSE(pixels::isEmpty(area)) << "nothing changed";
    EXPECT_TRUE(pixels::inside(area, allowed))
        << "changed " << pixels::describe(area) << " outside " << pixels::describe(allowed);
}

HWND child(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

const Change kChanges[] = {
    { "caption", 0, [](HWND d) { SetWindowTextW(d, u"Another caption"); } },
    { "button disabled", kGo, [](HWND d) { EnableWindow(child(d, kGo), FALSE); } },
    { "button enabled", kOff, [](HWND d) { EnableWindow(child(d, kOff), TRUE); } },
    { "button pressed", kGo, [](HWND d) { SendMessageW(child(d, kGo), BM_SETSTATE, TRUE, 0); } },
    { "check box checked", kLoud, [](HWND d) { SendMessageW(child(d, kLoud), BM_SETCHECK, BST_CHECKED, 0); } },
    { "radio button on", kTwo, [](HWND d) { SendMessageW(child(d, kTwo), BM_SETCHECK, BST_CHECKED, 0); } },
    { "static text", kLabel, [](HWND d) { SetWindowTextW(child(d, kLabel), u"Surname"); } },
    { "edit text", kName, [](HWND d) { SetWindowTextW(child(d, kName), u"Kim Lee"); } },
    { "edit focused: its caret", kName, [](HWND d) { SetFocus(child(d, kName)); } },
    { "list line added", kList,
      [](HWND d) { SendMessageW(child(d, kList), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Delta")); } },
    { "list line selected", kList, [](HWND d) { SendMessageW(child(d, kList), LB_SETCURSEL, 1, 0); } },
    { "combo selection", kCombo, [](HWND d) { SendMessageW(child(d, kCombo), CB_SETCURSEL, 2, 0); } },
    { "list view row selected", kRows,
      [](HWND d) {
          LVITEMW state {};
          state.stateMask = LVIS_SELECTED;
          state.state = LVIS_SELECTED;
          SendMessageW(child(d, kRows), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
      } },
    { "list view in small icons", kRows, [](HWND d) { SendMessageW(child(d, kRows), LVM_SETVIEW, LV_VIEW_SMALLICON, 0); } },
    { "progress", kBar, [](HWND d) { SendMessageW(child(d, kBar), PBM_SETPOS, 90, 0); } },
};

INSTANTIATE_TEST_SUITE_P(Each, RendererChanges, ::testing::ValuesIn(kChanges));

TEST_F(Renderer, ProgressFillsWithItsPosition)
{
    RECT bar = rectOf(item(kBar));
    int previous = -1;
    for (int position : { 0, 30, 60, 100 }) {
        SendMessageW(item(kBar), PBM_SETPOS, position, 0);
        Screenshot shot = paintScreen();
        int filled = pixels::countOtherThan(shot, RECT { bar.left + 2, bar.top + 2, bar.right - 2, bar.bottom - 2 },
                                            shot.at(bar.right - 3, bar.top + 3));
        if (position == 100)
            filled = pixels::countOtherThan(shot, bar, shot.at(bar.left, bar.top)); // all of it is the bar
        EXPECT_GT(filled, previous) << "at " << position;
        previous = filled;
    }
}

TEST_F(Renderer, AScrolledListShowsItsLaterLinesWhereTapsReachThem)
{
    HWND list = item(kList);
    for (int i = 0; i < 20; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((u"Zulu " + std::u16string(1, u'a' + i)).c_str()));
    Screenshot before = paintScreen();
    wince::display::Scene scene = wince::display::readScene();
    RECT rect = rectOf(list);
    POINT firstLine { rect.left + 10, rect.top + 4 };
    Reach tap = wince::display::reach(scene, firstLine);
    EXPECT_EQ(tap.what, Reach::What::Item);
    EXPECT_EQ(tap.index, 0);
    // The scroll bar's lower arrow moves one line.
    POINT downArrow { rect.right - 4, rect.bottom - 4 };
    Reach arrow = wince::display::reach(scene, downArrow);
    EXPECT_EQ(arrow.what, Reach::What::ScrollBar);
    EXPECT_EQ(arrow.index, 1);

    wince::display::input::scrollTo(list, 5);
    pump();
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 5);
    Screenshot after = paintScreen();
    RECT area = pixels::changedArea(before, after);
    EXPECT_FALSE(pixels::isEmpty(area));
    EXPECT_TRUE(pixels::inside(area, rect)) << pixels::describe(area);
    tap = wince::display::reach(wince::display::readScene(), firstLine);
    EXPECT_EQ(tap.index, 5);
}

TEST_F(Renderer, AnOpenComboListLiesOverTheControlsBelowIt)
{
    HWND combo = item(kCombo);
    wince::display::Scene scene = wince::display::readScene();
    RECT rect = rectOf(combo);
    Reach field = wince::display::reach(scene, POINT { rect.left + 5, rect.top + 5 });
    EXPECT_EQ(field.what, Reach::What::ComboArrow);
    EXPECT_FALSE(field.open);
    Screenshot before = paintScreen();
    wince::display::input::dropDown(combo, true);
    pump();
    Screenshot after = paintScreen();
    RECT area = pixels::changedArea(before, after);
    // Below the field: the template's height is the open list's.
    EXPECT_GT(area.bottom, rect.top + 30);
    EXPECT_TRUE(pixels::inside(area, rect)) << pixels::describe(area);
    // Its second line is reached there, not the edit or progress bar below.
    scene = wince::display::readScene();
    const wince::display::Node* node = nullptr;
    for (const auto& c : scene.windows.back().children)
        if (c.hwnd == combo)
            node = &c;
    ASSERT_NE(node, nullptr);
    auto g = wince::display::layout::comboListGeometry(*node);
    Reach line = wince::display::reach(scene, POINT { g.lines.left + 5, g.lines.top + g.lineHeight + 2 });
    EXPECT_EQ(line.what, Reach::What::ComboItem);
    EXPECT_EQ(line.index, 1);
}

TEST_F(Renderer, AScrolledComboListShowsItsLaterLinesWhereTapsReachThem)
{
    HWND combo = item(kCombo);
    for (int i = 0; i < 20; ++i)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((u"Zulu " + std::u16string(1, u'a' + i)).c_str()));
    wince::display::input::dropDown(combo, true);
    pump();
    // The open list's lines as the screen lays them out now.
    auto openList = [combo] {
        wince::display::Scene scene = wince::display::readScene();
        for (const auto& c : scene.windows.back().children)
            if (c.hwnd == combo)
                return wince::display::layout::comboListGeometry(c);
        ADD_FAILURE() << "the combo box is not on the screen";
        return wince::display::layout::ListGeometry {};
    };
    wince::display::layout::ListGeometry g = openList();
    ASSERT_TRUE(g.scrollBar);
    POINT firstLine { g.lines.left + 5, g.lines.top + 2 };
    Reach tap = wince::display::reach(wince::display::readScene(), firstLine);
    EXPECT_EQ(tap.what, Reach::What::ComboItem);
    EXPECT_EQ(tap.index, 0);
    // The scroll bar's lower arrow moves one line.
    Reach arrow = wince::display::reach(wince::display::readScene(), POINT { g.down.left + 2, g.down.top + 2 });
    EXPECT_EQ(arrow.what, Reach::What::ScrollBar);
    EXPECT_EQ(arrow.index, 1);

    Screenshot before = paintScreen();
    wince::display::input::scrollTo(combo, 5);
    pump();
    EXPECT_EQ(SendMessageW(combo, CB_GETTOPINDEX, 0, 0), 5);
    RECT area = pixels::changedArea(before, paintScreen());
    EXPECT_FALSE(pixels::isEmpty(area));
    EXPECT_TRUE(pixels::inside(area, g.area)) << pixels::describe(area);
    EXPECT_EQ(openList().top, 5);
    tap = wince::display::reach(wince::display::readScene(), firstLine);
    EXPECT_EQ(tap.what, Reach::What::ComboItem);
    EXPECT_EQ(tap.index, 5);
}

struct TapCase {
    const char* what;
    int id; // the control tapped at its centre; 0 for the points below
    POINT point;
    Reach::What expected;
};

void PrintTo(const TapCase& c, std::ostream* os)
{
    *os << c.what;
}

class Taps : public Renderer, public ::testing::WithParamInterface<TapCase> {};

TEST_P(Taps, ReachWhatIsDrawnThere)
{
    const TapCase& c = GetParam();
    POINT point = c.point;
    if (c.id) {
        RECT rect = rectOf(item(c.id));
        point = POINT { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    }
    Reach tap = wince::display::reach(wince::display::readScene(), point);
    EXPECT_EQ(tap.what, c.expected);
    if (c.id && c.expected != Reach::What::Nothing) {
        EXPECT_EQ(tap.hwnd, item(c.id));
    }
}

const TapCase kTaps[] = {
    { "a button", kGo, {}, Reach::What::Control },
    { "a disabled button takes the tap", kOff, {}, Reach::What::Nothing },
    { "a check box", kLoud, {}, Reach::What::Control },
    { "an edit", kName, {}, Reach::What::Control },
    { "a static text", kLabel, {}, Reach::What::Control },
    { "the caption's OK button", 0, { 460, 12 }, Reach::What::CaptionOk },
    { "the caption bar beside it", 0, { 200, 12 }, Reach::What::Nothing },
    { "the dialog's face", 0, { 470, 250 }, Reach::What::Nothing },
};

INSTANTIATE_TEST_SUITE_P(Each, Taps, ::testing::ValuesIn(kTaps));

TEST_F(Renderer, ADisabledWindowTakesEveryTap)
{
    EnableWindow(m_dialog, FALSE);
    RECT go = rectOf(item(kGo));
    Reach tap = wince::display::reach(wince::display::readScene(), POINT { go.left + 5, go.top + 5 });
    EXPECT_EQ(tap.what, Reach::What::Nothing);
    EXPECT_EQ(wince::display::input::whyUnreachable(item(kGo)), "the window it lies in is disabled");
}

TEST_F(Renderer, KeysGoToTheFocusOfTheForegroundWindow)
{
    SetForegroundWindow(m_dialog);
    SetFocus(nullptr);
    EXPECT_EQ(wince::display::input::keyboardTarget(), m_dialog);
    SetFocus(item(kName));
    EXPECT_EQ(wince::display::input::keyboardTarget(), item(kName));
}

TEST(Fonts, ChineseTextFindsAnInstalledFont)
{
    wince::display::FontCache fonts;
    PangoFontMap* map = wince::display::makeFontMap();
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    wince::display::FontSpec songti { u"\u5b8b\u4f53", 16, FW_NORMAL, false };
    pango_layout_set_font_description(layout, fonts.get(songti));
    pango_layout_set_text(layout, "\xe4\xb8\xad\xe6\x96\x87 Vantorel", -1); // 中文
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0)
        << "no installed font has these Chinese characters (scripts/setup.sh installs one)";
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
}

TEST_F(Renderer, PngFilesHoldTheScreenshot)
{
    namespace fs = std::filesystem;
    Screenshot shot = paintScreen();
    fs::path folder = fs::temp_directory_path() / ("display-png-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string error;
    ASSERT_TRUE(wince::display::writePng(shot, (folder / "screen.png").string(), error)) << error;
    auto back = pixels::readPng((folder / "screen.png").string());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, shot.width);
    EXPECT_EQ(back->height, shot.height);
    EXPECT_TRUE(back->pixels == shot.pixels);

    EXPECT_FALSE(wince::display::writePng(shot, (folder / "missing" / "screen.png").string(), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder / "missing"));
    Screenshot none;
    EXPECT_FALSE(wince::display::writePng(none, (folder / "none.png").string(), error));
    EXPECT_FALSE(fs::exists(folder / "none.png"));
    fs::remove_all(folder);
}

} // namespace
