// The binding mechanism with an edition's own table, order and rules: which fields end up
// bound, which debug lines it writes, and what a missing library does.
#include <windows.h>

#include <future>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wince/fault.h>

#include "KavrenBinding.h"
#include "unit_support.h"

namespace {

// A small table as an edition declares one; looked up in an order that is not its field
// order, so that the rules' effects depend on the order.
struct SmallTable {
    PFN_KAVREN_Init KAVREN_Init = nullptr;
    PFN_KAVREN_Connect KAVREN_Connect = nullptr;
    PFN_KAVREN_UnInit KAVREN_UnInit = nullptr;
    PFN_KAVREN_VendorCommand KAVREN_VendorCommand = nullptr;

    std::vector<bool> bound() const
    {
        return { KAVREN_Init != nullptr, KAVREN_Connect != nullptr, KAVREN_UnInit != nullptr,
            KAVREN_VendorCommand != nullptr };
    }
};

constexpr KavrenField<SmallTable> kFields[] = {
    KAVREN_BINDING_FIELD(SmallTable, Init),
    KAVREN_BINDING_FIELD(SmallTable, Connect),
    KAVREN_BINDING_FIELD(SmallTable, UnInit),
    KAVREN_BINDING_FIELD(SmallTable, VendorCommand),
};
// Init, UnInit, Connect, VendorCommand.
constexpr unsigned char kOrder[] = { 1, 3, 2, 4 };

constexpr unsigned char kTwice[] = { 1, 3, 3, 4 };
constexpr unsigned char kShort[] = { 1, 3, 2 };
constexpr unsigned char kBeyond[] = { 1, 3, 2, 5 };
constexpr unsigned char kZero[] = { 0, 3, 2, 4 };
static_assert(KavrenOrderIsComplete(kOrder, 4));
static_assert(!KavrenOrderIsComplete(kTwice, 4) && !KavrenOrderIsComplete(kShort, 4)
    && !KavrenOrderIsComplete(kBeyond, 4) && !KavrenOrderIsComplete(kZero, 4));

constexpr KavrenBindingRules kReport = { .bBoxWhenAbsent = TRUE, .bReportMisses = TRUE, .bStopAtMiss = FALSE };
constexpr KavrenBindingRules kStop = { .bBoxWhenAbsent = FALSE, .bReportMisses = FALSE, .bStopAtMiss = TRUE };

// The binding lines written since `from`.
std::vector<std::u16string> bindingLines(size_t from)
{
    std::vector<std::u16string> lines;
    for (const auto& entry : vt::debugEntriesSince(from))
        if (entry.ends_with(u" Miss\r\n") || entry == u"[KAVREN][API]Ready\r\n")
            lines.push_back(entry);
    return lines;
}

struct Case {
    const char* what;
    KavrenBindingRules rules;
    std::string hidden; // names for the simulator's hide command, or empty
    std::vector<bool> bound; // in field order
    std::vector<std::u16string> lines;
    BOOL allBound;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

class KavrenBinding : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.valid());
        ASSERT_EQ(m_sim.command("show all").rfind("ok", 0), 0u);
        m_hModule = LoadKavrenLibrary(kReport);
        ASSERT_NE(m_hModule, nullptr);
    }
    void TearDown() override
    {
        m_sim.command("show all");
        FreeKavrenLibrary(m_hModule);
    }
    vt::SimControl m_sim;
    HMODULE m_hModule = nullptr;
};

TEST_P(KavrenBinding, BindsByTheRulesInTheGivenOrder)
{
    const Case& c = GetParam();
    if (!c.hidden.empty()) {
        ASSERT_EQ(m_sim.command("hide " + c.hidden).rfind("ok", 0), 0u);
    }
    size_t from = wince::debug::entries().size();
    SmallTable table;
    EXPECT_EQ(BindKavrenTable(m_hModule, table, kFields, kOrder, c.rules), c.allBound);
    EXPECT_EQ(table.bound(), c.bound);
    EXPECT_EQ(bindingLines(from), c.lines);
    // A bound field holds what the library exports under its own name.
    if (table.KAVREN_Init) {
        EXPECT_EQ(reinterpret_cast<FARPROC>(table.KAVREN_Init), GetProcAddressW(m_hModule, u"KAVREN_Init"));
    }
    if (table.KAVREN_VendorCommand) {
        EXPECT_EQ(reinterpret_cast<FARPROC>(table.KAVREN_VendorCommand),
            GetProcAddressW(m_hModule, u"KAVREN_VendorCommand"));
    }
}

const std::u16string kReady = u"[KAVREN][API]Ready\r\n";

INSTANTIATE_TEST_SUITE_P(Cases, KavrenBinding,
    ::testing::Values(
        Case { "ReportEverythingFound", kReport, "", { true, true, true, true }, { kReady }, TRUE },
        Case { "ReportMissesInLookupOrderAndGoOn", kReport, "KAVREN_Connect KAVREN_UnInit",
            { true, false, false, true }, { u"KAVREN_UnInit Miss\r\n", u"KAVREN_Connect Miss\r\n", kReady }, FALSE },
        Case { "ReportEverythingMissing", kReport, "all", { false, false, false, false },
            { u"KAVREN_Init Miss\r\n", u"KAVREN_UnInit Miss\r\n", u"KAVREN_Connect Miss\r\n",
                u"KAVREN_VendorCommand Miss\r\n", kReady },
            FALSE },
        Case { "StopEverythingFound", kStop, "", { true, true, true, true }, {}, TRUE },
        // UnInit is looked up before Connect: Connect stays unbound although it comes
        // first in the table.
        Case { "StopAtTheFirstMissingName", kStop, "KAVREN_UnInit", { true, false, false, false }, {}, FALSE },
        Case { "StopAtTheLastName", kStop, "KAVREN_VendorCommand", { true, true, true, false }, {}, FALSE },
        Case { "StopAtTheFirstName", kStop, "KAVREN_Init", { false, false, false, false }, {}, FALSE }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(KavrenBindingAbsent, BoxWhenTheRulesAskForOne)
{
    wince::fault::set("LoadLibraryW", 0, ERROR_MOD_NOT_FOUND, 1);
    auto loaded = std::async(std::launch::async, [] { return LoadKavrenLibrary(kReport); });
    HWND box = vt::waitForBox(u"ERROR");
    ASSERT_NE(box, nullptr) << "no box";
    EXPECT_EQ(vt::boxText(box), u"Load KAVREN.dll Fail");
    EXPECT_EQ(loaded.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the load waits for the box";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(loaded.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    wince::fault::clear();
    EXPECT_EQ(loaded.get(), nullptr);
}

TEST(KavrenBindingAbsent, SilentWhenTheRulesAskForNone)
{
    wince::fault::set("LoadLibraryW", 0, ERROR_MOD_NOT_FOUND, 1);
    size_t from = wince::debug::entries().size();
    auto loaded = std::async(std::launch::async, [] { return LoadKavrenLibrary(kStop); });
    bool ready = loaded.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ready)
        if (HWND box = vt::waitForBox(u"ERROR", 100))
            PostMessageW(box, WM_COMMAND, IDOK, 0);
    wince::fault::clear();
    EXPECT_TRUE(ready) << "a box holds the load";
    EXPECT_EQ(loaded.get(), nullptr);
    EXPECT_EQ(FindWindowW(WC_DIALOGW, u"ERROR"), nullptr);
    EXPECT_TRUE(bindingLines(from).empty());
}

TEST(KavrenBindingAbsent, FreeingNoLibraryDoesNothing)
{
    SetLastError(ERROR_SUCCESS);
    FreeKavrenLibrary(nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "FreeLibrary was called on a null handle";
}

} // namespace
