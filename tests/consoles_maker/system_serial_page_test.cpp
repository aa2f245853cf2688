// Sorvane's serial-port page over the serial link of the simulated library (world mode):
// the port's set-up, text both ways through the simulated peer, long and split blocks,
// breaks and line errors, and the page's close while its reader waits.
#include <gtest/gtest.h>

#include "page_helpers.h"
#include "wait_until.h"

namespace {

using sts::Device;
using sts::Sorvane;
using Texts = std::vector<std::string>;

constexpr int kSppPage = 136;
constexpr int kInit = 1000;
constexpr int kSppList = 1008;
constexpr int kEdit = 1009;
constexpr int kSppClear = 1018;
constexpr int kSent = 1049;

std::string hexOf(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The stack started, Phone One's serial link up and the page open on COM7:.
std::string openSpp(Sorvane& app)
{
    sts::start(app);
    app.click(1007);
    app.select(0);
    app.click(1041);
    std::string page = app.waitForPage(kSppPage);
    sts::acceptConnectionBox(app, "SPP");
    return page;
}

// Init, with its box answered; the box's text.
std::string init(const Sorvane& app, const std::string& page)
{
    app.clickIn(page, kInit);
    app.waitForBoxes(1);
    return sts::answerBoxText(app);
}

bool sppListShows(const Sorvane& app, const std::string& page, const Texts& expected)
{
    bool shown = waitUntil([&] { return app.lineTextsOf(page, kSppList) == expected; }, 10000);
    EXPECT_TRUE(shown) << ::testing::PrintToString(app.lineTextsOf(page, kSppList));
    return shown;
}

class SorvaneSppPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        Device device;
        device.world = sts::kLiveWorld;
        m_app = std::make_unique<Sorvane>(device);
        m_page = openSpp(*m_app);
        ASSERT_FALSE(m_page.empty());
    }
    void TearDown() override
    {
        if (m_app) {
            EXPECT_EQ(m_app->closeWithOk(), 0);
        }
    }
    void closePage()
    {
        m_app->close(m_page);
        EXPECT_TRUE(m_app->waitForWindowGone(kSppPage));
    }
    std::unique_ptr<Sorvane> m_app;
    std::string m_page;
};

TEST_F(SorvaneSppPage, InitSetsThePortUpOnce)
{
    Sorvane& app = *m_app;
    auto controls = app.controlsOf(m_page);
    for (const auto& [id, text] : std::map<int, std::string> { { kInit, "Init" }, { kSent, "Sent" }, { kSppClear, "Clear" } })
        EXPECT_EQ(controls[id]["text"].asString(), text);
    EXPECT_EQ(init(app, m_page), "SPP OK");
    std::string state = app.sim("serial state");
    for (const char* part : { "open=1", "baud=131072", "bytesize=8", "parity=0", "stopbits=0", "read-interval=1",
             "read-multiplier=0", "read-constant=50", "write-multiplier=0", "write-constant=50" })
        EXPECT_NE(state.find(part), std::string::npos) << part << " in " << state;
    // One reader per port: Init cannot start a second one.
    EXPECT_FALSE(app.enabledIn(m_page, kInit));
    // The reader waits in the port.
    EXPECT_NE(app.sim("serial wait-blocked 1 5000").find("blocked=1"), std::string::npos);
    closePage();
}

TEST_F(SorvaneSppPage, TextGoesToThePeerAndComesBackAsLines)
{
    Sorvane& app = *m_app;
    ASSERT_EQ(init(app, m_page), "SPP OK");
    app.simOk("serial echo off");
    app.typeIn(m_page, kEdit, "hello");
    app.clickIn(m_page, kSent);
    // Exactly the text: no terminator, line feed or carriage return.
    EXPECT_EQ(app.sim("serial written 5 5000"), "ok " + hexOf("hello"));
    app.simOk("serial feed " + hexOf("world"));
    ASSERT_TRUE(sppListShows(app, m_page, { "world" }));
    // The echoing peer: what is sent comes back as a line.
    app.simOk("serial echo on");
    app.clickIn(m_page, kSent);
    ASSERT_TRUE(sppListShows(app, m_page, { "world", "hello" }));
    app.clickIn(m_page, kSppClear);
    EXPECT_TRUE(app.lineTextsOf(m_page, kSppList).empty());
    app.simOk("serial feed " + hexOf("again"));
    ASSERT_TRUE(sppListShows(app, m_page, { "again" }));
    closePage();
}

TEST_F(SorvaneSppPage, ReceivedBlocksBecomeLinesWithoutLosingText)
{
    Sorvane& app = *m_app;
    ASSERT_EQ(init(app, m_page), "SPP OK");
    // A 1000-byte block: lines of at most 255 characters that together hold it all.
    std::string block;
    for (int i = 0; i < 1000; ++i)
        block += static_cast<char>('A' + i % 26);
    app.simOk("serial feed " + hexOf(block));
    std::string joined;
    ASSERT_TRUE(waitUntil([&] {
        joined.clear();
        for (const auto& line : app.lineTextsOf(m_page, kSppList))
            joined += line;
        return joined.size() >= block.size();
    }, 10000));
    EXPECT_EQ(joined, block);
    for (const auto& line : app.lineTextsOf(m_page, kSppList)) {
        EXPECT_LE(line.size(), 255u);
        EXPECT_FALSE(line.empty());
    }
    // A character split between two reads stays whole.
    app.clickIn(m_page, kSppClear);
    app.simOk("serial feed 4361C3");
    ASSERT_TRUE(sppListShows(app, m_page, { "Ca" }));
    app.simOk("serial feed A9E4B8");
    ASSERT_TRUE(sppListShows(app, m_page, { "Ca", "\xC3\xA9" }));
    app.simOk("serial feed AD21");
    ASSERT_TRUE(sppListShows(app, m_page, { "Ca", "\xC3\xA9", "\xE4\xB8\xAD!" }));
    closePage();
}

TEST_F(SorvaneSppPage, BreaksAndLineErrorsAreClearedAndReadingGoesOn)
{
    Sorvane& app = *m_app;
    ASSERT_EQ(init(app, m_page), "SPP OK");
    for (const char* trouble : { "serial break", "serial error 8", "serial error 2" }) {
        ASSERT_EQ(app.sim("serial wait-blocked 1 5000").rfind("ok", 0), 0u) << trouble;
        app.simOk(trouble);
        // The reader cleared it and waits again; nothing was shown for it.
        ASSERT_EQ(app.sim("serial wait-blocked 1 5000").rfind("ok", 0), 0u) << trouble;
        EXPECT_TRUE(app.lineTextsOf(m_page, kSppList).empty()) << trouble;
    }
    app.simOk("serial feed " + hexOf("still here"));
    ASSERT_TRUE(sppListShows(app, m_page, { "still here" }));
    closePage();
}

TEST_F(SorvaneSppPage, ClosingWhileTheReaderWaitsEndsItAndThePort)
{
    Sorvane& app = *m_app;
    ASSERT_EQ(init(app, m_page), "SPP OK");
    ASSERT_EQ(app.sim("serial wait-blocked 1 5000").rfind("ok", 0), 0u);
    closePage();
    std::string state = app.sim("serial state");
    EXPECT_NE(state.find("open=0"), std::string::npos) << state;
    EXPECT_NE(state.find("blocked=0"), std::string::npos) << state;
    // Bytes after the close reach no one.
    app.simOk("serial feed 41");
    EXPECT_TRUE(app.boxes().empty());
}

TEST_F(SorvaneSppPage, ClosingWithoutInitClosesThePort)
{
    Sorvane& app = *m_app;
    EXPECT_NE(app.sim("serial state").find("open=1"), std::string::npos);
    closePage();
    EXPECT_NE(app.sim("serial state").find("open=0"), std::string::npos);
}

} // namespace
