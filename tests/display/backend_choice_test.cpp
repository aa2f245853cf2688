// The choice of the display from the environment, and the window's scale.
#include <gtest/gtest.h>

#include <wince/display.h>

#include "gui_backend.h"

namespace {

// One row of the table: the three settings passed as arguments, so the process's own environment
// plays no part, then the expected answer. A null pointer stands for an unset variable.
struct Choice {
    const char* wanted; // WINCE_DISPLAY
    const char* x11;    // DISPLAY
    const char* wayland; // WAYLAND_DISPLAY
    const char* chosen;
    // Whether `why` must come back filled: expected for a setting that is not recognised, not for
    // a plain fall back to headless.
    bool explained;
};

class BackendChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(BackendChoice, FollowsTheSettingThenTheDesktop)
{
    const Choice& c = GetParam();
    std::string why;
    EXPECT_STREQ(wince::display::chosenBackend(c.wanted, c.x11, c.wayland, why), c.chosen);
    EXPECT_EQ(!why.empty(), c.explained) << why;
}

// Empty strings count as unset, and names match by case: "GUI" with DISPLAY ":0" must give
// headless and a reason, not fall through to the desktop's "gui".
INSTANTIATE_TEST_SUITE_P(Each, BackendChoice,
                         ::testing::Values(Choice { "gui", nullptr, nullptr, "gui", false },
                                           Choice { "headless", ":0", "wayland-0", "headless", false },
                                           Choice { nullptr, ":0", nullptr, "gui", false },
                                           Choice { nullptr, nullptr, "wayland-0", "gui", false },
                                           Choice { "", "", "", "headless", false },
                                           Choice { nullptr, nullptr, nullptr, "headless", false },
                                           Choice { "GUI", ":0", nullptr, "headless", true },
                                           Choice { "x11", ":0", nullptr, "headless", true }));

TEST(DisplayScale, AcceptsOneToEight)
{
    struct Case {
        const char* setting;
        bool valid;
        double scale;
    };
    // A refused setting must still yield scale 1. The whole text has to be a number, so "2x" is
    // refused, while 8 itself is accepted.
    const Case cases[] = { { nullptr, true, 1 }, { "", true, 1 },    { "2", true, 2 },      { "1.5", true, 1.5 },
                           { "8", true, 8 },     { "0.5", false, 1 }, { "9", false, 1 },     { "two", false, 1 },
                           { "2x", false, 1 },   { "nan", false, 1 }, { "-2", false, 1 } };
    for (const Case& c : cases) {
        // No row expects 0, so a call that leaves `scale` unwritten fails the check below.
        double scale = 0;
        EXPECT_EQ(wince::display::displayScale(c.setting, scale), c.valid) << (c.setting ? c.setting : "(unset)");
        EXPECT_EQ(scale, c.scale) << (c.setting ? c.setting : "(unset)");
    }
}

TEST(Display, TestsRunHeadless)
{
    // ctest gives every test WINCE_DISPLAY=headless: no test opens a window unasked.
    EXPECT_STREQ(wince::display::backend().name(), "headless");
}

} // namespace
