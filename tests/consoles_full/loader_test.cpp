// CKavrenLoader: the field order, the lookup order, the "Miss" and "Ready" lines and the
// box for a library that does not load.
#include <windows.h>

#include <algorithm>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <wince/fault.h>

#include "KavrenLoader.h"
#include "binding_order.h"
#include "unit_support.h"

namespace {

std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The binding lines the constructor wrote: each "... Miss\r\n" and "[KAVREN][API]Ready\r\n".
std::vector<std::u16string> bindingLines(size_t from)
{
    std::vector<std::u16string> lines;
    for (const auto& entry : vt::debugEntriesSince(from))
        if (entry.ends_with(u" Miss\r\n") || entry == u"[KAVREN][API]Ready\r\n")
            lines.push_back(entry);
    return lines;
}

// The fields as the object lays them out after m_hModule, in declaration order.
std::vector<void*> fieldSlots(const CKavrenLoader& loader)
{
    static_assert(sizeof(CKavrenLoader) == sizeof(HMODULE) + KAVREN_ENTRY_POINT_COUNT * sizeof(void*));
    std::vector<void*> slots(KAVREN_ENTRY_POINT_COUNT);
    std::memcpy(slots.data(), reinterpret_cast<const char*>(&loader) + sizeof(HMODULE), slots.size() * sizeof(void*));
    return slots;
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.valid());
        ASSERT_EQ(m_sim.command("show all").rfind("ok", 0), 0u);
    }
    void TearDown() override { m_sim.command("show all"); }
    vt::SimControl m_sim;
};

TEST_F(LoaderTest, BindsEveryFieldInDeclarationOrder)
{
    size_t from = wince::debug::entries().size();
    CKavrenLoader loader;
    ASSERT_NE(loader.m_hModule, nullptr);
    std::vector<void*> slots = fieldSlots(loader);
    std::vector<std::string> names = binding::fieldNames();
    ASSERT_EQ(names.size(), slots.size());
    for (size_t i = 0; i < names.size(); ++i) {
        void* expected = reinterpret_cast<void*>(GetProcAddressW(loader.m_hModule, wide(names[i]).c_str()));
        ASSERT_NE(expected, nullptr) << names[i];
        EXPECT_EQ(slots[i], expected) << "field " << i + 1 << " should be " << names[i];
    }
    EXPECT_EQ(bindingLines(from), std::vector<std::u16string> { u"[KAVREN][API]Ready\r\n" });
}

struct Hidden {
    const char* what;
    std::vector<std::string> names; // empty: all
};

void PrintTo(const Hidden& c, std::ostream* os)
{
    *os << c.what;
}

class LoaderMissing : public LoaderTest, public ::testing::WithParamInterface<Hidden> {};

TEST_P(LoaderMissing, ReportsEachMissingNameInLookupOrderThenReady)
{
    const Hidden& c = GetParam();
    std::vector<std::string> hidden = c.names.empty() ? binding::lookupOrder() : c.names;
    std::string command = "hide";
    for (const auto& name : c.names.empty() ? std::vector<std::string> { "all" } : c.names)
        command += " " + name;
    ASSERT_EQ(m_sim.command(command).rfind("ok", 0), 0u) << command;

    size_t from = wince::debug::entries().size();
    CKavrenLoader loader;
    ASSERT_NE(loader.m_hModule, nullptr);

    std::vector<std::u16string> expected;
    for (const auto& name : binding::lookupOrder())
        if (std::find(hidden.begin(), hidden.end(), name) != hidden.end())
            expected.push_back(wide(name) + u" Miss\r\n");
    expected.push_back(u"[KAVREN][API]Ready\r\n");
    EXPECT_EQ(bindingLines(from), expected);

    // Exactly the hidden fields stay null; a missing name never stops the binding.
    std::vector<void*> slots = fieldSlots(loader);
    std::vector<std::string> names = binding::fieldNames();
    for (size_t i = 0; i < names.size(); ++i) {
        bool isHidden = std::find(hidden.begin(), hidden.end(), names[i]) != hidden.end();
        EXPECT_EQ(slots[i] == nullptr, isHidden) << names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderMissing,
    ::testing::Values(Hidden { "PIMRegisterCallbackEx", { "KAVREN_PIMRegisterCallbackEx" } },
                      Hidden { "PIMRegisterCallback", { "KAVREN_PIMRegisterCallback" } },
                      Hidden { "FirstAndLastLookedUp", { "KAVREN_LoadProfileDrvs", "KAVREN_HoldActiveToAnswerInComing" } },
                      Hidden { "Everything", {} }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(LoaderAbsent, ShowsOneBoxAndBindsNothing)
{
    wince::fault::set("LoadLibraryW", 0, ERROR_MOD_NOT_FOUND, 1);
    size_t from = wince::debug::entries().size();
    auto built = std::async(std::launch::async, [] {
        auto loader = std::make_unique<CKavrenLoader>();
        return loader;
    });
    HWND box = vt::waitForBox(u"ERROR");
    ASSERT_NE(box, nullptr) << "no box";
    EXPECT_EQ(vt::boxText(box), u"Load KAVREN.dll Fail");
    EXPECT_EQ(built.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the constructor waits for the box";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(built.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::unique_ptr<CKavrenLoader> loader = built.get();
    wince::fault::clear();
    EXPECT_EQ(loader->m_hModule, nullptr);
    for (void* slot : fieldSlots(*loader))
        EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(bindingLines(from).empty()) << "nothing is looked up";
}

} // namespace
