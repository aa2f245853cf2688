// Vantorel's start-up with the library absent or damaged, with names missing and with
// every name there: the box, the debug lines and a program that still runs.
#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <utility>

#include "binding_order.h"
#include "vantorel_run.h"

namespace {

using vts::Device;
using vts::Vantorel;

// The binding's debug lines in the order they came.
std::vector<std::string> bindingLines(const Vantorel& app)
{
    std::vector<std::string> lines;
    for (const auto& line : app.debugLines())
        if (line.ends_with(" Miss") || line == "[KAVREN][API]Ready")
            lines.push_back(line);
    return lines;
}

TEST(VantorelBinding, WithoutTheLibraryOneBoxComesFirstAndTheDialogStillRuns)
{
    Device device;
    device.library = false;
    Vantorel app(device);
    std::vector<vts::Json> boxes = app.waitForBoxes(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"].asString(), "Load KAVREN.dll Fail");
    EXPECT_EQ(boxes[0]["caption"].asString(), "ERROR");
    EXPECT_TRUE(boxes[0]["owner"].isNull());
    for (const auto& w : app.windows())
        EXPECT_NE(w["template"].asInt(), 102) << "the main dialog waits for the box";
    app.must({ "answer", boxes[0]["box"].asString(), "OK" });

    ASSERT_FALSE(app.waitForMainDialog().empty());
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_TRUE(bindingLines(app).empty()) << "nothing was looked up";

    // Every button that is enabled calls nothing and shows what a failed call shows.
    app.click(1000);
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth StartFail" });
    EXPECT_TRUE(app.enabled(1000));
    EXPECT_FALSE(app.enabled(1006));
    app.click(1002);
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "Wait a moment ,Search...." });
    app.click(1037);
    EXPECT_TRUE(app.lineTexts().empty());
    for (int id : { 1046, 1000, 1047, 1000, 1009, 1032, 1011 })
        app.click(id);
    EXPECT_TRUE(app.boxes().empty());
    // The settings dialog shows what the library left in its zeroed buffers: nothing,
    // and "Save" has nothing to call.
    app.click(1003);
    std::string settings = app.waitForWindow(129);
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ(app.textOf(settings, 1004), "");
    EXPECT_EQ(app.textOf(settings, 1005), "");
    EXPECT_EQ(app.textOf(settings, 1007), "");
    EXPECT_EQ(app.textOf(settings, 1044), "00:00:00:00:00:00");
    app.clickIn(settings, 1006);
    app.close(settings);
    ASSERT_TRUE(app.waitForWindowGone(129));
    // The stress test opens and closes without calling anything.
    app.click(1034);
    std::string test = app.waitForWindow(136);
    ASSERT_FALSE(test.empty());
    app.close(test);
    ASSERT_TRUE(app.waitForWindowGone(136));
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.quit(), 0);
}

// One byte of the dynamic segment's address changed (the third, XOR 0xff): the host
// loader would read the dynamic section from outside every loadable segment.
std::pair<uint64_t, unsigned char> dynamicAddressChanged()
{
    std::ifstream in(test_root::installedFile(test_root::Installed::Kavren), std::ios::binary);
    ElfW(Ehdr) header {};
    in.read(reinterpret_cast<char*>(&header), sizeof header);
    for (uint64_t i = 0; in && i < header.e_phnum; ++i) {
        ElfW(Phdr) segment {};
        in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
        in.read(reinterpret_cast<char*>(&segment), sizeof segment);
        if (segment.p_type == PT_DYNAMIC)
            return { header.e_phoff + i * sizeof segment + offsetof(ElfW(Phdr), p_vaddr) + 2,
                static_cast<unsigned char>(((segment.p_vaddr >> 16) & 0xff) ^ 0xff) };
    }
    ADD_FAILURE() << "the library has no dynamic segment";
    return {};
}

// A library damaged on its way onto the device is one that does not load.
struct Damage {
    const char* what;
    void (*apply)(Device& device);
    const char* reason; // what the debug line says after "LoadLibraryW(KAVREN.dll): <CE path>: "
};

void PrintTo(const Damage& c, std::ostream* os)
{
    *os << c.what;
}

const Damage kDamages[] = {
    { "CutShort", [](Device& device) { device.libraryCutTo = 262144; }, "cut short" },
    { "DynamicSegmentMoved", [](Device& device) { device.libraryBytes = { dynamicAddressChanged() }; },
        "its dynamic segment is not a table its loadable segments map from the file" },
};

class VantorelDamagedLibrary : public ::testing::TestWithParam<Damage> {};

TEST_P(VantorelDamagedLibrary, ShowsTheBoxAndTheDialogStillRuns)
{
    const Damage& c = GetParam();
    Device device;
    c.apply(device);
    Vantorel app(device);
    std::vector<vts::Json> boxes = app.waitForBoxes(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"].asString(), "Load KAVREN.dll Fail");
    EXPECT_EQ(boxes[0]["caption"].asString(), "ERROR");
    app.must({ "answer", boxes[0]["box"].asString(), "OK" });
    ASSERT_FALSE(app.waitForMainDialog().empty());
    EXPECT_TRUE(bindingLines(app).empty()) << "nothing was looked up";
    const std::string reason = std::string("wince: LoadLibraryW(KAVREN.dll): \\Windows\\KAVREN.dll: ") + c.reason;
    auto lines = app.debugLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(reason, 0) == 0; }))
        << reason;
    app.click(1000);
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth StartFail" });
    EXPECT_EQ(app.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Copies, VantorelDamagedLibrary, ::testing::ValuesIn(kDamages),
    [](const auto& info) { return std::string(info.param.what); });

struct Missing {
    const char* what;
    std::string hidden; // the world's [library] hidden value
    std::vector<std::string> names;
};

void PrintTo(const Missing& c, std::ostream* os)
{
    *os << c.what;
}

class VantorelMissingNames : public ::testing::TestWithParam<Missing> {};

TEST_P(VantorelMissingNames, EachIsReportedInLookupOrderThenReady)
{
    const Missing& c = GetParam();
    Device device;
    device.world = vts::scriptedWorldWith("hidden = " + c.hidden);
    Vantorel app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    std::vector<std::string> expected;
    for (const auto& name : c.names.empty() ? binding::lookupOrder() : c.names)
        expected.push_back(name + " Miss");
    expected.push_back("[KAVREN][API]Ready");
    EXPECT_EQ(bindingLines(app), expected);
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_EQ(app.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, VantorelMissingNames,
    ::testing::Values(Missing { "PIMRegisterCallbackEx", "KAVREN_PIMRegisterCallbackEx", { "KAVREN_PIMRegisterCallbackEx" } },
                      Missing { "PIMRegisterCallback", "KAVREN_PIMRegisterCallback", { "KAVREN_PIMRegisterCallback" } },
                      Missing { "All", "all", {} }),
    [](const auto& info) { return std::string(info.param.what); });

TEST(VantorelBinding, EveryNamePresentGivesOnlyTheReadyLine)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    EXPECT_EQ(bindingLines(app), std::vector<std::string> { "[KAVREN][API]Ready" });
    EXPECT_EQ(app.quit(), 0);
}

TEST(VantorelBinding, WithEveryNameMissingTheButtonsCallNothing)
{
    Device device;
    device.world = vts::scriptedWorldWith("hidden = all");
    Vantorel app(device);
    ASSERT_FALSE(app.waitForMainDialog().empty());
    app.click(1000);
    EXPECT_EQ(app.lineTexts(), std::vector<std::string> { "BlueTooth StartFail" });
    for (int id : { 1002, 1037, 1009, 1032, 1011, 1047, 1000 })
        app.click(id);
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_TRUE(app.callsSince(0).empty());
    EXPECT_EQ(app.quit(), 0);
}

} // namespace
