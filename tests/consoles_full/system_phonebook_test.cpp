// The contacts dialog of the real program: the rows it makes of the library's contacts
// and object-push contacts, the download buttons, the statuses it shows, and statuses
// that arrive when it has closed.
#include <gtest/gtest.h>

#include "vantorel_run.h"

namespace {

using vts::Vantorel;

// These ids are also used by the main dialog, where 1031, 1032 and 1033 are DUN, EndSiri and SPP.
// Clicks and queries for the contacts dialog therefore have to name its window, as clickIn and
// rowsOf do.
constexpr int kPhoneList = 1001;
constexpr int kContacts = 1031;
constexpr int kSync = 1032;
constexpr int kStop = 1033;

using Rows = std::vector<std::vector<std::string>>;

// Button 1008 is disabled until hands-free is up, so the program must have been started with
// startWithPhone. Callers check the returned handle for empty before they use it.
std::string openPhoneBook(Vantorel& app)
{
    app.click(1008);
    return app.waitForWindow(vts::kPhoneBookTemplate);
}

// Scripted records of an array entry point, each word one record.
void records(Vantorel& app, const std::string& entry, const std::vector<std::string>& words)
{
    // Builds one command, for example: output PIMGetContacts "A|1||" "B|2||". The words are quoted
    // but not escaped, so a record must not contain a quotation mark.
    std::string command = "output " + entry;
    for (const auto& word : words)
        command += " \"" + word + "\"";
    app.simOk(command);
}

// 32 characters, one more than the name field can hold beside its terminator.
const std::string k32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";

// One script of library contacts and the exact rows, top to bottom, that the dialog must show for
// it.
struct RowsCase {
    const char* what;
    std::vector<std::string> contacts; // name|home|work|cell
    bool unterminated;
    Rows rows;
};

TEST(VantorelPhoneBook, OpeningShowsTheLibrarysContactsAsRows)
{
    // Records appear last first, and within a record the order is Work, Home, Cell, whatever the
    // order of the fields. Thus A with w1 and c1 followed by B with h1 gives B(Home), A(Work),
    // A(Cell). An empty number gives no row. A number field has 41 characters: 40 digits and a
    // terminator fit, and without a terminator all 41 are shown, as in 7 followed by 40 stars.
    const RowsCase cases[] = {
        { "HomeOnly", { "Ann|555||" }, false, { { "Ann(Home)", "555" } } },
        { "LastRecordFirstWorkHomeCell", { "A||w1|c1", "B|h1||" }, false,
          { { "B(Home)", "h1" }, { "A(Work)", "w1" }, { "A(Cell)", "c1" } } },
        { "AllThreeNumbers", { "Bo|h|w|c" }, false, { { "Bo(Work)", "w" }, { "Bo(Home)", "h" }, { "Bo(Cell)", "c" } } },
        { "EmptyNameGivesNoRow", { "|1|2|3" }, false, {} },
        { "NoNumberGivesNoRow", { "Nobody|||" }, false, {} },
        // The field holds 31 characters and a terminator: the label's 37 characters.
        { "LongestName", { k32 + "|0800||" }, false, { { k32.substr(0, 31) + "(Home)", "0800" } } },
        { "LongestNumber", { "Max|||" + std::string(40, '5') }, false, { { "Max(Cell)", std::string(40, '5') } } },
        // Fields filled to their end without a terminator are read to their end only;
        // 32 characters of name and the kind are cut to the label's 37.
        { "UnterminatedFields", { "Zed|||7" }, true,
          { { "Zed" + std::string(29, '*') + "(Work", std::string(41, '*') },
            { "Zed" + std::string(29, '*') + "(Home", std::string(41, '*') },
            { "Zed" + std::string(29, '*') + "(Cell", "7" + std::string(40, '*') } } },
        { "NoContacts", {}, false, {} },
    };
    Vantorel app;
    vts::startWithPhone(app);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With no words the helper would send only the entry's name, so an empty contact list has
        // its own command.
        if (c.contacts.empty())
            app.simOk("output PIMGetContacts clear");
        else
            records(app, "PIMGetContacts", c.contacts);
        // Set in every round, on or off, so that the unterminated case does not carry over into
        // the one after it. Both commands come before the dialog opens, because it fetches the
        // contacts while opening.
        app.simOk(std::string("switch unterminated PIMGetContacts ") + (c.unterminated ? "on" : "off"));
        unsigned long mark = app.journalMark();
        std::string book = openPhoneBook(app);
        ASSERT_FALSE(book.empty());
        EXPECT_EQ(app.rowsOf(book, kContacts), c.rows);
        std::vector<std::string> calls = app.callsSince(mark);
        // Only the first two calls are the same for all cases: the callback is registered, then
        // the count is asked for. Whether a fetch follows depends on that count.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "KAVREN_PIMRegisterCallback(callback=set)");
        EXPECT_EQ(calls[1], "KAVREN_PIMGetContacts(contacts=null, count=*0)");
        app.close(book);
        // The dialog must really be gone before the next round, which opens a new one and waits
        // for its window.
        EXPECT_EQ(app.windowCount(vts::kPhoneBookTemplate), 0u);
    }
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelPhoneBook, TheTemplate)
{
    Vantorel app;
    vts::startWithPhone(app);
    std::string book = openPhoneBook(app);
    ASSERT_FALSE(book.empty());
    EXPECT_EQ(app.captionOf(book), "PhoneBook");
    std::map<int, vts::Json> controls = app.controlsOf(book);
    // Counted before any lookup by id, since indexing a std::map adds an entry for an id that is
    // absent and would change the size.
    EXPECT_EQ(controls.size(), 4u);
    EXPECT_FALSE(controls[kPhoneList]["visible"].asBool());
    EXPECT_EQ(controls[kPhoneList]["view"].asString(), "smallicon");
    EXPECT_TRUE(controls[kContacts]["visible"].asBool());
    EXPECT_EQ(controls[kContacts]["view"].asString(), "report");
    const vts::Json& columns = controls[kContacts]["columns"];
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].asString(), "NAME");
    EXPECT_EQ(columns[1].asString(), "Number");
    EXPECT_EQ(controls[kSync]["text"].asString(), "Sync");
    EXPECT_EQ(controls[kStop]["text"].asString(), "Stop");
    // Starts as true so that the check below also fails if the main dialog is not found among the
    // windows.
    bool mainEnabled = true;
    for (const auto& w : app.windows())
        if (w["hwnd"].asString() == app.mainDialog())
            mainEnabled = w["enabled"].asBool();
    EXPECT_FALSE(mainEnabled) << "the main dialog waits under it";
    app.close(book);
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelPhoneBook, SyncStopAndTheDownloadsOutcome)
{
    Vantorel app;
    vts::startWithPhone(app);
    records(app, "PIMGetContacts", { "A|1||" });
    std::string book = openPhoneBook(app);
    ASSERT_FALSE(book.empty());
    ASSERT_EQ(app.rowsOf(book, kContacts), (Rows { { "A(Home)", "1" } }));

    // The click must disable Sync, empty the list and register a callback again before the
    // download starts. The old row goes at once, not when the new contacts arrive.
    unsigned long mark = app.journalMark();
    app.clickIn(book, kSync);
    EXPECT_FALSE(app.enabledIn(book, kSync));
    EXPECT_TRUE(app.rowsOf(book, kContacts).empty());
    EXPECT_EQ(app.callsSince(mark), (std::vector<std::string> { "KAVREN_PIMRegisterCallback(callback=set)",
                                                                 "KAVREN_PIMStartUpdateContacts(phone=null)" }));
    // The download is ready: the library's contacts replace the list.
    records(app, "PIMGetContacts", { "B||2|", "C|||3" });
    app.simOk("fire pim 1 wait");
    app.idle();
    EXPECT_TRUE(app.enabledIn(book, kSync));
    EXPECT_EQ(app.rowsOf(book, kContacts), (Rows { { "C(Cell)", "3" }, { "B(Work)", "2" } }));

    // Stop enables Sync at once.
    app.clickIn(book, kSync);
    // Taken after the second Sync, so that only the call made by Stop is compared.
    mark = app.journalMark();
    app.clickIn(book, kStop);
    EXPECT_EQ(app.callNamesSince(mark), std::vector<std::string> { "KAVREN_PIMStopUpdate" });
    EXPECT_TRUE(app.enabledIn(book, kSync));
    app.close(book);
    EXPECT_EQ(app.quit(), 0);
}

// One status sent during a download. Whether it reached the dialog is judged by Sync, which a
// handled status enables again.
struct StatusCase {
    int status;
    const char* box; // null: nothing shown
    bool reaches;    // the dialog handles it (and enables Sync)
};

TEST(VantorelPhoneBook, StatusesShownAsBoxesAndStatusesTheCallbackDrops)
{
    const StatusCase cases[] = {
        { 2, "KAVREN_PIM_FAIL", true },
        { 10, "KAVREN_PARAM_INVALID", true },
        { 11, "KAVREN_NO_CONN", true },
        { 12, "KAVREN_CALL_ALREADYEXIST", true },
        { 3, nullptr, false },
        { 4, nullptr, false },
        { 5, nullptr, false },
        { 6, nullptr, false },
        { 0, nullptr, false },
    };
    Vantorel app;
    vts::startWithPhone(app);
    std::string book = openPhoneBook(app);
    ASSERT_FALSE(book.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Sync disables itself and starts a download, so in each round an enabled Sync afterwards
        // can only mean that the dialog handled the status.
        app.clickIn(book, kSync);
        app.simOk("fire pim " + std::to_string(c.status) + " wait");
        app.idle();
        std::vector<vts::Json> boxes = app.boxes();
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0]["text"].asString(), c.box);
            EXPECT_EQ(boxes[0]["caption"].asString(), "Vantorel");
            EXPECT_EQ(boxes[0]["owner"].asString(), book);
            app.answerBox();
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(app.enabledIn(book, kSync), c.reaches);
        // After a dropped status Sync is still disabled and could not be clicked in the next
        // round; Stop enables it without needing a status.
        app.clickIn(book, kStop);
    }
    app.close(book);
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelPhoneBook, ObjectPushContactsShowTheirNameAndEachString)
{
    Vantorel app;
    vts::startWithPhone(app);
    records(app, "PIMGetContacts", { "A|1||" });
    std::string book = openPhoneBook(app);
    ASSERT_FALSE(book.empty());
    // Each record is a name and ten strings. The first has them all and shows them in the order 7,
    // 6, 1, 3, 4, 2. The second has no name, the third has only string 8 and the fourth has no
    // string, so these three add nothing.
    records(app, "PIMGetOppContacts",
            { "N|s1|s2|s3|s4|s5|s6|s7|s8|s9|s10", "|x1|x2|x3|x4|x5|x6|x7|x8|x9|x10", "M||||||||t8||" , "L||||||||||" });
    // Until a download starts, the dialog takes object-push statuses only.
    app.simOk("fire pim 1 wait");
    // During a download, 1 would fetch the contacts and 2 would show KAVREN_PIM_FAIL. Here neither
    // may leave a trace.
    app.simOk("fire pim 2 wait");
    app.idle();
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.rowsOf(book, kContacts), (Rows { { "A(Home)", "1" } }));
    // Status 6 is the reverse case: it is dropped during a download but handled before one. Its
    // rows replace the row already in the list.
    app.simOk("fire pim 6 wait");
    app.idle();
    EXPECT_EQ(app.rowsOf(book, kContacts),
              (Rows { { "N", "s7" }, { "N", "s6" }, { "N", "s1" }, { "N", "s3" }, { "N", "s4" }, { "N", "s2" } }))
        << "strings 5 and 8 to 10 never show; nameless contacts give no rows";
    EXPECT_TRUE(app.boxes().empty());
    app.close(book);
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelPhoneBook, CountsTheLibraryReportsAreBounded)
{
    Vantorel app;
    vts::startWithPhone(app);
    records(app, "PIMGetContacts", { "A|1||", "B|2||", "C|3||" });
    std::string book = openPhoneBook(app);
    ASSERT_FALSE(book.empty());
    // The full list, last record first. It is both the state each round starts from and the result
    // expected when a bad count must change nothing or do no harm.
    const Rows all = { { "C(Home)", "3" }, { "B(Home)", "2" }, { "A(Home)", "1" } };

    struct Case {
        const char* what;
        const char* sw;
        Rows rows;
    };
    // Fewer has the count go from 3 to 2 between the two calls, so only A and B are read; More
    // goes from 3 to 5, and still three are read. Huge and Negative differ on purpose: the first
    // leaves the old rows in place, the second empties the list.
    const Case cases[] = {
        // More records than a device's memory holds: nothing is fetched, the list stays.
        { "Huge", "switch count PIMGetContacts 2147483647", all },
        { "Negative", "switch count PIMGetContacts -5", {} },
        { "Zero", "switch count PIMGetContacts 0", {} },
        // The second call finds fewer, or more: the smaller count is read.
        { "Fewer", "switch change PIMGetContacts -1", { { "B(Home)", "2" }, { "A(Home)", "1" } } },
        { "More", "switch change PIMGetContacts 2", all },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In the first round this click also starts the download without which the dialog would
        // ignore status 1.
        app.clickIn(book, kSync);
        // Sync empties the list; put the three rows back, so that a list left alone shows.
        records(app, "PIMGetContacts", { "A|1||", "B|2||", "C|3||" });
        // Removes the switch of the previous case; otherwise the refill below would be fetched
        // with that case's wrong count.
        app.simOk("switch clear");
        app.simOk("fire pim 1 wait");
        app.idle();
        // An assertion that ends the test, because a case like Huge proves nothing unless the
        // three rows are there beforehand.
        ASSERT_EQ(app.rowsOf(book, kContacts), all);
        app.simOk(c.sw);
        app.simOk("fire pim 1 wait");
        app.idle();
        EXPECT_EQ(app.rowsOf(book, kContacts), c.rows);
        EXPECT_TRUE(app.enabledIn(book, kSync));
    }
    EXPECT_TRUE(app.boxes().empty());
    app.close(book);
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelPhoneBook, StatusesAfterTheDialogClosedReachNothing)
{
    Vantorel app;
    vts::startWithPhone(app);
    // Closed while the object-push callback is registered, then while the download's is.
    std::string book = openPhoneBook(app);
    ASSERT_FALSE(book.empty());
    app.close(book);
    // Status 6 is the one the dialog handles before a download, so it is the one that would show
    // if the closed dialog were still reached.
    app.simOk("fire pim 6 wait");
    book = openPhoneBook(app);
    ASSERT_FALSE(book.empty());
    app.clickIn(book, kSync);
    app.close(book);
    // Statuses that an open dialog handles during a download: 1 fetches contacts and the other
    // four show boxes.
    for (int status : { 1, 2, 10, 11, 12 })
        app.simOk("fire pim " + std::to_string(status) + " wait");
    app.idle();
    EXPECT_TRUE(app.boxes().empty());
    // Only the main dialog is left: no box and no contacts window came up, and the list below has
    // gained no line either.
    EXPECT_EQ(app.windows().size(), 1u);
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth Start" });

    // A dialog opened again takes statuses again.
    book = openPhoneBook(app);
    ASSERT_FALSE(book.empty());
    app.clickIn(book, kSync);
    app.simOk("fire pim 11 wait");
    app.idle();
    std::vector<vts::Json> boxes = app.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The owner has to be the newly opened window, which shows that the status went to the present
    // dialog and not to either of the closed ones.
    EXPECT_EQ(boxes[0]["owner"].asString(), book);
    app.answerBox();
    app.close(book);
    EXPECT_EQ(app.quit(), 0);
}

} // namespace
