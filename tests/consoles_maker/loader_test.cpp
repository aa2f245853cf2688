// The device-maker edition's CKavrenLoader: its field order, the order of its lookups and
// the silent stop at the first missing name; a missing library binds nothing.
#include <windows.h>

#include <future>
#include <gtest/gtest.h>
#include <set>
#include <wince/fault.h>

#include "KavrenLoader.h"
#include "binding_table.h"
#include "unit_support.h"

namespace {

std::u16string wide(const std::string& text)
{
    return u"KAVREN_" + std::u16string(text.begin(), text.end());
}

// The fields in declaration order.
std::vector<void*> fields(const CKavrenLoader& loader)
{
#define SORVANE_SLOT(name) reinterpret_cast<void*>(loader.KAVREN_##name),
    return { SORVANE_ENTRY_POINTS(SORVANE_SLOT) };
#undef SORVANE_SLOT
}

// Debug lines the binding of the full edition would write.
size_t bindingLinesSince(size_t from)
{
    size_t count = 0;
    for (const auto& entry : vt::debugEntriesSince(from))
        if (entry.find(u"Miss") != std::u16string::npos || entry.find(u"[KAVREN]") != std::u16string::npos)
            ++count;
    return count;
}

class SorvaneLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.valid());
        ASSERT_EQ(m_sim.command("show all").rfind("ok", 0), 0u);
    }
    void TearDown() override { m_sim.command("show all"); }
    vt::SimControl m_sim;
};

TEST_F(SorvaneLoader, BindsAll93FieldsInTheirOrder)
{
    size_t from = wince::debug::entries().size();
    CKavrenLoader loader;
    ASSERT_NE(loader.m_hModule, nullptr);
    const auto& table = binding::sorvaneTable();
    std::vector<void*> slots = fields(loader);
    ASSERT_EQ(slots.size(), table.size());
    ASSERT_EQ(table.size(), 93u);
    std::set<int> steps;
    for (size_t i = 0; i < table.size(); ++i) {
        steps.insert(table[i].load);
        void* expected = reinterpret_cast<void*>(GetProcAddressW(loader.m_hModule, wide(table[i].name).c_str()));
        ASSERT_NE(expected, nullptr) << table[i].name;
        EXPECT_EQ(slots[i], expected) << "field " << i + 1 << " should be " << table[i].name;
    }
    EXPECT_EQ(steps.size(), 93u) << "each load step names one field";
    EXPECT_EQ(bindingLinesSince(from), 0u) << "the binding reports nothing";
}

// For every load step k: the library lacks the name of step k; the names of steps
// 1..k-1 are bound and every field from step k on stays null.
class SorvaneLoaderStop : public SorvaneLoader, public ::testing::WithParamInterface<int> {};

TEST_P(SorvaneLoaderStop, StopsAtTheFirstMissingNameInLoadOrder)
{
    const int k = GetParam();
    const std::string missing = binding::nameAtStep(k);
    ASSERT_FALSE(missing.empty());
    ASSERT_EQ(m_sim.command("hide KAVREN_" + missing).rfind("ok", 0), 0u);
    size_t from = wince::debug::entries().size();
    CKavrenLoader loader;
    ASSERT_NE(loader.m_hModule, nullptr);
    const auto& table = binding::sorvaneTable();
    std::vector<void*> slots = fields(loader);
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].load < k) {
            EXPECT_EQ(slots[i], reinterpret_cast<void*>(GetProcAddressW(loader.m_hModule, wide(table[i].name).c_str())))
                << table[i].name << " (step " << table[i].load << ") is looked up before " << missing;
        } else {
            EXPECT_EQ(slots[i], nullptr) << table[i].name << " (step " << table[i].load << ") comes after " << missing;
        }
    }
    EXPECT_EQ(bindingLinesSince(from), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, SorvaneLoaderStop, ::testing::Range(1, 94),
    [](const auto& info) { return "Step" + std::to_string(info.param) + "_" + binding::nameAtStep(info.param); });

// A name the edition does not bind is never looked up: hiding it changes nothing.
TEST_F(SorvaneLoader, NamesOfTheFullEditionOnlyDoNotMatter)
{
    ASSERT_EQ(m_sim.command("hide KAVREN_SetIntegrateTL KAVREN_StartVoiceRecog KAVREN_RegistryWnd").rfind("ok", 0), 0u);
    CKavrenLoader loader;
    for (void* slot : fields(loader))
        EXPECT_NE(slot, nullptr);
}

TEST(SorvaneLoaderAbsent, BindsNothingAndShowsNothing)
{
    size_t from = wince::debug::entries().size();
    wince::fault::set("LoadLibraryW", 0, ERROR_MOD_NOT_FOUND, 1);
    auto built = std::async(std::launch::async, [] {
        auto loader = std::make_unique<CKavrenLoader>();
        return loader;
    });
    bool ready = built.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ready)
        if (HWND box = vt::waitForBox(u"ERROR", 100))
            PostMessageW(box, WM_COMMAND, IDOK, 0);
    wince::fault::clear();
    ASSERT_TRUE(ready) << "a box holds the start";
    std::unique_ptr<CKavrenLoader> loader = built.get();
    EXPECT_EQ(loader->m_hModule, nullptr);
    for (void* slot : fields(*loader))
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(bindingLinesSince(from), 0u);
    // Released without a library: nothing to free.
    SetLastError(ERROR_SUCCESS);
    loader.reset();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

} // namespace
