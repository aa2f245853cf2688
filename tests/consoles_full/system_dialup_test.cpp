// Vantorel's dial-up dialog run for real: opened from "DUN" after the hands-free link is
// dropped, the country and provider lists, "Dail" with the provider's parameters,
// "HangUp", and what never reaches the library without the right selection.
#include <gtest/gtest.h>

#include "vantorel_run.h"

namespace {

using vts::Vantorel;

// The same text is used to fire the connection and to build the expected journal lines, so the
// address the program passes on must match it exactly.
const char* const kDunPhone = "06:05:04:03:02:01";
const int kDunTemplate = 134;
const int kDunGetCountry = 3, kDunGetProvider = 4, kDunList = 1038, kDunDail = 1023, kDunHangUp = 1025;

// The program with the stack started and the phone connected over hands-free, so that
// "DUN" is enabled and the phone is the current device.
void connectPhone(Vantorel& app)
{
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.click(1000);
    // The 1 after the address is the service, the same one the journal shows as service=1 when the
    // link is queried and dropped.
    app.simOk(std::string("fire connect 1 ") + kDunPhone + " 1 wait");
    app.idle();
    ASSERT_TRUE(app.enabled(1031));
}

// The dial-up dialog opened on the connected phone, with the library's dial-up database
// scripted.
class DialUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        connectPhone(m_app);
        // Four countries, not in alphabetical order, one of them (44) without a name. The library
        // therefore counts 4 while the list shows 3.
        m_app.simOk("output DUNGetCountry \"86|China\" \"1|United States\" \"44|\" \"49|Germany\"");
        // Scripted with 8602 ahead of 8601, so that sorting by name changes the order and a
        // mixed-up id would be noticed.
        m_app.simOk("output DUNGetProvider \"8602|China Unicom\" \"8601|China Mobile\"");
        // Five fields split by bars. The fourth is empty on purpose and must arrive as an empty
        // reserved parameter.
        m_app.simOk("output DUNGetParams \"*99***1#|card|secret||AT+CGDCONT=1\"");
        m_app.click(1031);
        m_dun = m_app.waitForWindow(kDunTemplate);
        ASSERT_FALSE(m_dun.empty());
    }
    void TearDown() override
    {
        // The dialog may never have opened, or may be gone already; only one that still exists is
        // closed. The quit is checked in either case.
        if (!m_dun.empty() && !m_app.window(m_dun).isNull())
            m_app.close(m_dun);
        EXPECT_EQ(m_app.quit(), 0);
    }
    void click(int id) { m_app.clickIn(m_dun, id); }
    void select(int index) { m_app.selectIn(m_dun, kDunList, index); }
    std::vector<vts::Line> lines() const { return m_app.linesOf(m_dun, kDunList); }
    std::vector<std::string> texts() const { return m_app.lineTextsOf(m_dun, kDunList); }

    // The framework builds a new fixture for each test, so each one has its own program and its
    // own script.
    Vantorel m_app;
    std::string m_dun;
};

TEST(VantorelDialUpOpening, DropsAnUpHandsFreeLinkFirst)
{
    struct Case {
        const char* isConnected; // KAVREN_IsConnected's scripted result
        std::vector<std::string> calls;
    };
    const std::string addr = std::string("addr=") + kDunPhone;
    // 256 is 0x100, whose low byte is 0, so it counts as not connected and no disconnect follows,
    // just as for 0.
    const Case cases[] = {
        { "1", { "KAVREN_IsConnected(" + addr + ", service=1)", "KAVREN_Disconnect(" + addr + ", service=1)" } },
        // Only the low byte counts.
        { "256", { "KAVREN_IsConnected(" + addr + ", service=1)" } },
        { "0", { "KAVREN_IsConnected(" + addr + ", service=1)" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isConnected);
        Vantorel app;
        connectPhone(app);
        app.simOk(std::string("result IsConnected ") + c.isConnected);
        // Taken after the phone is connected, so the calls made while starting up stay out of the
        // comparison.
        unsigned long mark = app.journalMark();
        app.click(1031);
        std::string dun = app.waitForWindow(kDunTemplate);
        ASSERT_FALSE(dun.empty());
        EXPECT_EQ(app.callsSince(mark), c.calls);
        EXPECT_EQ(app.window(dun)["caption"].asString(), "DUN");
        const std::map<int, std::string> captions = {
            { kDunGetCountry, "GetCountry" }, { kDunGetProvider, "GetProvider" }, { kDunDail, "Dail" }, { kDunHangUp, "HangUp" }
        };
        auto controls = app.controlsOf(dun);
        for (const auto& [id, text] : captions)
            EXPECT_EQ(controls[id]["text"].asString(), text) << id;
        EXPECT_EQ(controls[kDunList]["class"].asString(), "LISTBOX");
        // Opening the dialog fetches nothing; the list stays empty until GetCountry is clicked.
        EXPECT_EQ(controls[kDunList]["lines"].size(), 0u);
        app.close(dun);
        ASSERT_TRUE(app.waitForWindowGone(kDunTemplate));
        EXPECT_EQ(app.quit(), 0);
    }
}

TEST_F(DialUp, CountriesAreListedSortedWithTheirIdsAndNamelessOnesLeftOut)
{
    unsigned long mark = m_app.journalMark();
    click(kDunGetCountry);
    // The library is asked twice: first without a buffer to learn the count, then with a buffer
    // for that many, here 4.
    EXPECT_EQ(m_app.callsSince(mark), (std::vector<std::string> { "KAVREN_DUNGetCountry(items=null, count=*0)",
                                                                   "KAVREN_DUNGetCountry(items=buffer, count=*4)" }));
    auto listed = lines();
    ASSERT_EQ(listed.size(), 3u);
    const std::pair<const char*, long long> expected[] = { { "China", 86 }, { "Germany", 49 }, { "United States", 1 } };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(listed[i].text, expected[i].first);
        // The id is stored with the line and has to move with the name when the list sorts: United
        // States is scripted second but ends last, still with 1.
        EXPECT_EQ(listed[i].data, expected[i].second) << listed[i].text;
    }
    EXPECT_TRUE(m_app.enabledIn(m_dun, kDunGetCountry));
    // Asked again, the list holds the countries once.
    click(kDunGetCountry);
    EXPECT_EQ(texts(), (std::vector<std::string> { "China", "Germany", "United States" }));
}

TEST_F(DialUp, ProvidersOfTheSelectedCountryReplaceTheCountries)
{
    click(kDunGetCountry);
    select(1); // Germany, id 49
    unsigned long mark = m_app.journalMark();
    click(kDunGetProvider);
    EXPECT_EQ(m_app.callsSince(mark),
              (std::vector<std::string> { "KAVREN_DUNGetProvider(country=49, items=null, count=*0)",
                                          "KAVREN_DUNGetProvider(country=49, items=buffer, count=*2)" }));
    auto listed = lines();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].text, "China Mobile");
    EXPECT_EQ(listed[0].data, 8601);
    EXPECT_EQ(listed[1].text, "China Unicom");
    EXPECT_EQ(listed[1].data, 8602);
}

TEST_F(DialUp, DailHandsTheProvidersFiveParametersToTheLibrary)
{
    struct Case {
        const char* connectResult;
        const char* box;
    };
    // Only 0 is success; 1 and 11 stand for failures and give the same box.
    for (const Case& c : { Case { "0", "INTERNET OK" }, Case { "1", "INTERNET error!" }, Case { "11", "INTERNET error!" } }) {
        SCOPED_TRACE(c.connectResult);
        // Every round walks the whole way again, because Dail acts only on a selected provider and
        // the list holds countries or providers, never both.
        click(kDunGetCountry);
        select(0);
        click(kDunGetProvider);
        select(0); // China Mobile, 8601
        m_app.simOk(std::string("result DUNConnect ") + c.connectResult);
        unsigned long mark = m_app.journalMark();
        click(kDunDail);
        // The parameters are fetched for the provider's id and handed on unchanged. The journal
        // prints the password only as "buffer", so its text is not checked here.
        EXPECT_EQ(m_app.callsSince(mark),
                  (std::vector<std::string> {
                      "KAVREN_DUNGetParams(provider=8601, dialNumber=buffer, userName=buffer, password=buffer, "
                      "reserved=buffer, initCommand=buffer)",
                      std::string("KAVREN_DUNConnect(addr=") + kDunPhone
                          + ", dialNumber=\"*99***1#\", userName=\"card\", password=buffer, reserved=\"\", "
                            "initCommand=\"AT+CGDCONT=1\")" }));
        auto open = m_app.boxes();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0]["text"].asString(), c.box);
        EXPECT_EQ(open[0]["caption"].asString(), "Vantorel");
        EXPECT_EQ(open[0]["owner"].asString(), m_dun);
        // The box has to be answered before the next round can use the dialog that owns it.
        m_app.answerBox();
    }
}

TEST_F(DialUp, HangUpDisconnectsTheDialUpServiceAndSaysHowItWent)
{
    // No list is loaded and no line selected here: HangUp needs only the phone's address. It ends
    // service 3, not the hands-free service 1 dropped on opening.
    for (const auto& [result, box] : { std::pair { "0", "KAVREN_INTERNET Dis OK" }, std::pair { "1", "Dun Dis ERROR" },
                                       std::pair { "11", "Dun Dis ERROR" } }) {
        SCOPED_TRACE(result);
        m_app.simOk(std::string("result Disconnect ") + result);
        unsigned long mark = m_app.journalMark();
        click(kDunHangUp);
        EXPECT_EQ(m_app.callsSince(mark),
                  std::vector<std::string> { std::string("KAVREN_Disconnect(addr=") + kDunPhone + ", service=3)" });
        auto seen = m_app.answerBox();
        // There may have been no box at all, so this is asserted before the result is read.
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->first, box);
        EXPECT_EQ(seen->second, "Vantorel");
    }
}

// An id goes to the library only as what it is: a selected country to GetProvider, a
// selected provider to Dail.
TEST_F(DialUp, NothingReachesTheLibraryWithoutTheRightSelection)
{
    struct Step {
        const char* what;
        std::function<void()> prepare;
        int button;
    };
    // The steps run in this order in one dialog and each starts from what the last one left. The
    // two "before any list" steps must stay first, since the later ones fill the list.
    const Step steps[] = {
        { "Dail before any list", [] {}, kDunDail },
        { "GetProvider before any list", [] {}, kDunGetProvider },
        { "GetProvider with no line selected", [&] { click(kDunGetCountry); }, kDunGetProvider },
        { "Dail with a country selected", [&] { click(kDunGetCountry); select(0); }, kDunDail },
        { "Dail with no line selected", [&] { click(kDunGetCountry); select(0); click(kDunGetProvider); }, kDunDail },
        { "GetProvider with a provider selected", [&] { click(kDunGetCountry); select(0); click(kDunGetProvider); select(1); },
          kDunGetProvider },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.prepare();
        auto before = texts();
        // Taken after the preparation, whose own library calls are expected and must not count
        // against the button under test.
        unsigned long mark = m_app.journalMark();
        click(step.button);
        EXPECT_TRUE(m_app.callsSince(mark).empty());
        EXPECT_TRUE(m_app.boxes().empty());
        // A refused click must also leave the list as it was, neither emptied nor refilled.
        EXPECT_EQ(texts(), before);
    }
}

TEST_F(DialUp, ACountOfZeroIsAnEmptyList)
{
    // With nothing after the name the library reports no entries.
    m_app.simOk("output DUNGetCountry");
    unsigned long mark = m_app.journalMark();
    click(kDunGetCountry);
    // A count of 0 ends the exchange after the first call; there is no second call with a buffer.
    EXPECT_EQ(m_app.callsSince(mark), std::vector<std::string> { "KAVREN_DUNGetCountry(items=null, count=*0)" });
    EXPECT_TRUE(texts().empty()) << "no \"reading file....\" is left behind";
    EXPECT_TRUE(m_app.enabledIn(m_dun, kDunGetCountry));

    m_app.simOk("output DUNGetCountry \"86|China\"");
    m_app.simOk("output DUNGetProvider");
    click(kDunGetCountry);
    select(0);
    click(kDunGetProvider);
    // The country that was selected is gone too: an empty answer still replaces the old list.
    EXPECT_TRUE(texts().empty());
    mark = m_app.journalMark();
    // Nothing is left to select, so Dail must not fall back on the country's id 86.
    click(kDunDail);
    EXPECT_TRUE(m_app.callsSince(mark).empty());
}

// Names that fill their field without a terminator are read to the field's end.
TEST_F(DialUp, UnterminatedNamesAreReadToTheirFieldsEnd)
{
    m_app.simOk("output DUNGetCountry \"7|Russia\"");
    m_app.simOk("switch unterminated DUNGetCountry on");
    click(kDunGetCountry);
    auto listed = lines();
    ASSERT_EQ(listed.size(), 1u);
    // The name fills its whole field of 64 characters and stops there. The start must still be
    // "Russia", and the id 7 must come through untouched.
    EXPECT_EQ(listed[0].text.size(), 64u);
    EXPECT_EQ(listed[0].text.rfind("Russia", 0), 0u);
    EXPECT_EQ(listed[0].data, 7);
}

} // namespace
