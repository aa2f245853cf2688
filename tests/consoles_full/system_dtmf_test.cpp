// The DTMF keypad of the real program: each key sends its tone at once and shows itself.
#include <gtest/gtest.h>

#include "vantorel_run.h"

namespace {

using vts::Vantorel;

// Control ids are only unique within a dialog: 1030 is the display here, while the same number
// clicked in the hands-free window below is its Quit button.
constexpr int kDisplay = 1030;

// The DTMF keypad opened from the hands-free dialog; {hands-free, DTMF}.
std::pair<std::string, std::string> openKeypad(Vantorel& app)
{
    std::string hf = vts::openHandFree(app);
    // Both strings stay empty when the hands-free dialog never opened, so one check on the second
    // tells the caller about either failure.
    if (hf.empty())
        return {};
    app.clickIn(hf, 1027);
    return { hf, app.waitForWindow(vts::kDtmfTemplate) };
}

TEST(VantorelDtmf, EachKeySendsItsCodeAndShowsItselfAlone)
{
    const std::pair<int, char> keys[] = { { 1011, '1' }, { 1012, '2' }, { 1013, '3' }, { 1014, '4' },
                                          { 1015, '5' }, { 1016, '6' }, { 1017, '7' }, { 1018, '8' },
                                          { 1019, '9' }, { 1020, '0' }, { 1021, '*' }, { 1022, '#' } };
    Vantorel app;
    auto [hf, dtmf] = openKeypad(app);
    ASSERT_FALSE(dtmf.empty());
    EXPECT_EQ(app.captionOf(dtmf), "DTMF");
    EXPECT_EQ(app.textOf(dtmf, kDisplay), "");
    for (const auto& [id, key] : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(app.controlsOf(dtmf)[id]["text"].asString(), std::string(1, key));
        // Taken right before the click, so the comparison of the whole list below shows that one
        // press makes exactly one library call.
        unsigned long mark = app.journalMark();
        app.clickIn(dtmf, id);
        EXPECT_EQ(app.callsSince(mark),
                  std::vector<std::string> { std::string("KAVREN_HFAP_TransmitDTMFCode(code=\"") + key + "\")" });
        // The display is replaced, not extended: after 1 and then 2 it reads "2", not "12".
        EXPECT_EQ(app.textOf(dtmf, kDisplay), std::string(1, key));
    }
    app.close(dtmf);
    EXPECT_EQ(app.windowCount(vts::kDtmfTemplate), 0u);
    // The hands-free dialog has to be left as well before the program is asked to quit, since the
    // main dialog stays disabled under it.
    app.clickIn(hf, 1030);
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelDtmf, KeysInARowSendTheirCodesInOrderWithoutACall)
{
    Vantorel app;
    auto [hf, dtmf] = openKeypad(app);
    ASSERT_FALSE(dtmf.empty());
    // No call runs and the library refuses each tone: each key still calls it.
    app.simOk("result HFAP_TransmitDTMFCode 11");
    unsigned long mark = app.journalMark();
    for (int id : { 1011, 1012, 1022 })
        app.clickIn(dtmf, id);
    // The journal's text is used because it also carries the result, as in "= 11", which the
    // strings from callsSince do not show above.
    std::vector<std::string> codes;
    for (const auto& call : app.journal(mark))
        if (call.name == "KAVREN_HFAP_TransmitDTMFCode")
            codes.push_back(call.text);
    EXPECT_EQ(codes, (std::vector<std::string> { "KAVREN_HFAP_TransmitDTMFCode(code=\"1\") = 11",
                                                 "KAVREN_HFAP_TransmitDTMFCode(code=\"2\") = 11",
                                                 "KAVREN_HFAP_TransmitDTMFCode(code=\"#\") = 11" }));
    // Three keys were pressed, yet only the last one shows, even though each call was refused.
    EXPECT_EQ(app.textOf(dtmf, kDisplay), "#");
    EXPECT_TRUE(app.boxes().empty()) << "the library's result is not shown";
    app.close(dtmf);
    app.clickIn(hf, 1030);
    EXPECT_EQ(app.quit(), 0);
}

} // namespace
