// What is in front once the boxes the library's events bring are answered: the page the
// user was on, enabled, never the main page disabled under it. The boxes are the main
// page's, shown from its events while the page's loop runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "page_helpers.h"

namespace {

using sts::kPhone;
using sts::Sorvane;

constexpr int kTransferPageTemplate = 137;

struct FrontCase {
    const char* what;
    bool transferPage;              // the file-transfer page is open, else the main page alone
    std::vector<std::string> fires; // after "fire ", each showing a box
    bool topFirst;                  // answer the topmost box first, else the lowest
};

void PrintTo(const FrontCase& c, std::ostream* os)
{
    *os << c.what;
}

// The front window must be `hwnd`, enabled.
void expectFront(const Sorvane& app, const std::string& hwnd, const std::string& when)
{
    sts::Json front = app.front();
    ASSERT_FALSE(front.isNull()) << when << ": nothing is shown";
    EXPECT_EQ(front["hwnd"].asString(), hwnd) << when << ": \"" << front["caption"].asString() << "\" is in front";
    EXPECT_TRUE(front["enabled"].asBool()) << when;
    EXPECT_TRUE(front["foreground"].asBool()) << when;
}

class SorvaneFrontWindow : public ::testing::TestWithParam<FrontCase> {};

TEST_P(SorvaneFrontWindow, IsThePageOnceTheBoxesAreAnswered)
{
    const FrontCase& c = GetParam();
    Sorvane app;
    sts::start(app);
    std::string page = app.mainDialog();
    if (c.transferPage) {
        sts::record(app);
        app.select(0);
        app.click(1042);
        page = app.waitForPage(kTransferPageTemplate);
        ASSERT_FALSE(page.empty());
    }
    expectFront(app, page, "with the page open");
    for (const auto& fire : c.fires)
        app.simOk("fire " + fire + " wait");
    app.idle();
    std::vector<sts::Json> boxes = app.waitForBoxes(c.fires.size());
    ASSERT_EQ(boxes.size(), c.fires.size());
    for (const auto& box : boxes)
        EXPECT_EQ(box["owner"].asString(), app.mainDialog()) << box["text"].asString();
    if (!c.topFirst)
        std::reverse(boxes.begin(), boxes.end());
    for (size_t i = 0; i < boxes.size(); ++i) {
        app.must({ "answer", boxes[i]["box"].asString(), "OK" });
        app.idle();
        // Answering the lowest first leaves the topmost box in front.
        const std::string& expected = i + 1 == boxes.size() ? page : c.topFirst ? boxes[i + 1]["box"].asString()
                                                                                  : boxes.back()["box"].asString();
        expectFront(app, expected, "after \"" + boxes[i]["text"].asString() + "\"");
    }
    EXPECT_TRUE(app.boxes().empty());
    if (c.transferPage) {
        app.close(page);
        expectFront(app, app.mainDialog(), "after the page closed");
    }
    EXPECT_EQ(app.closeWithOk(), 0);
}

const std::string kFtpUp = std::string("connect 1 ") + kPhone + " 4";
const std::string kPairFailed = std::string("pair 0 ") + kPhone;

INSTANTIATE_TEST_SUITE_P(Boxes, SorvaneFrontWindow,
    ::testing::Values(FrontCase { "ConnectionBoxOverTheTransferPage", true, { kFtpUp }, true },
        FrontCase { "TwoBoxesOverTheTransferPageTopFirst", true, { kPairFailed, kFtpUp }, true },
        FrontCase { "TwoBoxesOverTheTransferPageLowestFirst", true, { kPairFailed, kFtpUp }, false },
        FrontCase { "TwoBoxesOverTheMainPageTopFirst", false, { kPairFailed, kFtpUp }, true },
        FrontCase { "TwoBoxesOverTheMainPageLowestFirst", false, { kPairFailed, kFtpUp }, false }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
