// The call-log dialog of the real program: its three downloads, the rows it makes of the
// library's call-log entries, its caption, the statuses it shows, and statuses that
// arrive when it has closed.
#include <gtest/gtest.h>

#include "vantorel_run.h"

namespace {

using vts::Vantorel;

// Control ids hold per dialog only. 1032 is the list here but the button in the hands-free dialog
// that opens this one, and 1030 is MissCall here but the button that closes the hands-free dialog.
constexpr int kList = 1032;
constexpr int kInComing = 1039;
constexpr int kMissCall = 1030;
constexpr int kOutGoing = 1040;

using Rows = std::vector<std::vector<std::string>>;

// The call-log dialog opened from the hands-free dialog; {hands-free, call log}.
std::pair<std::string, std::string> openCalllog(Vantorel& app)
{
    std::string hf = vts::openHandFree(app);
    // Gives back two empty strings when the hands-free dialog did not open, so the caller's check
    // that the log is not empty fails and stops that test.
    if (hf.empty())
        return {};
    app.clickIn(hf, 1032);
    return { hf, app.waitForWindow(vts::kCalllogTemplate) };
}

// Scripts what the library will hand out as call-log entries. Each word is quoted on its own, so {
// "incoming|Ann|111|t" } becomes: output PIMGetCalllogs "incoming|Ann|111|t". It must run before
// the status that makes the dialog fetch them.
void entries(Vantorel& app, const std::vector<std::string>& words)
{
    std::string command = "output PIMGetCalllogs";
    for (const auto& word : words)
        command += " \"" + word + "\"";
    app.simOk(command);
}

// Closes the inner dialog first, then the hands-free dialog that opened it, so that the program is
// back at its main dialog before quit.
void closeBoth(Vantorel& app, const std::string& hf, const std::string& log)
{
    app.close(log);
    app.clickIn(hf, 1030);
}

TEST(VantorelCalllog, TheTemplate)
{
    Vantorel app;
    auto [hf, log] = openCalllog(app);
    ASSERT_FALSE(log.empty());
    // The template's caption has a small l; a finished download sets "CallLog" instead, so the two
    // spellings tell the states apart.
    EXPECT_EQ(app.captionOf(log), "Calllog");
    std::map<int, vts::Json> controls = app.controlsOf(log);
    EXPECT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[kList]["view"].asString(), "report");
    const vts::Json& columns = controls[kList]["columns"];
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].asString(), "NAME");
    EXPECT_EQ(columns[1].asString(), "Number");
    EXPECT_EQ(controls[kInComing]["text"].asString(), "InComing");
    EXPECT_EQ(controls[kMissCall]["text"].asString(), "MissCall");
    EXPECT_EQ(controls[kOutGoing]["text"].asString(), "OutGoing");
    closeBoth(app, hf, log);
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelCalllog, EachButtonDownloadsItsLog)
{
    // The second number is the kind expected in the journal: InComing 0, OutGoing 1, MissCall 2.
    const std::pair<int, int> buttons[] = { { kInComing, 0 }, { kOutGoing, 1 }, { kMissCall, 2 } };
    Vantorel app;
    auto [hf, log] = openCalllog(app);
    ASSERT_FALSE(log.empty());
    // One entry serves all three rounds. It is marked incoming, yet its row is expected after
    // every button: the dialog shows what the library returns and does not sort out by kind.
    entries(app, { "incoming|Ann|111|t" });
    for (const auto& [button, kind] : buttons) {
        SCOPED_TRACE(kind);
        unsigned long mark = app.journalMark();
        app.clickIn(log, button);
        // The callback has to be registered before the update starts, and this is expected anew on
        // each click.
        EXPECT_EQ(app.callsSince(mark), (std::vector<std::string> { "KAVREN_PIMRegisterCallback(callback=set)",
                                                                     "KAVREN_PIMStartUpdateCalllogEx(kind=" + std::to_string(kind) + ")" }));
        EXPECT_EQ(app.captionOf(log), "Syncing...");
        // From the second round on the list still held Ann's row before the click, so an empty
        // list here shows that the click itself clears it, ahead of any status.
        EXPECT_TRUE(app.rowsOf(log, kList).empty());
        // Status 5 is the one that makes the dialog fetch and show the entries; the idle after it
        // lets the program finish that before the caption and rows are read.
        app.simOk("fire pim 5 wait");
        app.idle();
        EXPECT_EQ(app.captionOf(log), "CallLog");
        EXPECT_EQ(app.rowsOf(log, kList), (Rows { { "Ann", "111" } }));
    }
    closeBoth(app, hf, log);
    EXPECT_EQ(app.quit(), 0);
}

struct RowsCase {
    const char* what;
    std::vector<std::string> entries; // kind|name|number|time
    int statuses;                     // how many status-5 messages arrive
    Rows rows;
};

TEST(VantorelCalllog, RowsOfNamedAndNumberOnlyEntries)
{
    // Rows are in display order. In the first case N1 goes on top, 222 has no name and goes in
    // second place with its number in the NAME column, then N2 goes on top: N2, N1, 222.
    const RowsCase cases[] = {
        { "NamedOnTopNumberOnlySecond", { "incoming|N1|111|t", "incoming||222|t", "incoming|N2||t" }, 1,
          { { "N2", "" }, { "N1", "111" }, { "222", "" } } },
        { "NumberOnlyIntoAnEmptyList", { "missed||333|t" }, 1, { { "333", "" } } },
        { "NumberOnlyEntriesGoSecond", { "missed||333|t", "missed||444|t" }, 1, { { "333", "" }, { "444", "" } } },
        { "EmptyEntriesGiveNoRow", { "outgoing|||t", "outgoing|Bo|5|t" }, 1, { { "Bo", "5" } } },
        { "TwoStatusesShowTheRowsTwice", { "incoming|Cy|6|t" }, 2, { { "Cy", "6" }, { "Cy", "6" } } },
        { "NoEntries", {}, 1, {} },
        // Fields filled to their end without a terminator are read to their end only.
        { "Unterminated", { "incoming|Dee|7|t" }, 1, { { "Dee" + std::string(29, '*'), "7" + std::string(40, '*') } } },
    };
    Vantorel app;
    auto [hf, log] = openCalllog(app);
    ASSERT_FALSE(log.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The script of the case before would otherwise still supply its entries, so it is cleared
        // by name.
        if (c.entries.empty())
            app.simOk("output PIMGetCalllogs clear");
        else
            entries(app, c.entries);
        // Set on or off in every case, so the setting cannot leak from one case into the next.
        app.simOk(std::string("switch unterminated PIMGetCalllogs ") + (std::string(c.what) == "Unterminated" ? "on" : "off"));
        app.clickIn(log, kInComing);
        // The statuses follow one another without a click between them. Only a click empties the
        // list, which is why two statuses show Cy twice.
        for (int i = 0; i < c.statuses; ++i)
            app.simOk("fire pim 5 wait");
        app.idle();
        EXPECT_EQ(app.rowsOf(log, kList), c.rows);
        EXPECT_EQ(app.captionOf(log), "CallLog");
    }
    closeBoth(app, hf, log);
    EXPECT_EQ(app.quit(), 0);
}

struct StatusCase {
    int status;
    const char* box;     // null: nothing shown
    const char* caption; // afterwards
};

TEST(VantorelCalllog, StatusesShownAsBoxesAndStatusesTheCallbackDrops)
{
    const StatusCase cases[] = {
        { 2, " NO Item Value", "CallLog" },
        { 10, "KAVREN_PARAM_INVALID", "CallLog" },
        { 11, "KAVREN_NO_CONN", "CallLog" },
        { 12, "KAVREN_CALL_ALREADYEXIST", "CallLog" },
        { 1, nullptr, "Syncing..." },
        { 3, nullptr, "Syncing..." },
        { 4, nullptr, "Syncing..." },
        { 6, nullptr, "Syncing..." },
    };
    Vantorel app;
    auto [hf, log] = openCalllog(app);
    ASSERT_FALSE(log.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Puts the caption back to "Syncing..." in each case. Without it the dropped statuses
        // would be judged against the "CallLog" left by the case before.
        app.clickIn(log, kMissCall);
        app.simOk("fire pim " + std::to_string(c.status) + " wait");
        app.idle();
        std::vector<vts::Json> boxes = app.boxes();
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0]["text"].asString(), c.box);
            EXPECT_EQ(boxes[0]["caption"].asString(), "Vantorel");
            EXPECT_EQ(boxes[0]["owner"].asString(), log);
            // The box is answered before the caption is read and before the next case clicks in
            // the dialog that owns it.
            app.answerBox();
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(app.captionOf(log), c.caption);
    }
    closeBoth(app, hf, log);
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelCalllog, CountsTheLibraryReportsAreBounded)
{
    Vantorel app;
    auto [hf, log] = openCalllog(app);
    ASSERT_FALSE(log.empty());
    entries(app, { "incoming|A|1|t", "incoming|B|2|t", "incoming|C|3|t" });
    struct Case {
        const char* sw;
        Rows rows;
        const char* caption;
    };
    // With three entries scripted, a change of -2 leaves 3 - 2 = 1, so only A is shown. A change
    // of 3 claims more than the entries there are, and still just the three rows appear, the last
    // one on top.
    const Case cases[] = {
        // More entries than a device's memory holds: nothing is fetched, the caption stays.
        { "switch count PIMGetCalllogs 2147483647", {}, "Syncing..." },
        { "switch count PIMGetCalllogs -1", {}, "CallLog" },
        { "switch change PIMGetCalllogs -2", { { "A", "1" } }, "CallLog" },
        { "switch change PIMGetCalllogs 3", { { "C", "3" }, { "B", "2" }, { "A", "1" } }, "CallLog" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        // Takes back the switch of the case before, so that one distortion acts at a time. The
        // scripted entries survive this, as the later cases show.
        app.simOk("switch clear");
        app.simOk(c.sw);
        app.clickIn(log, kOutGoing);
        app.simOk("fire pim 5 wait");
        app.idle();
        EXPECT_EQ(app.rowsOf(log, kList), c.rows);
        EXPECT_EQ(app.captionOf(log), c.caption);
    }
    EXPECT_TRUE(app.boxes().empty());
    closeBoth(app, hf, log);
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelCalllog, StatusesAfterTheDialogClosedReachNothing)
{
    Vantorel app;
    auto [hf, log] = openCalllog(app);
    ASSERT_FALSE(log.empty());
    // Starts a download first, so the callback is registered and statuses are still due when the
    // dialog closes.
    app.clickIn(log, kInComing);
    app.close(log);
    // These are the statuses that fill the list or raise a box while the dialog is open, so
    // silence here means something.
    for (int status : { 2, 5, 10, 11, 12 })
        app.simOk("fire pim " + std::to_string(status) + " wait");
    app.idle();
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.windowCount(vts::kCalllogTemplate), 0u);
    EXPECT_EQ(app.windowCount(vts::kHandFreeTemplate), 1u);
    EXPECT_EQ(app.captionOf(hf), "HandFree");
    app.clickIn(hf, 1030);
    EXPECT_EQ(app.quit(), 0);
}

} // namespace
