// What is in front once "Pair Error!" boxes are answered: the dialog the user was on,
// enabled, never the main dialog disabled under it. The boxes are the main dialog's,
// shown from its events while a sub-dialog's loop runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "vantorel_run.h"

namespace {

using vts::Vantorel;

constexpr int kSettingDialogTemplate = 129;

struct FrontCase {
    const char* what;
    bool setting;  // the Setting dialog is open, else the main dialog alone
    size_t boxes;  // failed pairings, one box each
    bool topFirst; // answer the topmost box first, else the lowest
};

void PrintTo(const FrontCase& c, std::ostream* os)
{
    *os << c.what;
}

// The front window must be `hwnd`, enabled.
void expectFrontIs(const Vantorel& app, const std::string& hwnd, const std::string& when)
{
    vts::Json front = app.front();
    ASSERT_FALSE(front.isNull()) << when << ": nothing is shown";
    EXPECT_EQ(front["hwnd"].asString(), hwnd) << when << ": \"" << front["caption"].asString() << "\" is in front";
    EXPECT_TRUE(front["enabled"].asBool()) << when;
    EXPECT_TRUE(front["foreground"].asBool()) << when;
}

class VantorelFrontWindow : public ::testing::TestWithParam<FrontCase> {};

TEST_P(VantorelFrontWindow, IsTheDialogOnceTheBoxesAreAnswered)
{
    const FrontCase& c = GetParam();
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.click(1000);
    std::string dialog = app.mainDialog();
    if (c.setting) {
        app.click(1003);
        dialog = app.waitForWindow(kSettingDialogTemplate);
        ASSERT_FALSE(dialog.empty());
    }
    expectFrontIs(app, dialog, "with the dialog open");
    for (size_t i = 0; i < c.boxes; ++i)
        app.simOk("fire pair 0 06:05:04:03:02:01 wait");
    app.idle();
    std::vector<vts::Json> boxes = app.waitForBoxes(c.boxes);
    ASSERT_EQ(boxes.size(), c.boxes);
    for (const auto& box : boxes) {
        EXPECT_EQ(box["text"].asString(), "Pair Error!");
        EXPECT_EQ(box["owner"].asString(), app.mainDialog());
    }
    if (!c.topFirst)
        std::reverse(boxes.begin(), boxes.end());
    for (size_t i = 0; i < boxes.size(); ++i) {
        app.must({ "answer", boxes[i]["box"].asString(), "OK" });
        app.idle();
        // Answering the lowest first leaves the topmost box in front.
        const std::string& expected = i + 1 == boxes.size() ? dialog : c.topFirst ? boxes[i + 1]["box"].asString()
                                                                                    : boxes.back()["box"].asString();
        expectFrontIs(app, expected, "after box " + std::to_string(i + 1));
    }
    EXPECT_TRUE(app.boxes().empty());
    if (c.setting) {
        app.close(dialog);
        EXPECT_TRUE(app.waitForWindowGone(kSettingDialogTemplate));
        expectFrontIs(app, app.mainDialog(), "after the Setting dialog closed");
    }
    EXPECT_EQ(app.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(PairErrors, VantorelFrontWindow,
    ::testing::Values(FrontCase { "OverTheSettingDialog", true, 1, true },
        FrontCase { "TwoOverTheSettingDialogTopFirst", true, 2, true },
        FrontCase { "TwoOverTheSettingDialogLowestFirst", true, 2, false },
        FrontCase { "TwoOverTheMainDialogTopFirst", false, 2, true },
        FrontCase { "TwoOverTheMainDialogLowestFirst", false, 2, false }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
