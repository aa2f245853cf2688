// Sorvane's contacts and call-log pages run for real, opened from the phone page: the
// contacts and phone lists they build from the library's records, synchronising, the
// status boxes, and statuses that arrive once a page has closed.
#include <gtest/gtest.h>

#include <map>

#include "phone_pages.h"

namespace {

using sts::Rows;
using sts::Sorvane;

using Calls = std::vector<std::string>;
using Lines = std::vector<std::string>;

constexpr int kPhoneBookButton = 1019;
constexpr int kCallogButton = 1071;

constexpr int kPhoneList = 1005;
constexpr int kContacts = 1035;
constexpr int kSync = 1034;
constexpr int kView = 1037;

constexpr int kLog = 1068;
constexpr int kLogSync = 1069;
constexpr int kQuit = 1070;

// The phone page and the contacts page over it.
std::pair<std::string, std::string> openContacts(Sorvane& app)
{
    std::string phone = sts::openPhone(app);
    if (phone.empty())
        return {};
    return { phone, sts::openFromPhone(app, phone, kPhoneBookButton, sts::kPhoneBookPage) };
}

std::pair<std::string, std::string> openCallog(Sorvane& app)
{
    std::string phone = sts::openPhone(app);
    if (phone.empty())
        return {};
    return { phone, sts::openFromPhone(app, phone, kCallogButton, sts::kCallogPage) };
}

Lines firstCells(const Rows& rows)
{
    Lines out;
    for (const auto& row : rows)
        out.push_back(row.empty() ? std::string() : row[0]);
    return out;
}

TEST(SorvaneContacts, TheTemplate)
{
    Sorvane app;
    auto [phone, book] = openContacts(app);
    ASSERT_FALSE(book.empty());
    EXPECT_EQ(app.captionOf(book), "PhoneBook");
    auto controls = app.controlsOf(book);
    EXPECT_EQ(controls[kPhoneList]["view"].asString(), "smallicon");
    EXPECT_TRUE(controls[kPhoneList]["visible"].asBool());
    EXPECT_TRUE(controls[kContacts]["visible"].asBool());
    EXPECT_EQ(controls[kContacts]["view"].asString(), "report");
    const sts::Json& columns = controls[kContacts]["columns"];
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].asString(), "NAME");
    EXPECT_EQ(columns[1].asString(), "Number");
    EXPECT_EQ(controls[kSync]["text"].asString(), "Sync");
    EXPECT_EQ(controls[kView]["text"].asString(), "View");
    EXPECT_TRUE(controls[kSync]["enabled"].asBool());
    app.close(book);
    EXPECT_TRUE(app.waitForWindowGone(sts::kPhoneBookPage));
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct ContactsCase {
    const char* what;
    std::string setup;             // a simulator command, or empty
    std::vector<std::string> words; // name|home|work|cell
    Rows rows;
};

TEST(SorvaneContacts, OpeningListsTheLibrarysContactsLastFirst)
{
    const ContactsCase cases[] = {
        { "ThreeComeOutReversed", "", { "A|||1", "B|||2", "C|||3" }, { { "C", "3" }, { "B", "2" }, { "A", "1" } } },
        { "NamelessIsNotShown", "", { "|||9", "D|||4" }, { { "D", "4" } } },
        // Only the mobile number is shown.
        { "NoMobileNumber", "", { "E|5|6|" }, { { "E", "" } } },
        { "NoContacts", "", {}, {} },
        { "NegativeCount", "switch count PIMGetContacts -5", { "F|||1" }, {} },
        // The second call finds more than the first reported: only those are read.
        { "MoreOnTheSecondCall", "switch change PIMGetContacts 2", { "G|||1" }, { { "G", "1" } } },
        { "FailedFirstCall", "result PIMGetContacts 1", { "H|||1" }, {} },
    };
    Sorvane app;
    std::string phone = sts::openPhone(app);
    ASSERT_FALSE(phone.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.simOk("switch clear");
        app.simOk("result PIMGetContacts clear");
        if (c.words.empty())
            app.simOk("output PIMGetContacts clear");
        else
            sts::records(app, "PIMGetContacts", c.words);
        if (!c.setup.empty())
            app.simOk(c.setup);
        unsigned long mark = app.journalMark();
        std::string book = sts::openFromPhone(app, phone, kPhoneBookButton, sts::kPhoneBookPage);
        ASSERT_FALSE(book.empty());
        EXPECT_EQ(app.rowsOf(book, kContacts), c.rows);
        Calls calls = app.callsSince(mark);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], "KAVREN_PIMGetContacts(contacts=null, count=*0)");
        app.close(book);
        ASSERT_TRUE(app.waitForWindowGone(sts::kPhoneBookPage));
    }
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneContacts, SyncStaysDisabledUntilAStatusArrives)
{
    Sorvane app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    sts::records(app, "PIMGetContacts", { "A|||1" });
    auto [phone, book] = openContacts(app);
    ASSERT_FALSE(book.empty());
    unsigned long mark = app.journalMark();
    app.clickIn(book, kSync);
    EXPECT_EQ(app.callsSince(mark),
        (Calls { "KAVREN_PIMRegisterCallback(callback=set)", "KAVREN_PIMStartUpdateContacts(phone=null)" }));
    EXPECT_FALSE(app.enabledIn(book, kSync));
    EXPECT_EQ(app.rowsOf(book, kContacts), (Rows { { "A", "1" } })) << "the list stays until the refill";
    // Statuses this page is not told of leave it waiting.
    for (int status : { 5, 6, 7 })
        app.simOk("fire pim " + std::to_string(status) + " wait");
    app.idle();
    EXPECT_FALSE(app.enabledIn(book, kSync));
    // The refill replaces the list.
    sts::records(app, "PIMGetContacts", { "B|||2", "C|||" });
    app.simOk("fire pim 1 wait");
    app.idle();
    EXPECT_TRUE(app.enabledIn(book, kSync));
    EXPECT_EQ(app.rowsOf(book, kContacts), (Rows { { "C", "" }, { "B", "2" } }));
    EXPECT_TRUE(app.boxes().empty());
    // A refill with nothing empties the list.
    app.clickIn(book, kSync);
    app.simOk("output PIMGetContacts clear");
    app.simOk("switch count PIMGetContacts 0");
    app.simOk("fire pim 1 wait");
    app.idle();
    EXPECT_TRUE(app.enabledIn(book, kSync));
    EXPECT_TRUE(app.rowsOf(book, kContacts).empty());
    app.close(book);
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct BoxCase {
    int status;
    std::string box;
};

const BoxCase kBoxCases[] = {
    { 2, " Not Support " },
    { 3, "KAVREN_PIM_NEEDPATCH" },
    { 10, "KAVREN_PARAM_INVALID" },
    { 11, "KAVREN_NO_CONN" },
    { 12, "KAVREN_CALL_ALREADYEXIST" },
};

TEST(SorvaneContacts, FailureStatusesShowTheirBoxesAndEnableSync)
{
    Sorvane app;
    auto [phone, book] = openContacts(app);
    ASSERT_FALSE(book.empty());
    for (const auto& c : kBoxCases) {
        SCOPED_TRACE(c.status);
        app.clickIn(book, kSync);
        ASSERT_FALSE(app.enabledIn(book, kSync));
        app.simOk("fire pim " + std::to_string(c.status) + " wait");
        app.idle();
        sts::Box box = sts::answerOnlyBox(app);
        EXPECT_EQ(box.text, c.box);
        EXPECT_EQ(box.caption, "Sorvane");
        EXPECT_EQ(box.owner, book);
        EXPECT_TRUE(app.enabledIn(book, kSync));
    }
    app.close(book);
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct PhoneListCase {
    const char* what;
    std::vector<std::string> phones; // phone|entry
    Lines lines;
};

TEST(SorvaneContacts, ThePhoneListLastToFirstWithoutSymbianOrDuplicatesSorted)
{
    const PhoneListCase cases[] = {
        { "TwoRecordsOfOnePhone", { "Car|", "Symbian|", "Car|" }, { "Car" } },
        { "SortedWithoutRegardToCase", { "car|", "Boat|" }, { "Boat", "car" } },
        // Exact equality: a name that begins another is still a phone of its own.
        { "PrefixIsNotADuplicate", { "Car 2|", "Car|", "Car|Home" }, { "Car", "Car 2" } },
        // Different texts, equal for the order: they stay as inserted, last record first.
        { "CaseMatters", { "CAR|", "car|" }, { "car", "CAR" } },
        { "SymbianOnly", { "Symbian|", "Symbian|Book" }, {} },
        { "NoPhones", {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sorvane app;
        ASSERT_FALSE(app.waitForMainDialog().empty());
        if (c.phones.empty())
            app.simOk("switch count GetPhoneList 0");
        else
            sts::records(app, "GetPhoneList", c.phones);
        auto [phone, book] = openContacts(app);
        ASSERT_FALSE(book.empty());
        app.clickIn(book, kSync);
        unsigned long mark = app.journalMark();
        app.simOk("fire pim 4 wait");
        app.idle();
        EXPECT_TRUE(app.enabledIn(book, kSync));
        EXPECT_EQ(firstCells(app.rowsOf(book, kPhoneList)), c.lines);
        Calls calls = app.callsSince(mark);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], "KAVREN_GetPhoneList(phones=null, count=*0)");
        app.close(book);
        app.close(phone);
        EXPECT_EQ(app.closeWithOk(), 0);
    }
}

TEST(SorvaneContacts, ViewShowsThePhonesEntriesThenSynchronisesThatPhone)
{
    Sorvane app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    sts::records(app, "GetPhoneList", { "Car|", "Car|Work", "Symbian|SIM", "Car|Home", "Boat|Deck", "Car|Work" });
    auto [phone, book] = openContacts(app);
    ASSERT_FALSE(book.empty());
    // Without a line nothing happens.
    unsigned long mark = app.journalMark();
    app.clickIn(book, kView);
    EXPECT_TRUE(app.callsSince(mark).empty());

    app.clickIn(book, kSync);
    app.simOk("fire pim 4 wait");
    app.idle();
    ASSERT_EQ(firstCells(app.rowsOf(book, kPhoneList)), (Lines { "Boat", "Car" }));
    app.selectIn(book, kPhoneList, 1);
    mark = app.journalMark();
    app.clickIn(book, kView);
    EXPECT_EQ(firstCells(app.rowsOf(book, kPhoneList)), (Lines { "Home", "Work" }));
    EXPECT_TRUE(app.callsSince(mark).empty()) << "the records are fetched once";

    // An entry chosen: the library synchronises its phone.
    app.selectIn(book, kPhoneList, 1);
    mark = app.journalMark();
    app.clickIn(book, kView);
    EXPECT_EQ(app.callsSince(mark), Calls { "KAVREN_PIMStartUpdateContacts(phone=\"Car\")" });
    EXPECT_EQ(firstCells(app.rowsOf(book, kPhoneList)), (Lines { "Home", "Work" }));

    // A later phone list shows the phones again, from the records already fetched.
    mark = app.journalMark();
    app.simOk("fire pim 4 wait");
    app.idle();
    EXPECT_EQ(firstCells(app.rowsOf(book, kPhoneList)), (Lines { "Boat", "Car" }));
    EXPECT_TRUE(app.callsSince(mark).empty());
    app.close(book);
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneContacts, StatusesAfterThePageClosedReachNothing)
{
    Sorvane app;
    auto [phone, book] = openContacts(app);
    ASSERT_FALSE(book.empty());
    app.clickIn(book, kSync);
    app.close(book);
    ASSERT_TRUE(app.waitForWindowGone(sts::kPhoneBookPage));
    for (int status : { 1, 2, 3, 4, 10, 11, 12 })
        app.simOk("fire pim " + std::to_string(status) + " wait");
    app.idle();
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.windows().size(), 2u) << "the main and phone pages";

    // A page opened again takes statuses again.
    book = sts::openFromPhone(app, phone, kPhoneBookButton, sts::kPhoneBookPage);
    ASSERT_FALSE(book.empty());
    app.clickIn(book, kSync);
    app.simOk("fire pim 11 wait");
    app.idle();
    EXPECT_EQ(sts::answerOnlyBox(app).owner, book);
    app.close(book);
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneCallog, TheTemplate)
{
    Sorvane app;
    auto [phone, log] = openCallog(app);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(app.captionOf(log), "Calllog");
    auto controls = app.controlsOf(log);
    EXPECT_EQ(controls[kLog]["view"].asString(), "report");
    EXPECT_TRUE(controls[kLog]["visible"].asBool());
    const sts::Json& columns = controls[kLog]["columns"];
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].asString(), "NAME");
    EXPECT_EQ(columns[1].asString(), "Number");
    EXPECT_EQ(controls[kLogSync]["text"].asString(), "Sync");
    EXPECT_EQ(controls[kQuit]["text"].asString(), "Quit");
    // Quit closes the page as its Cancel does.
    app.clickIn(log, kQuit);
    EXPECT_TRUE(app.waitForWindowGone(sts::kCallogPage));
    EXPECT_EQ(app.windows().size(), 2u);
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

struct LogCase {
    const char* what;
    std::vector<std::string> entries; // kind|name|number|time
    int syncs;
    Rows rows;
};

TEST(SorvaneCallog, EachSyncAddsItsLinesNamedOnTopNumberOnlySecond)
{
    const LogCase cases[] = {
        { "NamedAndNumberOnly", { "incoming|Ann|100|t", "incoming||200|t", "missed|Bob||t", "missed|||t", "outgoing||300|t" },
            1, { { "Bob", "" }, { "300", "" }, { "Ann", "100" }, { "200", "" } } },
        { "NumberOnlyIntoAnEmptyList", { "missed||333|t" }, 1, { { "333", "" } } },
        { "TwoSyncsShowEveryCallTwice", { "incoming|Cy|6|t" }, 2, { { "Cy", "6" }, { "Cy", "6" } } },
        { "NoEntries", {}, 1, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sorvane app;
        ASSERT_FALSE(app.waitForMainDialog().empty());
        if (c.entries.empty())
            app.simOk("switch count PIMGetCalllogs 0");
        else
            sts::records(app, "PIMGetCalllogs", c.entries);
        auto [phone, log] = openCallog(app);
        ASSERT_FALSE(log.empty());
        for (int sync = 0; sync < c.syncs; ++sync) {
            unsigned long mark = app.journalMark();
            app.clickIn(log, kLogSync);
            EXPECT_EQ(app.callsSince(mark),
                (Calls { "KAVREN_PIMRegisterCallback(callback=set)", "KAVREN_PIMStartUpdateCalllog()" }));
            EXPECT_EQ(app.captionOf(log), "Syncing...");
            app.simOk("fire pim 5 wait");
            app.idle();
            EXPECT_EQ(app.captionOf(log), "CallLog");
        }
        EXPECT_EQ(app.rowsOf(log, kLog), c.rows);
        EXPECT_TRUE(app.boxes().empty());
        app.close(log);
        app.close(phone);
        EXPECT_EQ(app.closeWithOk(), 0);
    }
}

TEST(SorvaneCallog, StatusesShowTheirBoxesThenTheCaption)
{
    Sorvane app;
    auto [phone, log] = openCallog(app);
    ASSERT_FALSE(log.empty());
    for (const auto& c : kBoxCases) {
        SCOPED_TRACE(c.status);
        app.clickIn(log, kLogSync);
        app.simOk("fire pim " + std::to_string(c.status) + " wait");
        app.idle();
        sts::Box box = sts::answerOnlyBox(app);
        EXPECT_EQ(box.text, c.box);
        EXPECT_EQ(box.caption, "Sorvane");
        EXPECT_EQ(box.owner, log);
        app.idle();
        EXPECT_EQ(app.captionOf(log), "CallLog");
    }
    // The phone list is posted and changes nothing but the caption.
    app.clickIn(log, kLogSync);
    app.simOk("fire pim 4 wait");
    app.idle();
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.captionOf(log), "CallLog");
    // Statuses the page is not told of leave it syncing.
    app.clickIn(log, kLogSync);
    for (int status : { 1, 6, 7 })
        app.simOk("fire pim " + std::to_string(status) + " wait");
    app.idle();
    EXPECT_EQ(app.captionOf(log), "Syncing...");
    EXPECT_TRUE(app.rowsOf(log, kLog).empty());
    app.close(log);
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

TEST(SorvaneCallog, StatusesAfterThePageClosedReachNothing)
{
    Sorvane app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    sts::records(app, "PIMGetCalllogs", { "incoming|Ann|100|t" });
    auto [phone, log] = openCallog(app);
    ASSERT_FALSE(log.empty());
    app.clickIn(log, kLogSync);
    app.clickIn(log, kQuit);
    ASSERT_TRUE(app.waitForWindowGone(sts::kCallogPage));
    for (int status : { 2, 3, 4, 5, 10, 11, 12 })
        app.simOk("fire pim " + std::to_string(status) + " wait");
    app.idle();
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.windows().size(), 2u);
    log = sts::openFromPhone(app, phone, kCallogButton, sts::kCallogPage);
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(app.rowsOf(log, kLog).empty());
    app.clickIn(log, kLogSync);
    app.simOk("fire pim 5 wait");
    app.idle();
    EXPECT_EQ(app.rowsOf(log, kLog), (Rows { { "Ann", "100" } }));
    app.close(log);
    app.close(phone);
    EXPECT_EQ(app.closeWithOk(), 0);
}

} // namespace
