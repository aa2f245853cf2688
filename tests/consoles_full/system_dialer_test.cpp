// The registered dialer-state message as another program posts it: any event, any lParam,
// to the main dialog, to the hands-free dialog or to every window. The program never reads
// or frees that lParam; only events that need no parameter act.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "vantorel_run.h"

namespace {

using vts::Vantorel;

constexpr int kNumber = 1008;
constexpr int kStatus = 1010;
constexpr int kClear = 1024;
constexpr int kQuit = 1030;

// The start of a readable mapping of the program's own heap: an address the program can
// read but never handed out as a block.
std::string heapAddress(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("[heap]") == std::string::npos)
            continue;
        return "0x" + line.substr(0, line.find('-'));
    }
    return "0x10000";
}

std::vector<std::string> lParams(const Vantorel& app)
{
    return { "0", "0x10", "-1", "0x7ffffffff000", heapAddress(app.pid()) };
}

struct Post {
    unsigned long event;
    std::string lParam;
    std::string window; // empty: every top-level window
};

// Every event code the library knows and some it does not, each posted twice, with the
// lParams and windows taken in turn.
std::vector<Post> posts(const std::vector<std::string>& lParams, const std::vector<std::string>& windows)
{
    std::vector<unsigned long> codes;
    for (unsigned long code = 0; code <= 27; ++code)
        codes.push_back(code);
    codes.push_back(1000);
    codes.push_back(4294967295UL);
    std::vector<Post> out;
    size_t turn = 0;
    for (unsigned long code : codes)
        for (int twice = 0; twice < 2; ++twice, ++turn)
            out.push_back({ code, lParams[turn % lParams.size()], windows[turn % windows.size()] });
    return out;
}

std::string traceOf(const Post& p)
{
    return "event " + std::to_string(p.event) + " lParam " + p.lParam + " to " + (p.window.empty() ? "all" : p.window);
}

// Posts as another program would.
void post(const Vantorel& app, const Post& p)
{
    std::vector<std::string> args = { "peer", "dialer", "post", std::to_string(p.event), p.lParam };
    if (!p.window.empty())
        args.push_back(p.window);
    std::vector<vts::Json> reply = app.must(args);
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_TRUE(reply[0]["posted"].asBool());
    app.idle();
}

TEST(VantorelDialerPosts, TheMainDialogTakesOnlyEventsWithoutParameter)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    std::vector<std::string> lines;
    for (const Post& p : posts(lParams(app), { "", app.mainDialog() })) {
        SCOPED_TRACE(traceOf(p));
        post(app, p);
        if (p.event == 15)
            lines.push_back("[Extend]NetWorkAvailable");
        if (p.event == 16)
            lines.push_back("[Extend]NetWork UnAvailable");
        // The list keeps its lines sorted.
        std::sort(lines.begin(), lines.end());
        ASSERT_EQ(app.lineTexts(), lines);
        bool call = p.event == 7 || p.event == 8;
        ASSERT_EQ(app.windowCount(vts::kHandFreeTemplate), call ? 1u : 0u) << "a call opens the telephone";
        if (call) {
            std::string hf = app.waitForWindow(vts::kHandFreeTemplate);
            ASSERT_FALSE(hf.empty());
            app.clickIn(hf, kQuit);
            ASSERT_TRUE(app.waitForWindowGone(vts::kHandFreeTemplate));
        }
    }
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.quit(), 0);
}

// The status line another program's post of `event` leaves in the hands-free dialog, and
// the audio message it sends; `before` when the event needs a parameter or is unknown.
struct HandFreeAfter {
    std::string status;
    std::vector<unsigned long> audio;
};

HandFreeAfter expectedInHandFree(unsigned long event, const std::string& before)
{
    switch (event) {
    case 3: return { before, { 1069 } };
    case 4: return { before, { 1070 } };
    case 5: return { "HangUp", {} };
    case 6: return { "On Talking...", {} };
    case 7: return { "dailing...", {} };
    case 8: return { "Incoming...", {} };
    case 19: return { "Roaming...", {} };
    case 20: return { "NoRoaming...", {} };
    case 22: return { "NewInComing Hold...", {} };
    case 24: return { "NewInComing Active...", {} };
    case 25: return { "NewInComing Release...", {} };
    default: return { before, {} };
    }
}

TEST(VantorelDialerPosts, TheHandsFreeDialogTakesOnlyEventsWithoutParameterAndOnlyOnce)
{
    Vantorel app;
    std::string hf = vts::openHandFree(app);
    ASSERT_FALSE(hf.empty());
    std::vector<std::string> mainLines = app.lineTexts();
    app.clickIn(hf, kClear);
    app.clickIn(hf, 1014); // 4
    app.clickIn(hf, 1012); // 2
    app.simOk("fire hf 5 wait");
    app.idle();
    std::string status = "HangUp";
    // To every window (the main dialog lets the open dialog take it), to the dialog, and to
    // the main dialog (the message is the open dialog's: nothing happens).
    for (const Post& p : posts(lParams(app), { "", hf, app.mainDialog() })) {
        SCOPED_TRACE(traceOf(p));
        app.clearAudio();
        post(app, p);
        HandFreeAfter expected = p.window == app.mainDialog() ? HandFreeAfter { status, {} } : expectedInHandFree(p.event, status);
        ASSERT_EQ(app.lineTextsOf(hf, kStatus), std::vector<std::string> { expected.status });
        status = expected.status;
        std::vector<unsigned long> audio;
        for (const auto& m : app.audio())
            audio.push_back(static_cast<unsigned long>(m["message"].asInt()));
        ASSERT_EQ(audio, expected.audio);
        ASSERT_EQ(app.textOf(hf, kNumber), "42") << "a number is taken from the library only";
    }
    EXPECT_EQ(app.windowCount(vts::kHandFreeTemplate), 1u);
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.lineTexts(), mainLines) << "the main dialog took none of them";
    app.clickIn(hf, kQuit);
    EXPECT_EQ(app.quit(), 0);
}

} // namespace
